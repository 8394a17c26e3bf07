// libFuzzer target: what a modem says, in pieces of any size, through the line splitter and an
// APN session's chain of responses, with time passing and the user writing an APN in between.
// Control bytes of the input script the session: 0x01 ends a piece, 0x02 lets ten seconds pass,
// 0x03 takes the due command, 0x04 writes an APN; every other byte is modem text.

#include "FuzzSupport.h"
#include "telemetry/CModemLineSplitter.h"
#include "telemetry/CModemSessionHost.h"
#include "telemetry/CSessionAPN.h"

namespace {

class CFuzzHost : public CModemSessionHost {
public:
    std::int64_t NowSeconds() const override { return m_nNow; }
    void WriteLogLine(const std::string&) override {}
    void OnCommandReady() override {}
    void OnStatusChanged(int nState) override { fuzz::Require(nState >= 0 && nState <= 25); }
    std::int64_t m_nNow = 1000;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    CFuzzHost host;
    CSessionAPN session(host, "OK;READY;+CPIN: READY", "", "");
    CModemLineSplitter splitter;
    std::string strPiece;
    auto deliver = [&] {
        // Lines carry no line ends, except the probe's notice, which is taken with whatever
        // followed it in the same text because it may come without a line end of its own.
        for (const std::string& strLine : splitter.Add(strPiece))
            fuzz::Require(!strLine.empty() && (strLine.find_first_of("\r\n") == std::string::npos ||
                                               strLine.rfind("Not Available,", 0) == 0));
        session.OnReceived(strPiece);
        strPiece.clear();
    };
    for (std::size_t i = 0; i < nSize; ++i) {
        switch (pData[i]) {
        case 0x01:
            deliver();
            break;
        case 0x02:
            host.m_nNow += 10;
            session.OnTimer();
            break;
        case 0x03:
            static_cast<void>(session.TakeCommand());
            break;
        case 0x04:
            session.WriteApn("other.apn");
            break;
        default:
            strPiece += static_cast<char>(pData[i]);
            break;
        }
    }
    deliver();
    static_cast<void>(session.GetStatusText(session.GetState()));
    static_cast<void>(session.GetApnForDisplay("internet"));
    return 0;
}
