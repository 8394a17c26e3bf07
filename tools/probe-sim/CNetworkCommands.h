#pragma once

// The modem's network credentials ("nus"/"NUS", "npw"/"NPW": one NUL-terminated text) and its
// command strings, each a command and the response expected to it ("nte"/"NTE", "ntd"/"NTD",
// "nis"/"NIS", "ncs"/"NCS", "nds"/"NDS": two NUL-terminated texts).

#include "SIMANSWERSTRUCT.h"

#include <span>
#include <string>

class CProbeState;
class CVirtualProbe;
struct SIMTEXTPAIRSTRUCT;

class CNetworkCommands {
public:
    explicit CNetworkCommands(CProbeState& state) : m_state(state) {}

    void Register(CVirtualProbe& probe);

private:
    using Args = std::span<const std::uint8_t>;

    static SIMANSWERSTRUCT GetText(Args args, const std::string& str);
    static SIMANSWERSTRUCT SetText(Args args, std::string& str);
    static SIMANSWERSTRUCT GetPair(Args args, const SIMTEXTPAIRSTRUCT& pair);
    static SIMANSWERSTRUCT SetPair(Args args, SIMTEXTPAIRSTRUCT& pair);

    CProbeState& m_state;
};
