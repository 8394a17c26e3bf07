#pragma once

// Whether a file about to be written to a probe may have been put there by someone else. A
// configuration file in a shared folder (/tmp, a share every technician writes to) that belongs to
// another user is theirs to change at any time; it is still restored, but never without a word.

#include <string>

class CForeignFile {
public:
    // The warning for a file that belongs to another user (neither this user nor root), naming
    // a folder that anyone may write to as well; empty for a file of this user or root, or one
    // that cannot be looked at (reading it will say why).
    static std::string Warning(const std::string& strPath);
};
