#pragma once

// A simulated probe's description, read from a JSON profile (data/sim/*.json). The identity is
// read into typed fields here, every other section (sensors, outputs, clock, logger, network,
// power, inputs, Modbus, modem...) into the probe's initial state; the document itself stays
// available, so a saved state keeps what the simulator does not change.

#include "CProbeState.h"
#include "SDI12SIMSTATESTRUCT.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CSimProfile {
public:
    // strNameOrFile: a path (contains '/' or ends in ".json") or a profile name looked up in the
    // installed profile folder beside the executable (../share/vendrix/sim) and then in the source
    // tree's data/sim.
    bool Load(const std::string& strNameOrFile, std::string& strError);
    bool LoadFromText(const std::string& strText, std::string& strError);

    const std::string& Path() const { return m_strPath; }

    const std::string& TypeText() const { return m_strTypeText; }
    const std::string& SerialNumber() const { return m_strSerialNumber; }
    const std::string& HardSerial() const { return m_strHardSerial; }
    const std::vector<std::uint32_t>& Firmware() const { return m_firmware; }
    std::uint16_t Address() const { return m_wAddress; }
    const std::string& LoggerId() const { return m_strLoggerId; }
    std::uint32_t BaudRate() const { return m_dwBaudRate; }
    std::uint8_t Oem() const { return m_byOem; }
    std::uint8_t HardwareRevision() const { return m_byHardwareRevision; }

    // "interface": "sdi12": the probe sits behind an SDI-12 interface and speaks SDI-12 at 1200 baud
    // instead of ZELP2; its SDI-12 side starts as Sdi12InitialState().
    bool IsSdi12() const { return m_bSdi12; }
    const SDI12SIMSTATESTRUCT& Sdi12InitialState() const { return m_sdi12InitialState; }

    // Commands the probe answers; nothing means every command the simulator knows.
    const std::optional<std::set<std::string>>& SupportedCommands() const { return m_supported; }

    // The probe as the profile describes it, before any command changed it.
    const CProbeState& InitialState() const { return m_initialState; }

    // A top-level section of the profile, or null JSON when absent.
    const nlohmann::json& Section(const std::string& strName) const;
    const nlohmann::json& Document() const { return m_document; }

    static std::vector<std::string> Candidates(const std::string& strNameOrFile);

private:
    bool ReadIdentity(std::string& strError);
    bool ReadInterface(std::string& strError);

    std::string m_strPath;
    nlohmann::json m_document;
    std::string m_strTypeText;
    std::string m_strSerialNumber;
    std::string m_strHardSerial;
    std::vector<std::uint32_t> m_firmware;
    std::uint16_t m_wAddress = 1;
    std::string m_strLoggerId;
    std::uint32_t m_dwBaudRate = 9600;
    std::uint8_t m_byOem = 0x00;
    std::uint8_t m_byHardwareRevision = 1;
    std::optional<std::set<std::string>> m_supported;
    CProbeState m_initialState;
    bool m_bSdi12 = false;
    SDI12SIMSTATESTRUCT m_sdi12InitialState;
};
