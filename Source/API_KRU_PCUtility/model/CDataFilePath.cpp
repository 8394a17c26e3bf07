/*
 * Resolves where a data file lives. Locate takes the file beside the executable's folder when it
 * exists, else the first candidate data folder holding it as a regular file, else falls back to
 * the path beside the executable. ExecutableFolder finds that folder through /proc/self/exe, and
 * DefaultDataFolder gives the build-time folder from VENDRIX_DATA_DIR.
 */
#include "model/CDataFilePath.h"

#include "model/CMapParser.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <climits>
#include <unistd.h>

#ifndef VENDRIX_DATA_DIR
#define VENDRIX_DATA_DIR "/usr/local/share/vendrix"
#endif

namespace {

// An empty folder yields the bare name; "/opt/bin" with "x" gives "/opt/bin/x", and "/" with "x"
// gives "/x".
std::string Join(const std::string& strFolder, const std::string& strFileName) {
    if (strFolder.empty())
        return strFileName;
    if (strFolder.back() == '/')
        return strFolder + strFileName;
    return strFolder + "/" + strFileName;
}

bool IsFile(const std::string& strPath) {
    std::error_code ec;
    // The error_code form returns false for a missing or unreadable path instead of throwing.
    return std::filesystem::is_regular_file(strPath, ec);
}

} // namespace

std::string CDataFilePath::ExecutableFolder() {
    char szPath[PATH_MAX];
    // readlink writes no terminating zero, so only the returned length bounds the text.
    const ssize_t nLength = ::readlink("/proc/self/exe", szPath, sizeof(szPath) - 1);
    if (nLength <= 0)
        return {};
    const std::string strPath(szPath, static_cast<std::size_t>(nLength));
    const std::size_t nSlash = strPath.rfind('/');
    if (nSlash == std::string::npos)
        return {};
    // An executable directly under the root, such as "/app", yields "/" rather than an empty
    // folder.
    if (nSlash == 0)
        return "/";
    return strPath.substr(0, nSlash);
}

std::string CDataFilePath::Locate(const std::string& strExeFolder, const std::string& strFileName,
                                  const std::string& strDataFolder) {
    const std::string strBeside = Join(strExeFolder, strFileName);
    // With no executable folder, strBeside is only the bare name, relative to the working
    // directory, so it is not tried here.
    if (!strExeFolder.empty() && IsFile(strBeside))
        return strBeside;
    std::vector<std::string> folders;
    // A given data folder replaces both fallback folders.
    if (!strDataFolder.empty()) {
        folders.push_back(strDataFolder);
    } else {
        if (!strExeFolder.empty())
            folders.push_back(Join(strExeFolder, "../share/vendrix"));
        folders.push_back(DefaultDataFolder());
    }
    for (const std::string& strFolder : folders) {
        const std::string strInstalled = Join(strFolder, strFileName);
        if (IsFile(strInstalled))
            return strInstalled;
    }
    return strBeside;
}

std::string CDataFilePath::NameMapFile(const std::string& strExeFolder) {
    return Locate(strExeFolder, NAME_MAP_FILE_NAME);
}

std::string CDataFilePath::DefaultDataFolder() {
    return VENDRIX_DATA_DIR;
}
