#pragma once

// Payload of the port-open-failed message: which port, and why the system refused it.

#include "link/LINKERRORSTRUCT.h"

#include <string>

struct PORTOPENFAILURESTRUCT {
    std::string strPortName; // as the user gave it ("Could not open the port %s")
    LINKERRORSTRUCT reason;
};
