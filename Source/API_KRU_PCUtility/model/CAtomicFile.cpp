/*
 * Writes a file atomically by way of a locked, hidden temporary beside the target, and removes
 * temporaries that a killed run left behind. Write first clears stale temporaries of its own
 * target, then creates, chmods, writes, fsyncs, verifies and renames its temporary, holding an
 * exclusive flock on it throughout. ClearStale takes the same lock without blocking, so it removes
 * only temporaries that no running write holds. On any failure the temporary is unlinked and the
 * target is left as it was.
 */
#include "model/CAtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ErrnoText(int nError) {
    return std::generic_category().message(nError);
}

// The loop is needed because write may take only part of the buffer. An interrupted call (EINTR)
// is retried, and any other error returns false with errno still set for the caller's message.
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
    // The split gives the folder and the name: "a.cfg" gives folder "." and name "a.cfg", and
    // "/a.cfg" gives folder "/". "/x/" has an empty name and is refused below.
    const std::size_t nSlash = strPath.rfind('/');
    const std::string strFolder = nSlash == std::string::npos
                                      ? std::string(".")
                                      : (nSlash == 0 ? std::string("/") : strPath.substr(0, nSlash));
    const std::string strName = nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
    if (strName.empty() || strName == "." || strName == "..") {
        strError = "Unable to save " + strPath + ": it does not name a file.";
        return false;
    }

    // This runs before mkstemp, so the new temporary cannot be among those cleared, and a
    // concurrent write's temporary is locked and skipped.
    ClearStale(strFolder, [&strName](std::string_view svTarget) { return svTarget == strName; });

    // Hidden and unique, beside the target so the rename stays within one file system.
    std::string strTemplate = (nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1)) +
                              "." + strName + ".XXXXXX";
    std::vector<char> szTemp(strTemplate.begin(), strTemplate.end());
    szTemp.push_back('\0');
    // mkstemp replaces the six X's and creates the file exclusively, so two writers never share a
    // temporary.
    const int nFd = ::mkstemp(szTemp.data());
    if (nFd < 0) {
        strError = "Unable to create a file in " + strFolder + ": " + ErrnoText(errno);
        return false;
    }
    ::fcntl(nFd, F_SETFD, FD_CLOEXEC);
    const std::string strTemp(szTemp.data());
    // Held until the rename: a temporary nobody holds is one a killed run left behind.
    ::flock(nFd, LOCK_EX);

    // Each caller builds its reason string, reading errno, before this body runs, so the unlink
    // and close here cannot change the text.
    auto fail = [&](std::string strReason) {
        ::unlink(strTemp.c_str());
        ::close(nFd);
        strError = std::move(strReason);
        return false;
    };

    try {
        // fchmod sets the requested bits exactly, unaffected by the umask that file creation would
        // apply.
        if (::fchmod(nFd, mode) != 0)
            return fail("Unable to set the permissions of " + strTemp + ": " + ErrnoText(errno));
        if (!WriteAll(nFd, svBytes))
            return fail("Unable to write " + strPath + ": " + ErrnoText(errno));
        if (::fsync(nFd) != 0)
            return fail("Unable to write " + strPath + ": " + ErrnoText(errno));

        std::string strVerifyError;
        // The verifier sees the complete, flushed temporary by its path. A refusal removes the
        // temporary and leaves the target untouched.
        if (verify && !verify(strTemp, strVerifyError))
            return fail(strVerifyError);

        // rename replaces the target in one step; until here the target still holds its old
        // contents.
        if (::rename(strTemp.c_str(), strPath.c_str()) != 0)
            return fail("Unable to replace " + strPath + ": " + ErrnoText(errno));
    } catch (const std::exception& e) {
        // Exceptions from the verifier or from building strings get the same cleanup and a false
        // return.
        return fail("Unable to save " + strPath + ": " + e.what());
    }
    // The contents reached the disk with the fsync above; closing cannot lose them.
    ::close(nFd);
    SyncFolder(strFolder);
    return true;
}

int CAtomicFile::ClearStale(const std::string& strFolder,
                            const std::function<bool(std::string_view)>& isTarget) {
    DIR* pDir = ::opendir(strFolder.c_str());
    if (pDir == nullptr)
        return 0;
    constexpr std::size_t nSuffix = 7; // ".XXXXXX" as mkstemp fills it
    int nRemoved = 0;
    while (const dirent* pEntry = ::readdir(pDir)) {
        const std::string_view svName = pEntry->d_name;
        // Accepts names of the form ".NAME.XXXXXX": at least 9 characters, a leading dot, a dot
        // seven from the end and six alphanumerics after it. For example, ".a.cfg.Ab3xYz" gives
        // NAME "a.cfg".
        if (svName.size() < 2 + nSuffix || svName.front() != '.' || svName[svName.size() - nSuffix] != '.')
            continue;
        const std::string_view svRandom = svName.substr(svName.size() - nSuffix + 1);
        if (!std::all_of(svRandom.begin(), svRandom.end(),
                         [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; }))
            continue;
        if (!isTarget(svName.substr(1, svName.size() - 1 - nSuffix)))
            continue;
        const std::string strPath = strFolder + "/" + std::string(svName);
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO from blocking the open.
        const int nFd = ::open(strPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (nFd < 0)
            continue;
        struct stat info {};
        // Only ours, and only one no write holds: the lock is taken before the name goes.
        if (::fstat(nFd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::flock(nFd, LOCK_EX | LOCK_NB) == 0 && ::unlink(strPath.c_str()) == 0)
            ++nRemoved;
        ::close(nFd);
    }
    ::closedir(pDir);
    return nRemoved;
}
