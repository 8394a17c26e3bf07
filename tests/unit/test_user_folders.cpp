// Where the per-user stores look for their folders: an XDG variable is taken only when it holds an
// absolute path, otherwise the folder below the home folder; the home folder is $HOME, or the
// password database's when $HOME is unset or empty.

#include "model/CUserFolders.h"

#include "CEnvScope.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace {

struct FOLDERCASESTRUCT {
    const char* szName;
    const char* pszXdg;  // XDG_DATA_HOME and XDG_STATE_HOME; null: unset
    const char* pszHome; // HOME; null: unset
    const char* szData;  // expected; "~" stands for the password database's home
    const char* szState;
};

void PrintTo(const FOLDERCASESTRUCT& c, std::ostream* pOut) {
    *pOut << c.szName;
}

std::string PasswdHome() {
    const passwd* pUser = ::getpwuid(::getuid());
    return pUser != nullptr && pUser->pw_dir != nullptr ? pUser->pw_dir : "";
}

std::string Expand(const char* sz) {
    const std::string str = sz;
    return str.rfind('~', 0) == 0 ? PasswdHome() + str.substr(1) : str;
}

class UserFolders : public ::testing::TestWithParam<FOLDERCASESTRUCT> {};

TEST_P(UserFolders, FollowTheBaseDirectoryRules) {
    const FOLDERCASESTRUCT& c = GetParam();
    const CEnvScope home("HOME", c.pszHome);
    const CEnvScope data("XDG_DATA_HOME", c.pszXdg);
    const CEnvScope state("XDG_STATE_HOME", c.pszXdg);
    EXPECT_EQ(CUserFolders::DataHome(), Expand(c.szData));
    EXPECT_EQ(CUserFolders::StateHome(), Expand(c.szState));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, UserFolders,
    ::testing::Values(
        FOLDERCASESTRUCT{"XdgSet", "/xdg/tester", "/home/tester", "/xdg/tester", "/xdg/tester"},
        FOLDERCASESTRUCT{"XdgTrailingSlashes", "/xdg/tester//", "/home/tester", "/xdg/tester", "/xdg/tester"},
        FOLDERCASESTRUCT{"XdgRoot", "/", "/home/tester", "/", "/"},
        FOLDERCASESTRUCT{"XdgUnset", nullptr, "/home/tester", "/home/tester/.local/share",
                         "/home/tester/.local/state"},
        FOLDERCASESTRUCT{"XdgEmpty", "", "/home/tester", "/home/tester/.local/share",
                         "/home/tester/.local/state"},
        FOLDERCASESTRUCT{"XdgRelative", "relative/xdg", "/home/tester", "/home/tester/.local/share",
                         "/home/tester/.local/state"},
        FOLDERCASESTRUCT{"HomeEmpty", nullptr, "", "~/.local/share", "~/.local/state"},
        FOLDERCASESTRUCT{"HomeUnset", "relative/xdg", nullptr, "~/.local/share", "~/.local/state"}),
    [](const ::testing::TestParamInfo<FOLDERCASESTRUCT>& p) { return std::string(p.param.szName); });
// clang-format on

} // namespace
