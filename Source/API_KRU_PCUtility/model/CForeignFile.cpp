/*
 * Builds a warning text for a file owned by neither this effective user nor root, with a note when
 * its folder is writable by others.
 */
#include "model/CForeignFile.h"

#include <sys/stat.h>
#include <unistd.h>

std::string CForeignFile::Warning(const std::string& strPath) {
    struct stat info {};
    if (::stat(strPath.c_str(), &info) != 0 || info.st_uid == ::geteuid() || info.st_uid == 0)
        return {};
    std::string strText =
        "Warning: " + strPath + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    // The folder is the text before the last '/': "cfg.ini" gives ".", and "/cfg.ini" gives "/".
    const std::size_t nSlash = strPath.rfind('/');
    const std::string strFolder = nSlash == std::string::npos
                                      ? std::string(".")
                                      : (nSlash == 0 ? std::string("/") : strPath.substr(0, nSlash));
    struct stat folder {};
    if (::stat(strFolder.c_str(), &folder) == 0 && (folder.st_mode & S_IWOTH) != 0)
        strText += " and lies in a folder anyone can write to";
    return strText + "; make sure it is the file you mean.";
}
