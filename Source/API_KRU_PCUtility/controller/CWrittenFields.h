#pragma once

// Which fields a write request sends to the probe, in the words of a configuration difference. A
// verified write compares only those with what the probe gives back, and a report lists only those
// as written: a field that was never sent (an Ovin's modem settings, a value whose control did not
// change, a sensor row that was not in the request) is neither "written" nor "not kept".

#include "controller/WRITEREQUESTSTRUCT.h"
#include "model/CConfigDiff.h"

#include <vector>

class CWrittenFields {
public:
    static bool Sent(const WRITEREQUESTSTRUCT& request, const CONFIGDIFFSTRUCT& diff);
    // The differences whose field the request sent, in their order.
    static std::vector<CONFIGDIFFSTRUCT> OnlySent(const WRITEREQUESTSTRUCT& request,
                                                  std::vector<CONFIGDIFFSTRUCT> diffs);
};
