#include "model/CUserFolders.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

std::string CUserFolders::Home() {
    if (const char* pszHome = std::getenv("HOME"); pszHome != nullptr && pszHome[0] != '\0')
        return pszHome;
    if (const passwd* pUser = ::getpwuid(::getuid()); pUser != nullptr && pUser->pw_dir != nullptr)
        return pUser->pw_dir;
    return {};
}

std::string CUserFolders::XdgFolder(const char* pszVariable, const char* pszBelowHome) {
    std::string strFolder;
    if (const char* pszXdg = std::getenv(pszVariable); pszXdg != nullptr && pszXdg[0] == '/') {
        strFolder = pszXdg;
    } else {
        const std::string strHome = Home();
        if (strHome.empty())
            return {};
        strFolder = strHome + pszBelowHome;
    }
    while (strFolder.size() > 1 && strFolder.back() == '/')
        strFolder.pop_back();
    return strFolder;
}
