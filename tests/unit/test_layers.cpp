// The folders of the source tree are layers: a file includes only from its own folder or from a
// lower one, and the core folders include no Qt. A wrong include compiles today and ties the layers
// together tomorrow, so the tree itself is checked.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lowest first. The core (no Qt) lies below every Qt folder.
const std::map<std::string, int> kRank = {
    {"resources", 0}, {"util", 0},       {"model", 1},  {"link", 2},   {"sdi12", 3},
    {"telemetry", 4}, {"controller", 5}, {"app", 6},    {"shell", 10}, {"framework", 11},
    {"pages", 12},    {"window", 13},    {"app/ui", 14}};
// Ranks from here up are Qt folders. TheCoreIncludesNoQt checks only files in folders ranked below
// this, so a new core folder needs a rank under 10.
constexpr int kFirstQtRank = 10;

const fs::path kRoot = fs::path(VENDRIX_SOURCE_DIR) / "Source" / "API_KRU_PCUtility";

// Gives the file's folder relative to the root with forward slashes, e.g. app/ui/X.cpp gives
// app/ui, which is why app/ui has a rank apart from app. A file in the root itself gives ".",
// which has no rank.
std::string FolderOf(const fs::path& file) {
    return fs::relative(file.parent_path(), kRoot).generic_string();
}

struct INCLUDESTRUCT {
    std::string strFile;
    std::string strTarget;
};

std::vector<INCLUDESTRUCT> IncludesOf(const fs::path& file) {
    // Takes the target of a line that starts with #include, quoted or angled. A line commented out
    // with // does not match, but an include inside a disabled #if block is still counted.
    static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<INCLUDESTRUCT> aIncludes;
    std::ifstream in(file);
    std::string strLine;
    std::smatch match;
    while (std::getline(in, strLine))
        if (std::regex_search(strLine, match, include))
            aIncludes.push_back({fs::relative(file, kRoot).generic_string(), match[1].str()});
    return aIncludes;
}

std::vector<fs::path> SourceFiles() {
    std::vector<fs::path> aFiles;
    for (const auto& entry : fs::recursive_directory_iterator(kRoot))
        if (entry.is_regular_file() &&
            (entry.path().extension() == ".h" || entry.path().extension() == ".cpp"))
            aFiles.push_back(entry.path());
    return aFiles;
}

} // namespace

TEST(SourceLayers, EveryFolderHasARankAndNoIncludePointsUpwards) {
    const std::vector<fs::path> aFiles = SourceFiles();
    // Fewer files than this means the root is wrong, so the test fails and prints it rather than
    // passing on an empty tree.
    ASSERT_GT(aFiles.size(), 100U) << kRoot;
    std::vector<std::string> aProblems;
    for (const fs::path& file : aFiles) {
        const std::string strFolder = FolderOf(file);
        const auto own = kRank.find(strFolder);
        if (own == kRank.end()) {
            aProblems.push_back(strFolder + ": a folder without a layer");
            continue;
        }
        for (const INCLUDESTRUCT& inc : IncludesOf(file)) {
            // The target's folder is the include path as written, minus the file name: model/X.h
            // gives model. X.h or QString gives an empty folder and is skipped as a same-folder or
            // library include.
            const std::string strTargetFolder = fs::path(inc.strTarget).parent_path().generic_string();
            if (strTargetFolder.empty())
                continue;
            const auto target = kRank.find(strTargetFolder);
            if (target == kRank.end())
                continue; // a system or generated header
            // Only a higher rank is a fault; equal ranks, such as resources and util at 0, may
            // include each other.
            if (target->second > own->second)
                aProblems.push_back(inc.strFile + " includes " + inc.strTarget);
        }
    }
    // The lambda is called at once to join every problem, one per line, into the failure message.
    EXPECT_TRUE(aProblems.empty()) << [&] {
        std::string strAll;
        for (const std::string& str : aProblems)
            strAll += str + "\n";
        return strAll;
    }();
}

// The framework is generic: its widgets know numbers, message boxes and settings, never a probe.
TEST(SourceLayers, TheFrameworkKnowsNoProbe) {
    std::vector<std::string> aProblems;
    for (const fs::path& file : SourceFiles()) {
        if (FolderOf(file) != "framework")
            continue;
        for (const INCLUDESTRUCT& inc : IncludesOf(file)) {
            const std::string strTargetFolder = fs::path(inc.strTarget).parent_path().generic_string();
            // Stricter than the rank rule: lower folders such as model or link are refused here
            // too. Only framework, util and shell may be included, and unranked targets pass.
            if (kRank.count(strTargetFolder) != 0 && strTargetFolder != "framework" &&
                strTargetFolder != "util" && strTargetFolder != "shell")
                aProblems.push_back(inc.strFile + " includes " + inc.strTarget);
        }
    }
    EXPECT_TRUE(aProblems.empty()) << aProblems.size() << " probe includes in the framework, first: "
                                   << (aProblems.empty() ? std::string() : aProblems.front());
}

TEST(SourceLayers, TheCoreIncludesNoQt) {
    std::vector<std::string> aProblems;
    for (const fs::path& file : SourceFiles()) {
        const auto own = kRank.find(FolderOf(file));
        // Unranked folders are skipped here because the first test already reports them.
        if (own == kRank.end() || own->second >= kFirstQtRank)
            continue;
        for (const INCLUDESTRUCT& inc : IncludesOf(file))
            if (inc.strTarget.rfind("Q", 0) == 0 || inc.strTarget.rfind("qt", 0) == 0)
                aProblems.push_back(inc.strFile + " includes " + inc.strTarget);
    }
    EXPECT_TRUE(aProblems.empty()) << aProblems.size() << " Qt includes in the core, first: "
                                   << (aProblems.empty() ? std::string() : aProblems.front());
}
