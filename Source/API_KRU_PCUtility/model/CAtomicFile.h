#pragma once

// Replaces a file all at once: the new contents go to a temporary file in the same folder, are
// flushed to disk, checked, and only then renamed over the target. A full disk or a failed check
// part-way leaves the previous file exactly as it was and no temporary behind; a crash leaves a
// temporary that the next write clears.

#include <functional>
#include <string>
#include <string_view>

#include <sys/types.h>

class CAtomicFile {
public:
    // Checks the written temporary before it replaces the target; false with a reason refuses it.
    using Verifier = std::function<bool(const std::string& strTempPath, std::string& strError)>;

    // Writes svBytes to strPath with the given permission bits (not reduced by the umask). False,
    // with the reason in strError, on any failure; the target is then untouched.
    static bool Write(const std::string& strPath, std::string_view svBytes, mode_t mode,
                      const Verifier& verify, std::string& strError);

    // A run killed between writing its temporary (".NAME.XXXXXX" beside NAME) and the rename
    // leaves it behind for ever. Removes such temporaries in strFolder whose NAME isTarget accepts,
    // when they are regular files of this user that no write holds (a write locks its temporary
    // until the rename). Write clears those of its own target; a folder of many targets clears its
    // own. Returns how many were removed.
    static int ClearStale(const std::string& strFolder,
                          const std::function<bool(std::string_view)>& isTarget);
};
