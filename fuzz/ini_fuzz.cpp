// libFuzzer target: modem configuration file contents through the INI reader and the "Modem"
// section's lists (ready lines, APNs, prepared AT commands with ";;" and descriptions).

#include "FuzzSupport.h"
#include "model/CIniFile.h"
#include "telemetry/CModemConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view text = fuzz::Text(pData, nSize);
    CIniFile ini;
    ini.Parse(text);
    const CModemConfig config = CModemConfig::FromIni(ini);
    for (const APNINFOSTRUCT& apn : config.apns)
        fuzz::Require(apn.strApn.find(';') == std::string::npos);
    // The lists on their own, from a value of any length.
    static_cast<void>(CModemConfig::ParseApns(std::string(text)));
    static_cast<void>(CModemConfig::ParseAtCommands(std::string(text)));
    return 0;
}
