// libFuzzer target: profile text through the simulator's profile reader into the probe's state. A
// profile it refuses comes with a message; a state it reads, written out as the simulator's
// --state-out does, reads back into the same state (written out again, the same text).

#include "CProbeStateJson.h"
#include "CSdi12StateJson.h"
#include "CSimProfile.h"
#include "FuzzSupport.h"

namespace {

std::string StateText(const CSimProfile& profile) {
    const nlohmann::json saved = profile.IsSdi12()
                                     ? CSdi12StateJson::Save(profile.Sdi12InitialState(), profile.Document())
                                     : CProbeStateJson::Save(profile.InitialState(), profile.Document());
    return saved.dump(2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    CSimProfile profile;
    std::string strError;
    if (!profile.LoadFromText(std::string(fuzz::Text(pData, nSize)), strError)) {
        fuzz::Require(!strError.empty());
        return 0;
    }
    const std::string strState = StateText(profile);
    CSimProfile again;
    fuzz::Require(again.LoadFromText(strState, strError));
    fuzz::Require(again.IsSdi12() == profile.IsSdi12());
    fuzz::Require(StateText(again) == strState);
    return 0;
}
