#pragma once

// Why the last open of a link failed, kept for the user interface to show.

#include <string>

struct LINKERRORSTRUCT {
    int nErrno = 0;           // errno of the failing call, 0 when the reason is not a system error
    bool bPermission = false; // the user may not open the device (EACCES or EPERM)
    std::string strText;      // readable reason, e.g. "Cannot open /dev/ttyUSB0: Permission denied"

    void Clear() { *this = LINKERRORSTRUCT{}; }
};
