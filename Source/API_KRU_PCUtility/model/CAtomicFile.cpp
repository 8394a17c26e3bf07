#include "model/CAtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ErrnoText(int nError) {
    return std::generic_category().message(nError);
}

bool WriteAll(int nFd, std::string_view svBytes) {
    while (!svBytes.empty()) {
        const ssize_t nWritten = ::write(nFd, svBytes.data(), svBytes.size());
        if (nWritten < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        svBytes.remove_prefix(static_cast<std::size_t>(nWritten));
    }
    return true;
}

// Makes the rename itself durable. Best effort: the new file is complete either way.
void SyncFolder(const std::string& strFolder) {
    const int nFd = ::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nFd < 0)
        return;
    ::fsync(nFd);
    ::close(nFd);
}

} // namespace

bool CAtomicFile::Write(const std::string& strPath, std::string_view svBytes, mode_t mode,
                        const Verifier& verify, std::string& strError) {
    strError.clear();
    const std::size_t nSlash = strPath.rfind('/');
    const std::string strFolder = nSlash == std::string::npos
                                      ? std::string(".")
                                      : (nSlash == 0 ? std::string("/") : strPath.substr(0, nSlash));
    const std::string strName = nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
    if (strName.empty() || strName == "." || strName == "..") {
        strError = "Unable to save " + strPath + ": it does not name a file.";
        return false;
    }

    // Hidden and unique, beside the target so the rename stays within one file system.
    std::string strTemplate = (nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1)) +
                              "." + strName + ".XXXXXX";
    std::vector<char> szTemp(strTemplate.begin(), strTemplate.end());
    szTemp.push_back('\0');
    const int nFd = ::mkstemp(szTemp.data());
    if (nFd < 0) {
        strError = "Unable to create a file in " + strFolder + ": " + ErrnoText(errno);
        return false;
    }
    ::fcntl(nFd, F_SETFD, FD_CLOEXEC);
    const std::string strTemp(szTemp.data());

    bool bOpen = true;
    auto fail = [&](std::string strReason) {
        if (bOpen)
            ::close(nFd);
        ::unlink(strTemp.c_str());
        strError = std::move(strReason);
        return false;
    };

    try {
        if (::fchmod(nFd, mode) != 0)
            return fail("Unable to set the permissions of " + strTemp + ": " + ErrnoText(errno));
        if (!WriteAll(nFd, svBytes))
            return fail("Unable to write " + strPath + ": " + ErrnoText(errno));
        if (::fsync(nFd) != 0)
            return fail("Unable to write " + strPath + ": " + ErrnoText(errno));
        bOpen = false;
        if (::close(nFd) != 0)
            return fail("Unable to write " + strPath + ": " + ErrnoText(errno));

        std::string strVerifyError;
        if (verify && !verify(strTemp, strVerifyError))
            return fail(strVerifyError);

        if (::rename(strTemp.c_str(), strPath.c_str()) != 0)
            return fail("Unable to replace " + strPath + ": " + ErrnoText(errno));
    } catch (const std::exception& e) {
        return fail("Unable to save " + strPath + ": " + e.what());
    }
    SyncFolder(strFolder);
    return true;
}
