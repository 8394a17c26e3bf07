/*
 * Reads a simulated probe's JSON profile. Load tries each candidate path in turn, and LoadFromText
 * parses the text into the kept document. ReadInterface and ReadIdentity then check it in that
 * order, because the identity checks depend on whether the probe is SDI-12. ReadIdentity fills the
 * typed identity fields and the optional command set, seeds the initial probe state from the
 * identity, and hands the whole document to the state loaders. Any failure returns false with a
 * one-line reason in strError; fields read before the failure keep their new values.
 */
#include <cstdio>

#include "CSimProfile.h"

#include "CProbeStateJson.h"
#include "CSdi12StateJson.h"

#include <array>
#include <climits>
#include <fstream>
#include <sstream>
#include <unistd.h>

#ifndef VENDRIX_SIM_PROFILE_DIR
// Default folder for profile names, relative to the working directory; a build may define its own.
#define VENDRIX_SIM_PROFILE_DIR "data/sim"
#endif

namespace {

// Section returns this shared null value by reference for a missing section, so the reference
// stays valid after the call.
const nlohmann::json NULL_JSON;

// Folder of the running executable, taken from the /proc/self/exe link, for example "/usr/bin/sim"
// gives "/usr/bin". Empty when the link cannot be read or the path holds no slash.
std::string ExecutableDir() {
    char szPath[PATH_MAX] = {};
    // readlink writes no terminating zero, so the returned length builds the string below. One
    // byte of the buffer is kept back.
    const ssize_t n = ::readlink("/proc/self/exe", szPath, sizeof(szPath) - 1);
    if (n <= 0) {
        return {};
    }
    std::string strPath(szPath, static_cast<std::size_t>(n));
    const auto nSlash = strPath.rfind('/');
    return nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash);
}

// A number, or a text such as "0x1A2B" for fields people like to write in hex.
bool ReadUnsigned(const nlohmann::json& value, std::uint64_t nMax, std::uint64_t& nOut) {
    // Accepts non-negative JSON integers or a text. The text goes through stoull with base 0, so
    // "0x1A2B" reads as hex, "017" as octal and "26" as decimal. Leftover characters, as in
    // "12abc", fail through the nUsed check.
    if (value.is_number_unsigned()) {
        nOut = value.get<std::uint64_t>();
    } else if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n < 0) {
            return false;
        }
        nOut = static_cast<std::uint64_t>(n);
    } else if (value.is_string()) {
        const auto& str = value.get_ref<const std::string&>();
        std::size_t nUsed = 0;
        try {
            nOut = std::stoull(str, &nUsed, 0);
        } catch (...) {
            return false;
        }
        if (nUsed != str.size()) {
            return false;
        }
    } else {
        return false;
    }
    // The bound is checked after conversion. For example, with the address limit 0xFFFE the value
    // 65535 returns false, even though nOut already holds it.
    return nOut <= nMax;
}

// An absent key succeeds and leaves strOut as it was, so the earlier or default value stays. A
// non-text value, or a text with a double quote, fails with a message naming the key.
bool ReadText(const nlohmann::json& identity, const char* szKey, std::string& strOut, std::string& strError) {
    const auto it = identity.find(szKey);
    if (it == identity.end()) {
        return true;
    }
    if (!it->is_string()) {
        strError = std::string("identity.") + szKey + " must be a text";
        return false;
    }
    strOut = it->get<std::string>();
    // The identification answer delimits these texts with double quotes.
    if (strOut.find('"') != std::string::npos) {
        strError = std::string("identity.") + szKey + " must not contain a double quote";
        return false;
    }
    return true;
}

// Only these eight rates pass. The 115200 ceiling that ReadIdentity gives ReadUnsigned equals the
// largest entry.
bool IsProbeBaud(std::uint64_t n) {
    constexpr std::array<std::uint64_t, 8> RATES = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (const auto nRate : RATES) {
        if (n == nRate) {
            return true;
        }
    }
    return false;
}

} // namespace

// A text with a slash, or one longer than ".json" that ends in it, is taken as a path and is the
// only candidate. A bare name such as "logger" gives up to two paths: first the installed share
// folder beside the executable, then the default folder. The first is left out when the
// executable's folder is unknown.
std::vector<std::string> CSimProfile::Candidates(const std::string& strNameOrFile) {
    const bool bPath = strNameOrFile.find('/') != std::string::npos ||
                       (strNameOrFile.size() > 5 && strNameOrFile.ends_with(".json"));
    if (bPath) {
        return {strNameOrFile};
    }
    std::vector<std::string> candidates;
    const std::string strExeDir = ExecutableDir();
    if (!strExeDir.empty()) {
        candidates.push_back(strExeDir + "/../share/vendrix/sim/" + strNameOrFile + ".json");
    }
    candidates.push_back(std::string(VENDRIX_SIM_PROFILE_DIR) + "/" + strNameOrFile + ".json");
    return candidates;
}

// Only the first candidate that opens is parsed. An error there comes back with its path in front,
// and later candidates are not tried. m_strPath is set only on success.
bool CSimProfile::Load(const std::string& strNameOrFile, std::string& strError) {
    for (const std::string& strPath : Candidates(strNameOrFile)) {
        std::ifstream file(strPath, std::ios::binary);
        if (!file) {
            continue;
        }
        std::ostringstream text;
        text << file.rdbuf();
        if (!LoadFromText(text.str(), strError)) {
            strError = strPath + ": " + strError;
            return false;
        }
        m_strPath = strPath;
        return true;
    }
    strError = "profile " + strNameOrFile + " not found";
    return false;
}

bool CSimProfile::LoadFromText(const std::string& strText, std::string& strError) {
    // The third argument makes parse return a discarded value instead of throwing. On failure the
    // document becomes an empty object, so Section and Document stay usable. ReadIdentity runs
    // only after ReadInterface succeeds, because it reads m_bSdi12.
    m_document = nlohmann::json::parse(strText, nullptr, false);
    if (m_document.is_discarded() || !m_document.is_object()) {
        m_document = nlohmann::json::object();
        strError = "not a JSON object";
        return false;
    }
    return ReadInterface(strError) && ReadIdentity(strError);
}

bool CSimProfile::ReadInterface(std::string& strError) {
    m_bSdi12 = false;
    const nlohmann::json& value = Section("interface");
    // An absent interface, or "zelp2", selects ZELP2. Comparing a non-string value with a string
    // literal is false, so a number falls through to the error below.
    if (value.is_null() || value == "zelp2") {
        return true;
    }
    if (value != "sdi12") {
        strError = "interface must be \"zelp2\" or \"sdi12\"";
        return false;
    }
    m_bSdi12 = true;
    return true;
}

bool CSimProfile::ReadIdentity(std::string& strError) {
    const nlohmann::json& identity = Section("identity");
    if (!identity.is_object()) {
        strError = "no \"identity\" object";
        return false;
    }
    if (!ReadText(identity, "typeText", m_strTypeText, strError) ||
        !ReadText(identity, "serialNumber", m_strSerialNumber, strError) ||
        !ReadText(identity, "hardSerial", m_strHardSerial, strError) ||
        !ReadText(identity, "loggerId", m_strLoggerId, strError)) {
        return false;
    }
    // ReadText accepts an absent key, so the need for a type text is enforced here.
    if (m_strTypeText.empty()) {
        strError = "identity.typeText is missing";
        return false;
    }

    std::uint64_t n = 0;
    // The address is optional, and without it the current value stays. A hex text such as "0x10"
    // is accepted through ReadUnsigned.
    if (const auto it = identity.find("address"); it != identity.end()) {
        // 0 and 0xFFFF are not addresses a probe can own.
        if (!ReadUnsigned(*it, 0xFFFE, n) || n == 0) {
            strError = "identity.address must be 1 to 65534";
            return false;
        }
        m_wAddress = static_cast<std::uint16_t>(n);
    }
    if (const auto it = identity.find("baudRate"); it != identity.end()) {
        if (!ReadUnsigned(*it, 115200, n) || !IsProbeBaud(n)) {
            strError = "identity.baudRate must be a serial rate from 1200 to 115200";
            return false;
        }
        m_dwBaudRate = static_cast<std::uint32_t>(n);
    } else if (m_bSdi12) {
        m_dwBaudRate = 1200;
    }
    if (m_bSdi12 && m_dwBaudRate != 1200) {
        strError = "identity.baudRate of an SDI-12 probe must be 1200";
        return false;
    }
    if (const auto it = identity.find("oem"); it != identity.end()) {
        if (!ReadUnsigned(*it, 0xFF, n)) {
            strError = "identity.oem must be 0 to 255";
            return false;
        }
        m_byOem = static_cast<std::uint8_t>(n);
    }
    if (const auto it = identity.find("hardwareRevision"); it != identity.end()) {
        if (!ReadUnsigned(*it, 0xFF, n)) {
            strError = "identity.hardwareRevision must be 0 to 255";
            return false;
        }
        m_byHardwareRevision = static_cast<std::uint8_t>(n);
    }
    // Cleared first, so loading again does not append to the groups of an earlier profile.
    m_firmware.clear();
    if (const auto it = identity.find("firmware"); it != identity.end()) {
        if (!it->is_array() || it->size() > 4) {
            strError = "identity.firmware must be a list of up to four numbers";
            return false;
        }
        for (const auto& group : *it) {
            // "major.minor.build" as the utility shows it, or the raw 32-bit group.
            if (group.is_string()) {
                unsigned nMajor = 0, nMinor = 0, nBuild = 0;
                char chExtra = 0;
                const std::string text = group.get<std::string>();
                // The trailing %c catches any characters after the build number and raises the
                // count to 4, so only a clean "a.b.c" gives 3. For example, "2.10.345" packs as
                // 2<<24 | 10<<16 | 345 = 0x020A0159.
                if (std::sscanf(text.c_str(), "%u.%u.%u%c", &nMajor, &nMinor, &nBuild, &chExtra) != 3 ||
                    nMajor > 255 || nMinor > 255 || nBuild > 65535) {
                    strError = "identity.firmware \"" + text +
                               "\" must read major.minor.build (255.255.65535 at most)";
                    return false;
                }
                m_firmware.push_back(nMajor << 24 | nMinor << 16 | nBuild);
                continue;
            }
            if (!ReadUnsigned(group, 0xFFFFFFFFu, n)) {
                strError = "identity.firmware groups must be 0 to 4294967295";
                return false;
            }
            m_firmware.push_back(static_cast<std::uint32_t>(n));
        }
    }

    // Without a supportedCommands section the set stays empty, meaning no restriction. A present
    // list must hold only texts, and duplicates collapse in the set.
    m_supported.reset();
    if (const nlohmann::json& supported = Section("supportedCommands"); !supported.is_null()) {
        if (!supported.is_array()) {
            strError = "supportedCommands must be a list of command texts";
            return false;
        }
        std::set<std::string> commands;
        for (const auto& command : supported) {
            if (!command.is_string()) {
                strError = "supportedCommands must be a list of command texts";
                return false;
            }
            commands.insert(command.get<std::string>());
        }
        m_supported = std::move(commands);
    }

    // Rebuilt from defaults on every load, then seeded with the identity fields before
    // CProbeStateJson::Load reads the whole document into it. For SDI-12 the SDI-12 state is
    // loaded as well, from the type text and this identity.
    m_initialState = CProbeState{};
    SIMIDENTITYSTRUCT& state = m_initialState.identity;
    state.wAddress = m_wAddress;
    state.dwBaudRate = m_dwBaudRate;
    state.strLoggerId = m_strLoggerId;
    state.strSerial = m_strSerialNumber;
    state.strHardSerial = m_strHardSerial;
    if (!CProbeStateJson::Load(m_document, m_initialState, strError)) {
        return false;
    }
    m_sdi12InitialState = SDI12SIMSTATESTRUCT{};
    return !m_bSdi12 || CSdi12StateJson::Load(m_document, m_strTypeText, m_initialState.identity,
                                              m_sdi12InitialState, strError);
}

// Also guards a document that is not an object, as after a parse failure.
const nlohmann::json& CSimProfile::Section(const std::string& strName) const {
    if (!m_document.is_object()) {
        return NULL_JSON;
    }
    const auto it = m_document.find(strName);
    return it == m_document.end() ? NULL_JSON : *it;
}
