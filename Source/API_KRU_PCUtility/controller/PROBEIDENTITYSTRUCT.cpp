#include "controller/PROBEIDENTITYSTRUCT.h"

#include "model/PROBECLASSSTRUCT.h"

#include <cstdio>
#include <string_view>

namespace {

bool StartsWith(const std::string& str, std::string_view prefix) {
    return str.size() >= prefix.size() && std::string_view(str).substr(0, prefix.size()) == prefix;
}

} // namespace

std::string PROBEIDENTITYSTRUCT::VersionText() const {
    std::string strText;
    for (std::size_t i = 0; i < VERSION_GROUPS; ++i) {
        if (!abVersionPresent[i]) {
            // Without the first group there is nothing the others could follow.
            if (i == 0) {
                return strText;
            }
            continue;
        }
        const auto& group = abyVersion[i];
        const int nBuild = group[2] * 256 + group[3];
        char szGroup[48];
        std::snprintf(szGroup, sizeof(szGroup), i == 0 ? "%d.%d.%d" : "\r\n%d.%d.%d", group[0], group[1],
                      nBuild);
        strText += szGroup;
    }
    return strText;
}

std::string PROBEIDENTITYSTRUCT::AddressText(std::uint16_t wAddress, bool bSdi12, int nInterfaceClass) {
    // An address the probe holds is always shown, also one outside the rule for its kind: a blank
    // field would hide what the probe says. Writing it back unchanged is allowed; typing such an
    // address is not.
    if ((bSdi12 || nInterfaceClass == INTERFACE_SDI12) && wAddress > ' ' && wAddress < 0x7F)
        return std::string(1, static_cast<char>(wAddress));
    return std::to_string(wAddress);
}

bool PROBEIDENTITYSTRUCT::IsTamletIdentification(const std::string& strIdentification) {
    return StartsWith(strIdentification, "TORVAK  Tml") || StartsWith(strIdentification, "TORVAK  TL");
}

bool PROBEIDENTITYSTRUCT::IsXkreXkruIdentification(const std::string& strIdentification) {
    return StartsWith(strIdentification, "TORVAK  XKRE") || StartsWith(strIdentification, "TORVAK  XKRU");
}

bool PROBEIDENTITYSTRUCT::IsXkrdIdentification(const std::string& strIdentification) {
    return strIdentification.find("XKRD") != std::string::npos;
}
