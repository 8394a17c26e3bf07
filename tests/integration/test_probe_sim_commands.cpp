// The probe simulator's command set, driven over its pseudo-terminal with request payloads written
// out byte by byte: the answer layouts, what a write leaves behind for the next read, what the
// probe refuses or does not know, and the commands that change the line itself (baud rate,
// address) or run over several polls (server test, modem).

#include "CChildProcess.h"
#include "CSimProcess.h"
#include "CTestPort.h"
#include "SimTestProfile.h"
#include "SimTestSupport.h"
#include "link/Zelp2Frame.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace simtest;

std::string Hex(const Bytes& bytes) {
    std::string str;
    char sz[4];
    for (const std::uint8_t by : bytes) {
        std::snprintf(sz, sizeof(sz), "%02X ", by);
        str += sz;
    }
    return str;
}

speed_t SpeedOf(std::uint32_t dwBaud) {
    switch (dwBaud) {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    default:
        return B115200;
    }
}

struct ANSWERSTRUCT {
    std::uint8_t byFlags = 0;
    Bytes payload;
    std::uint16_t wAddress = 0;
};

class ProbeSimCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char szTemplate[] = "/tmp/vendrix-simcmd-test-XXXXXX";
        ASSERT_NE(::mkdtemp(szTemplate), nullptr);
        m_dir = szTemplate;
    }

    void TearDown() override {
        m_port.Close();
        m_sim.Stop();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::string Path(const char* szName) const { return (m_dir / szName).string(); }

    std::string WriteFile(const char* szName, const std::string& strText) const {
        std::ofstream(Path(szName)) << strText;
        return Path(szName);
    }

    // Starts the simulator on a profile (a name or a file) and opens its pty at the given speed.
    void Start(const std::string& strProfile, std::uint32_t dwBaud, std::vector<std::string> args = {}) {
        m_port.Close();
        m_sim.Stop();
        args.insert(args.begin(), {"--profile", strProfile});
        ASSERT_TRUE(m_sim.Start(args));
        const auto line = m_sim.ReadLine();
        ASSERT_TRUE(line.has_value()) << "the simulator printed no first line";
        m_strPty = *line;
        ASSERT_TRUE(m_port.Open(m_strPty, SpeedOf(dwBaud)));
    }

    void StartTestProbe(std::vector<std::string> args = {}, std::uint32_t dwBaud = 115200,
                        const std::string& strServerResult = "pass") {
        Start(WriteFile("probe.json", TestProfile(dwBaud, strServerResult)), dwBaud, std::move(args));
    }

    // The final answer (hold frames skipped) to one request, or nothing within the time.
    std::optional<ANSWERSTRUCT> Ask(const Bytes& payload, std::uint16_t wAddress = zelp2::ADDRESS_ALL,
                                    Millis timeout = ANSWER_TIMEOUT) {
        const std::uint16_t wTid = ++m_wTid;
        EXPECT_TRUE(m_port.Send(SerialRequest(wAddress, wTid, payload)));
        const auto tDeadline = Clock::now() + timeout;
        while (Clock::now() < tDeadline) {
            for (const Zelp2Frame& frame : m_port.ReadFrames(1, Millis(RemainingMs(tDeadline)))) {
                EXPECT_TRUE(Zelp2CheckCrcs(frame));
                if (frame.tid == wTid && frame.flags != zelp2::FLAG_HLD) {
                    return ANSWERSTRUCT{frame.flags, frame.payload, frame.address};
                }
            }
        }
        return std::nullopt;
    }

    // An answer's flags and payload, as one comparable text.
    std::string Outcome(const Bytes& payload, std::uint16_t wAddress = zelp2::ADDRESS_ALL) {
        const auto answer = Ask(payload, wAddress);
        if (!answer) {
            return "silence";
        }
        const char* szFlags = answer->byFlags == zelp2::FLAG_RSP   ? "RSP"
                              : answer->byFlags == zelp2::FLAG_REJ ? "REJ"
                              : answer->byFlags == zelp2::FLAG_UNS ? "UNS"
                                                                   : "other";
        return std::string(szFlags) + " " + Hex(answer->payload);
    }

    static std::string Rsp(const std::string& strLayout) { return "RSP " + Hex(P(strLayout)); }

    std::filesystem::path m_dir;
    CSimProcess m_sim;
    CTestPort m_port;
    std::string m_strPty;
    std::uint16_t m_wTid = 0x0100;
};

const std::string REJ = "REJ ";
const std::string UNS = "UNS ";

struct READCASESTRUCT {
    const char* szRequest;
    std::string strExpected;
};

TEST_F(ProbeSimCommandsTest, ReadsAnswerInTheProbesLayouts) {
    StartTestProbe();
    const READCASESTRUCT cases[] = {
        // Sensor count, with and without the extended-format byte.
        {"'k' 00", Rsp("03")},
        {"'k' 00 01", Rsp("03")},
        // Moisture sensor with D: the fourth float only in the extended format, length still 24.
        {"'k' 01 01", Rsp("03 18 01 05 21 41200000 0A00 7800 3F000000 3F800000 40000000 3E800000")},
        {"'k' 01", Rsp("03 18 01 05 21 41200000 0A00 7800 3F000000 3F800000 40000000")},
        {"'k' 02 01", Rsp("03 18 02 00 22 41A00000 0800 7000 3F000000 3F800000 00000000")},
        // Temperature: no counts, record length 20.
        {"'k' 03 01", Rsp("03 14 04 02 23 42200000 3D800000 3F800000 C2200000")},
        {"'k' 04 01", REJ},
        {"'k' 01 02", REJ},
        {"'s'", Rsp("")},
        // Readings: measurement number, listed addresses, values in that order.
        {"'drs'", Rsp("00 03 21 22 23 4E20 2710 0390")},
        {"'drs' 02 23 21", Rsp("00 02 23 21 0390 4E20")},
        {"'dcs'", Rsp("00 03 21 22 23 41C80000 3F000000 41880000")},
        {"'dcs' 01 22", Rsp("00 01 22 3F000000")},
        {"'dri' 22", Rsp("2710")},
        {"'dci' 21", Rsp("41C80000")},
        {"'dct'", Rsp("00 01 21 41C80000")},
        {"'dtg'", Rsp("01 21")},
        {"'i'", Rsp("00000384")},
        // Outputs: count with index 0, then 24-byte records of format 23.
        {"'a' 00", Rsp("02")},
        {"'a' 01", Rsp("02 17 01 21 40600000 00000000 40800000 42480000 41A00000")},
        {"'a' 02", Rsp("02 17 02 23 41A80000 C1200000 40800000 42480000 41A00000")},
        {"'a' 03", REJ},
        {"'hsn'", Rsp("'TST9A001' 00")},
        {"'hsi'", Rsp("'HW-77' 00")},
        {"'b'", Rsp("01 05 02 01F4 0000003C")},
        {"'b' 02", Rsp("05 01 02 03")},
        {"'b' 03", Rsp("")},
        {"'v' 00", Rsp("41480000 00000000 41A00000")},
        {"'v' 02", Rsp("41080000 40D00000 41500000")},
        {"'v' 03", Rsp("41300000 41000000 41500000")},
        {"'Gd' 01", Rsp("")},
        // Pulse words: status byte over a 24-bit count.
        {"'gd' 00", Rsp("00000098 82000005")},
        {"'gd' 01", Rsp("41940000 7FC00000")},
        {"'gd' 02", Rsp("41480000 41900000 00000000 43A00000")},
        {"'gs' 00", Rsp("01 00 3F000000 00 02 41200000")},
        {"'gs' 01", Rsp("01 41700000 00 42340000")},
        {"'gs' 02", Rsp("01 00 00 01")},
        {"'gs' 03", Rsp("07 08 09")},
        {"'unm'", Rsp("22 'FIELD-1' 22")},
        {"'url'", Rsp("22 'ftp://a.example/x' 22")},
        {"'ure'", Rsp("0000 22 22")},
        {"'urt' 63", Rsp("0000EA60")},
        {"'urt' 72", Rsp("00007530")},
        {"'upl'", Rsp("0018")},
        {"'p'", Rsp("00")},
        {"'upm'", Rsp("41")},
        {"'upd'", Rsp("00000E10")},
        {"'ups'", Rsp("07E8 03 01 06 1E 00")},
        {"'nus'", Rsp("'user' 00")},
        {"'npw'", Rsp("'pw' 00")},
        {"'nte'", Rsp("'AT+E' 00 'OK' 00")},
        {"'ntd'", Rsp("'AT+D' 00 'OK' 00")},
        {"'nis'", Rsp("'ATZ' 00 'OK' 00")},
        {"'ncs'", Rsp("'ATD*99#' 00 'CONNECT' 00")},
        {"'nds'", Rsp("'ATH' 00 00")},
        {"'can'", Rsp("")},
        {"'ping'", Rsp("'pong'")},
        {"'est'", UNS},
        {"'zq'", UNS},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Outcome(P(c.szRequest)), c.strExpected) << c.szRequest;
    }
}

TEST_F(ProbeSimCommandsTest, AnOutputChannelCanAnswerInAnotherRecordFormat) {
    std::string strProfile = TestProfile(115200);
    const std::string strFrom = "{\"output\": 2,";
    const auto nAt = strProfile.find(strFrom);
    ASSERT_NE(nAt, std::string::npos);
    strProfile.replace(nAt, strFrom.size(), "{\"output\": 2, \"recordFormat\": 22,");
    Start(WriteFile("format.json", strProfile), 115200);
    EXPECT_EQ(Outcome(P("'a' 01")), Rsp("02 17 01 21 40600000 00000000 40800000 42480000 41A00000"));
    EXPECT_EQ(Outcome(P("'a' 02")), Rsp("02 16 02 23 41A80000 C1200000 40800000 42480000 41A00000"));
}

struct WRITECASESTRUCT {
    const char* szWrite;
    const char* szRead;
    const char* szExpected; // the read's payload after the write
};

TEST_F(ProbeSimCommandsTest, WhatIsWrittenIsReadBack) {
    StartTestProbe();
    const WRITECASESTRUCT cases[] = {
        {"'K' 03 18 01 07 21 41A00000 0B00 7C00 3F800000 40000000 40400000 3F000000", "'k' 01 01",
         "03 18 01 07 21 41A00000 0B00 7C00 3F800000 40000000 40400000 3F000000"},
        // Written without D: the sensor no longer has one.
        {"'K' 03 18 01 05 21 41200000 0A00 7800 3F000000 3F800000 40000000", "'k' 01 01",
         "03 18 01 05 21 41200000 0A00 7800 3F000000 3F800000 40000000"},
        {"'K' 03 18 02 09 22 41A00000 0900 7100 3F000000 3F800000 00000000 3E800000", "'k' 02 01",
         "03 18 02 09 22 41A00000 0900 7100 3F000000 3F800000 00000000 3E800000"},
        {"'dtc' 00", "'dtg'", "00"},
        {"'dtc' 01 21", "'dtg'", "01 21"},
        {"'I' 00000E10", "'i'", "00000E10"},
        {"'A' 02 17 02 21 41A80000 C1200000 40800000 42700000 41A00000", "'a' 02",
         "02 17 02 21 41A80000 C1200000 40800000 42700000 41A00000"},
        {"'B' 00 03 01 03E8 00092C70", "'b'", "00 03 01 03E8 00092C70"},
        {"'B' 02 07 01 01 03", "'b' 02", "07 01 01 03"},
        {"'V' 01 41100000", "'v' 01", "41100000 40C00000 41400000"},
        {"'V' 03 41000000", "'v' 03", "41000000 41000000 41500000"},
        {"'Gs' 00 00 01 41200000 01 00 3F800000", "'gs' 00", "00 01 41200000 01 00 3F800000"},
        {"'Gs' 01 00 41200000 01 42200000", "'gs' 01", "00 41200000 01 42200000"},
        {"'Gs' 02 00 01 00 01", "'gs' 02", "00 01 00 01"},
        {"'Gs' 03 01 02 03", "'gs' 03", "01 02 03"},
        {"'UNM' 22 'RIVER-9' 22", "'unm'", "22 'RIVER-9' 22"},
        {"'URL' 0000 22 'ftp://b.example/up' 22", "'url'", "22 'ftp://b.example/up' 22"},
        {"'URT' 63 00002710", "'urt' 63", "00002710"},
        {"'URT' 72 00001388", "'urt' 72", "00001388"},
        {"'UPL' 03E7", "'upl'", "03E7"},
        {"'P' 01", "'p'", "01"},
        {"'UPM' 01", "'upm'", "01"},
        {"'UPD' 00001C20", "'upd'", "00001C20"},
        {"'UPS' 07E9 0C 1F 17 3B 3B", "'ups'", "07E9 0C 1F 17 3B 3B"},
        {"'UPS' FFFF FF FF FF FF FF", "'ups'", "FFFF FF FF FF FF FF"},
        {"'NUS' 'newuser' 00", "'nus'", "'newuser' 00"},
        {"'NPW' 'pa55' 00", "'npw'", "'pa55' 00"},
        {"'NTE' 'AT+X' 00 'OK' 00", "'nte'", "'AT+X' 00 'OK' 00"},
        {"'NTD' 'AT+Y' 00 'DONE' 00", "'ntd'", "'AT+Y' 00 'DONE' 00"},
        {"'NIS' 'ATE0' 00 00", "'nis'", "'ATE0' 00 00"},
        {"'NCS' 'ATD*98#' 00 'CONNECT 9600' 00", "'ncs'", "'ATD*98#' 00 'CONNECT 9600' 00"},
        {"'NDS' '+++' 00 'NO CARRIER' 00", "'nds'", "'+++' 00 'NO CARRIER' 00"},
        {"'HSN' 'M' 'NEW123' 00", "'hsn'", "'NEW123' 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szWrite);
        EXPECT_EQ(Outcome(P(c.szWrite)), Rsp(""));
        EXPECT_EQ(Outcome(P(c.szRead)), Rsp(c.szExpected));
    }
    // The soft serial number is also the one the identification reports.
    const auto ident = Ask(P("'e'"));
    ASSERT_TRUE(ident.has_value());
    const std::string strIdent(ident->payload.begin(), ident->payload.end());
    EXPECT_NE(strIdent.find("NEW123\""), std::string::npos);
    // A measurement number taken with "Mt" or "m" heads the readings until the next one.
    EXPECT_EQ(Outcome(P("'Mt' 07 00")), Rsp(""));
    EXPECT_EQ(Outcome(P("'dri' 21")), Rsp("4E20"));
    EXPECT_EQ(Outcome(P("'drs' 01 21")), Rsp("07 01 21 4E20"));
    EXPECT_EQ(Outcome(P("'m' 08 02 23 22")), Rsp(""));
    EXPECT_EQ(Outcome(P("'dcs' 01 23")), Rsp("08 01 23 41880000"));
}

TEST_F(ProbeSimCommandsTest, RefusesWhatTheProbeCannotTakeAndKeepsItsValues) {
    StartTestProbe();
    const char* refused[] = {
        // Sensors: one set to refuse, a wrong sensor count, an unknown address, another kind at the
        // address, a record cut short.
        "'K' 03 14 04 02 23 42200000 3D800000 3F800000 C2200000",
        "'K' 02 18 01 05 21 41200000 0A00 7800 3F000000 3F800000 40000000",
        "'K' 03 18 01 05 40 41200000 0A00 7800 3F000000 3F800000 40000000",
        "'K' 03 18 02 05 21 41200000 0A00 7800 3F000000 3F800000 40000000",
        "'K' 03 18 01 05 21 41200000",
        // Outputs beyond the count, a wrong record format, a wrong count.
        "'A' 02 17 03 21 40600000 00000000 40800000 42480000 41A00000",
        "'A' 02 18 01 21 40600000 00000000 40800000 42480000 41A00000",
        "'A' 03 17 01 21 40600000 00000000 40800000 42480000 41A00000",
        // Total moisture: a salinity sensor, a count that does not match.
        "'dtc' 01 22",
        "'dtc' 02 21",
        // Readings of sensors that are not there.
        "'m' 08 01 40",
        "'drs' 01 40",
        "'dri' 40",
        "'dci' 40",
        "'Mt' 07",
        // Interval below 10 s, 30 February, unknown baud codes, addresses a probe cannot own.
        "'I' 00000005",
        "'T' 07E8 02 1E 00 00 00",
        "'X' 00",
        "'X' 06",
        "'E' 0000",
        "'E' FFFF",
        // Voltages: the supply is read-only, a threshold outside its range, no index 4.
        "'V' 00 41000000",
        "'V' 01 41A00000",
        "'V' 04 41000000",
        "'v' 04",
        // Ports: parity 3, port baud index 10, port data without its header.
        "'B' 01 05 03 01F4 00000000",
        "'B' 02 0A 01 00 03",
        "'B' 03 00 01 01 'AT'",
        // Inputs: unknown groups, group 0 one byte short.
        "'gd' 03",
        "'Gd' 03",
        "'gs' 04",
        "'Gs' 04 00 00 00",
        "'Gs' 00 00 01 41200000 01 00 3F8000",
        // Logger: unknown time-out selector, unquoted ID, invalid origin, token cut short.
        "'urt' 78",
        "'URT' 78 00000001",
        "'UNM' 'ABC'",
        "'UPS' 07E8 02 1E 00 00 00",
        "'upf' 00",
        // Texts: one text where two are due; serial numbers of the wrong kind, too long, not
        // alphanumeric.
        "'NTE' 'AT' 00",
        "'HSN' 'X' 'ABC' 00",
        "'HSN' 'S' 'ABCDEFGHIJKLMN' 00",
        "'HSN' 'S' 'AB-1' 00",
    };
    for (const char* szRequest : refused) {
        EXPECT_EQ(Outcome(P(szRequest)), REJ) << szRequest;
    }
    // Nothing of the refused writes stuck.
    EXPECT_EQ(Outcome(P("'k' 03 01")), Rsp("03 14 04 02 23 42200000 3D800000 3F800000 C2200000"));
    EXPECT_EQ(Outcome(P("'k' 01 01")),
              Rsp("03 18 01 05 21 41200000 0A00 7800 3F000000 3F800000 40000000 3E800000"));
    EXPECT_EQ(Outcome(P("'a' 01")), Rsp("02 17 01 21 40600000 00000000 40800000 42480000 41A00000"));
    EXPECT_EQ(Outcome(P("'dtg'")), Rsp("01 21"));
    EXPECT_EQ(Outcome(P("'i'")), Rsp("00000384"));
    EXPECT_EQ(Outcome(P("'v' 01")), Rsp("41000000 40C00000 41400000"));
    EXPECT_EQ(Outcome(P("'hsn'")), Rsp("'TST9A001' 00"));
    EXPECT_EQ(Outcome(P("'gs' 00")), Rsp("01 00 3F000000 00 02 41200000"));
    EXPECT_EQ(Outcome(P("'ups'")), Rsp("07E8 03 01 06 1E 00"));
    // Still heard at its own rate and address after refusing "X" and "E".
    EXPECT_EQ(Outcome(P("'dis'"), TEST_ADDRESS), Rsp(""));
}

TEST_F(ProbeSimCommandsTest, SupportedCommandsOfAProfileDecideWhatIsUnsupported) {
    // The basic probe: sensors and readings only.
    Start("basic", 9600);
    for (const char* szRequest :
         {"'t'", "'i'", "'X' 03", "'E' 0005", "'a' 00", "'b'", "'b' 02", "'unm'", "'v' 00", "'upd'", "'nus'",
          "'hsn'", "'hsi'", "'can'", "'ure'", "'gd' 00", "'ping'", "'T' 07E8 01 01 00 00 00"}) {
        EXPECT_EQ(Outcome(P(szRequest)), UNS) << szRequest;
    }
    EXPECT_EQ(Outcome(P("'k' 00 01")), Rsp("03"));
    EXPECT_EQ(Outcome(P("'k' 00")), Rsp("03"));
    EXPECT_EQ(Outcome(P("'s'")), Rsp(""));
    EXPECT_EQ(Outcome(P("'dtg'")), Rsp("02 01 02"));
    // This probe does not list the sensors in an answer for all of them.
    EXPECT_EQ(Outcome(P("'drs'")), Rsp("00 00 510E 4CAE 0391"));
    EXPECT_EQ(Outcome(P("'k' 04")), REJ);

    // The logger has the external port but no Modbus port: "b" and "b" 0x02 are told apart.
    Start("logger", 9600);
    EXPECT_EQ(Outcome(P("'b'")), UNS);
    EXPECT_EQ(Outcome(P("'B' 01 05 02 01F4 00000000")), UNS);
    EXPECT_EQ(Outcome(P("'b' 02")), Rsp("05 01 00 03"));
    EXPECT_EQ(Outcome(P("'a' 00")), UNS);
    EXPECT_EQ(Outcome(P("'ver'")), Rsp("'LGR-12 2.7.1 build 408'"));
    EXPECT_EQ(Outcome(P("'k' 00 01")), Rsp("0C"));
}

struct SHIPPEDSTRUCT {
    const char* szName;
    const char* szType;
    std::uint32_t dwBaud;
    std::uint8_t bySensors;
    const char* szOutputs; // answer to "a" 0
};

TEST_F(ProbeSimCommandsTest, ShippedProfilesIdentifyAsTheirTypes) {
    const SHIPPEDSTRUCT profiles[] = {
        {"logger", "Mirelda LGR-12 Logger", 9600, 12, "UNS "},
        {"analog", "Mirelda AOC-4 Analog", 9600, 5, "RSP 04 "},
        {"modbus", "Mirelda MBS-6 Modbus", 19200, 6, "UNS "},
        {"basic", "Mirelda BAS-1", 9600, 3, "UNS "},
        {"kavri", "Mirelda Kavri-2", 9600, 12, "UNS "},
    };
    for (const auto& profile : profiles) {
        SCOPED_TRACE(profile.szName);
        Start(profile.szName, profile.dwBaud);
        const auto ident = Ask(P("'e'"));
        ASSERT_TRUE(ident.has_value());
        const std::string strType = "\"" + std::string(profile.szType) + "\"";
        EXPECT_EQ(std::string(ident->payload.begin() + 1, ident->payload.begin() + 1 + strType.size()),
                  strType);
        EXPECT_EQ(Outcome(P("'k' 00 01")), "RSP " + Hex({profile.bySensors}));
        EXPECT_EQ(Outcome(P("'a' 00")), profile.szOutputs);
        // Every sensor record is one the utility accepts: kind and length agree.
        for (std::uint8_t i = 1; i <= profile.bySensors; ++i) {
            const auto record = Ask({'k', i, 0x01});
            ASSERT_TRUE(record.has_value());
            ASSERT_GE(record->payload.size(), 21u) << int(i);
            const std::uint8_t byKind = record->payload[2];
            const bool bCounts = byKind == 1 || byKind == 2;
            EXPECT_EQ(record->payload[1], bCounts ? 24 : 20) << int(i);
            const std::size_t nLength = record->payload.size();
            EXPECT_TRUE(bCounts ? (nLength == 25 || nLength == 29) : nLength == 21) << int(i);
        }
    }
}

TEST_F(ProbeSimCommandsTest, LiveValuesMoveWithEveryReadingWhenTheProfileSaysSo) {
    // kavri: supply swing 0.3 V, inputs swing 0.5, the first rain gauge counts 3 per measurement.
    Start("kavri", 9600);
    const std::vector<std::pair<const char*, std::string>> steps = {
        {"'v' 00", Rsp("4149999A 00000000 41A00000")},
        {"'v' 00", Rsp("414E6667 00000000 41A00000")},
        {"'v' 00", Rsp("4149999A 00000000 41A00000")},
        {"'gd' 00", Rsp("00000098 02000000")}, // no measurement yet: as the profile says
        {"'Gd' 00", Rsp("")},
        {"'gd' 00", Rsp("0000009B 02000000")},
        {"'Gd' 00", Rsp("")},
        {"'gd' 00", Rsp("0000009E 02000000")},
        {"'Gd' 01", Rsp("")},
        {"'gd' 01", Rsp("41960000 41880000")}, // 18.75 and 17.0
        {"'Gd' 01", Rsp("")},
        {"'gd' 01", Rsp("41920000 41840000")}, // back to 18.25 and 16.5
        {"'Gd' 02", Rsp("")},
        {"'gd' 02", Rsp("4151999A 41973333 00000000 43A00000")}, // battery and solar up, charge not
    };
    for (const auto& [szRequest, strExpected] : steps)
        EXPECT_EQ(Outcome(P(szRequest)), strExpected) << szRequest;
}

TEST_F(ProbeSimCommandsTest, BaudChangeIsAnsweredAtTheOldRateThenTheProbeListensAtTheNew) {
    const std::string strState = Path("state.json");
    StartTestProbe({"--state-out", strState}, 9600);
    EXPECT_EQ(Outcome(P("'X' 04")), Rsp(""));
    // Still at 9600 on this side: the probe no longer hears it.
    EXPECT_FALSE(Ask(P("'e'"), zelp2::ADDRESS_ALL, SILENCE_WAIT).has_value());
    ASSERT_TRUE(m_port.SetSpeed(B19200));
    EXPECT_EQ(Outcome(P("'dis'")), Rsp(""));
    // Down to 1200 and back to 9600 the same way.
    EXPECT_EQ(Outcome(P("'X' 01")), Rsp(""));
    ASSERT_TRUE(m_port.SetSpeed(B1200));
    EXPECT_EQ(Outcome(P("'X' 03")), Rsp(""));
    ASSERT_TRUE(m_port.SetSpeed(B9600));
    EXPECT_EQ(Outcome(P("'dis'")), Rsp(""));
    EXPECT_EQ(m_sim.Stop(), 0);
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(strState))["identity"]["baudRate"], 9600);
}

TEST_F(ProbeSimCommandsTest, AddressChangeIsAnsweredFromTheOldAddressThenTheProbeMoves) {
    StartTestProbe();
    const auto answer = Ask(P("'E' 0345"), TEST_ADDRESS);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->byFlags, zelp2::FLAG_RSP);
    EXPECT_EQ(answer->wAddress, TEST_ADDRESS);

    EXPECT_FALSE(Ask(P("'dis'"), TEST_ADDRESS, SILENCE_WAIT).has_value());
    const auto moved = Ask(P("'e'"), 0x0345);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->wAddress, 0x0345);
    // The identification carries the new address after the type text.
    const Bytes head = P("'e' 22 'Mirelda TST-9 Probe' 22 0345");
    ASSERT_GE(moved->payload.size(), head.size());
    EXPECT_EQ(
        Bytes(moved->payload.begin(), moved->payload.begin() + static_cast<std::ptrdiff_t>(head.size())),
        head);
    // The all-probes address still reaches it.
    EXPECT_EQ(Outcome(P("'dis'")), Rsp(""));
}

// Seconds since 1970 of a clock answer read as a calendar time in UTC.
long long ClockSeconds(const Bytes& payload) {
    std::tm tm{};
    tm.tm_year = (payload[0] << 8 | payload[1]) - 1900;
    tm.tm_mon = payload[2] - 1;
    tm.tm_mday = payload[3];
    tm.tm_hour = payload[4];
    tm.tm_min = payload[5];
    tm.tm_sec = payload[6];
    return static_cast<long long>(::timegm(&tm));
}

TEST_F(ProbeSimCommandsTest, ClockShowsLocalTimeAndRunsFromTheTimeItWasSet) {
    StartTestProbe();
    auto answer = Ask(P("'t'"));
    ASSERT_TRUE(answer.has_value());
    ASSERT_EQ(answer->payload.size(), 7u);
    const std::time_t tNow = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&tNow, &local);
    EXPECT_NEAR(static_cast<double>(ClockSeconds(answer->payload)), static_cast<double>(::timegm(&local)),
                3.0);

    EXPECT_EQ(Outcome(P("'T' 07EE 06 0F 0C 00 00")), Rsp("")); // 2030-06-15 12:00:00
    answer = Ask(P("'t'"));
    ASSERT_TRUE(answer.has_value());
    const long long nSet = ClockSeconds(P("07EE 06 0F 0C 00 00"));
    EXPECT_GE(ClockSeconds(answer->payload), nSet);
    EXPECT_LE(ClockSeconds(answer->payload), nSet + 2);
    std::this_thread::sleep_for(2100ms);
    answer = Ask(P("'t'"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_GE(ClockSeconds(answer->payload), nSet + 2);
    EXPECT_LE(ClockSeconds(answer->payload), nSet + 5);
}

struct SERVERCASESTRUCT {
    const char* szResult;
    const char* szStart;               // "URL" with a token or "upf" with a token
    std::vector<std::string> expected; // "ure" answers in order
};

TEST_F(ProbeSimCommandsTest, ServerSessionReportsProgressThenItsFinalStatus) {
    const SERVERCASESTRUCT cases[] = {
        {"pass",
         "'URL' 1234 22 'ftp://t.example/' 22",
         {Rsp("1234 22 '10 Dialling' 22"), Rsp("1234 22 '20 Connected' 22"), Rsp("1234 22 '42 Done' 22"),
          Rsp("1234 22 '42 Done' 22")}},
        {"fail",
         "'upf' BEEF",
         {Rsp("BEEF 22 '10 Dialling' 22"), Rsp("BEEF 22 '20 Connected' 22"), Rsp("BEEF 22 '55 Failed' 22")}},
        {"abort",
         "'URL' 0001 22 'ftp://t.example/' 22",
         {Rsp("0001 22 '10 Dialling' 22"), Rsp("0001 22 '20 Connected' 22"), Rsp("0000 22 '0 Aborted' 22")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szResult);
        StartTestProbe({}, 115200, c.szResult);
        EXPECT_EQ(Outcome(P(c.szStart)), Rsp(""));
        for (const std::string& strExpected : c.expected) {
            EXPECT_EQ(Outcome(P("'ure'")), strExpected);
        }
        // A test connection does not replace the stored URL.
        EXPECT_EQ(Outcome(P("'url'")), Rsp("22 'ftp://a.example/x' 22"));
    }
    // "can" ends a running session.
    StartTestProbe();
    EXPECT_EQ(Outcome(P("'URL' 0777 22 'ftp://t.example/' 22")), Rsp(""));
    EXPECT_EQ(Outcome(P("'ure'")), Rsp("0777 22 '10 Dialling' 22"));
    EXPECT_EQ(Outcome(P("'can'")), Rsp(""));
    EXPECT_EQ(Outcome(P("'ure'")), Rsp("0000 22 '0 Cancelled' 22"));
}

TEST_F(ProbeSimCommandsTest, ModemAnswersCommandLinesOnLaterPollsInPieces) {
    StartTestProbe();
    // Collects what the modem sends over nPolls polls of the external port.
    const auto poll = [this](int nPolls, std::vector<std::string>* pPieces = nullptr) {
        std::string str;
        for (int i = 0; i < nPolls; ++i) {
            const auto answer = Ask(P("'b' 03"));
            EXPECT_TRUE(answer.has_value() && answer->byFlags == zelp2::FLAG_RSP);
            if (answer) {
                const std::string strPiece(answer->payload.begin(), answer->payload.end());
                EXPECT_LE(strPiece.size(), 4u);
                str += strPiece;
                if (pPieces != nullptr) {
                    pPieces->push_back(strPiece);
                }
            }
        }
        return str;
    };
    // Switching the telemetry on wakes the modem, which announces itself.
    EXPECT_EQ(Outcome(P("'P' 01")), Rsp(""));
    EXPECT_EQ(poll(4), "RDY\r\n");

    EXPECT_EQ(Outcome(P("'B' 03 0000 01 'AT+CPIN?' 0D")), Rsp(""));
    std::vector<std::string> pieces;
    EXPECT_EQ(poll(8, &pieces), "+CPIN: READY\r\nOK\r\n");
    // Nothing on the first poll after the command, then the reply in pieces.
    EXPECT_EQ(pieces.front(), "");
    EXPECT_EQ(pieces[1], "+CPI");

    // A line may arrive in several writes; unknown AT commands get OK, anything else ERROR.
    EXPECT_EQ(Outcome(P("'B' 03 0000 01 'AT+CS'")), Rsp(""));
    EXPECT_EQ(Outcome(P("'B' 03 0000 01 'Q' 0D 0A 'HELLO' 0D")), Rsp(""));
    EXPECT_EQ(poll(6), "OK\r\nERROR\r\n");

    // Switching the telemetry off loses what the modem had not delivered.
    EXPECT_EQ(Outcome(P("'B' 03 0000 01 'AT' 0D")), Rsp(""));
    EXPECT_EQ(Outcome(P("'P' 00")), Rsp(""));
    EXPECT_EQ(poll(3), "");
}

std::vector<std::string> ReadLines(const std::string& strPath) {
    std::ifstream file(strPath);
    std::vector<std::string> lines;
    for (std::string strLine; std::getline(file, strLine);) {
        lines.push_back(strLine);
    }
    return lines;
}

TEST_F(ProbeSimCommandsTest, TranscriptListsEveryReceivedFrameInOrder) {
    const std::string strTranscript = Path("transcript.txt");
    WriteFile("transcript.txt", "left over from an earlier run\n");
    StartTestProbe({"--transcript", strTranscript});
    m_wTid = 0x00FF;
    ASSERT_TRUE(Ask(P("'e'")).has_value());                          // TID 0100
    ASSERT_TRUE(Ask(P("'k' 00 01"), TEST_ADDRESS).has_value());      // TID 0101
    EXPECT_FALSE(Ask(P("'dis'"), 0x0042, SILENCE_WAIT).has_value()); // TID 0102, another probe
    ASSERT_TRUE(Ask(P("'NTE' 'AT' 00 'OK' 00")).has_value());        // TID 0103
    EXPECT_EQ(ReadLines(strTranscript), (std::vector<std::string>{
                                            "tid=0100 address=FFFF payload=65",
                                            "tid=0101 address=0102 payload=6B0001",
                                            "tid=0102 address=0042 payload=646973",
                                            "tid=0103 address=FFFF payload=4E54454154004F4B00",
                                        }));
}

TEST_F(ProbeSimCommandsTest, StateOutHoldsWhatWasWrittenAndLoadsAsAProfile) {
    const std::string strState = Path("state.json");
    StartTestProbe({"--state-out", strState});
    EXPECT_EQ(Outcome(P("'K' 03 18 02 09 22 41A00000 0900 7100 3F000000 3F800000 00000000 3E800000")),
              Rsp(""));
    EXPECT_EQ(Outcome(P("'UNM' 22 'RIVER-9' 22")), Rsp(""));
    EXPECT_EQ(Outcome(P("'V' 02 41100000")), Rsp(""));
    EXPECT_EQ(Outcome(P("'NCS' 'ATD*98#' 00 'CONNECT' 00")), Rsp(""));
    EXPECT_EQ(Outcome(P("'UPS' FFFF FF FF FF FF FF")), Rsp(""));
    EXPECT_EQ(Outcome(P("'upf' 0000")), Rsp(""));

    // SIGUSR1 writes the state while the probe keeps running.
    ASSERT_TRUE(m_sim.Signal(SIGUSR1));
    const auto tDeadline = Clock::now() + ANSWER_TIMEOUT;
    while (!std::filesystem::exists(strState) && Clock::now() < tDeadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(std::filesystem::exists(strState));
    nlohmann::json state = nlohmann::json::parse(std::ifstream(strState));
    EXPECT_EQ(state["identity"]["loggerId"], "RIVER-9");
    EXPECT_EQ(state["identity"]["typeText"], "Mirelda TST-9 Probe");
    EXPECT_EQ(state["sensors"][1]["opaque"], 9);
    EXPECT_EQ(state["sensors"][1]["d"], 0.25);
    EXPECT_EQ(state["sensors"][1]["air"], 0x7100);
    EXPECT_TRUE(state["sensors"][0]["d"] == 0.25);
    EXPECT_TRUE(state["sensors"][2]["d"].is_null());
    EXPECT_EQ(state["power"]["enableProbe"]["value"], 9.0);
    EXPECT_EQ(state["network"]["connect"], (nlohmann::json{"ATD*98#", "CONNECT"}));
    EXPECT_TRUE(state["logger"]["sampleOrigin"].is_null());
    EXPECT_EQ(state["logger"]["storedRecords"], 0);
    EXPECT_EQ(state["uploadServer"]["passText"], "42 Done");

    // A later change reaches the file written at the end.
    EXPECT_EQ(Outcome(P("'I' 00000258")), Rsp(""));
    EXPECT_EQ(m_sim.Stop(), 0);
    state = nlohmann::json::parse(std::ifstream(strState));
    EXPECT_EQ(state["clock"]["interval"], 600);

    // The saved state starts a probe that answers with what was written.
    const std::string strCopy = WriteFile("reloaded.json", state.dump());
    Start(strCopy, 115200);
    EXPECT_EQ(Outcome(P("'k' 02 01")),
              Rsp("03 18 02 09 22 41A00000 0900 7100 3F000000 3F800000 00000000 3E800000"));
    EXPECT_EQ(Outcome(P("'unm'")), Rsp("22 'RIVER-9' 22"));
    EXPECT_EQ(Outcome(P("'i'")), Rsp("00000258"));
    EXPECT_EQ(Outcome(P("'ups'")), Rsp("FFFF FF FF FF FF FF"));
    EXPECT_EQ(Outcome(P("'v' 02")), Rsp("41100000 40D00000 41500000"));
}

TEST_F(ProbeSimCommandsTest, SerialNumberChangesAfterTheGivenNumberOfRequests) {
    StartTestProbe({"--swap-serial-after", "2"});
    const Bytes first = P("'e' 22 'Mirelda TST-9 Probe' 22 0102 01 'TST9A001' 22");
    const Bytes second = P("'e' 22 'Mirelda TST-9 Probe' 22 0102 01 'TST9B002' 22");
    for (const Bytes* pExpected : {&first, &first, &second, &second}) {
        const auto answer = Ask(P("'e'"));
        ASSERT_TRUE(answer.has_value());
        ASSERT_GE(answer->payload.size(), pExpected->size());
        EXPECT_EQ(Bytes(answer->payload.begin(),
                        answer->payload.begin() + static_cast<std::ptrdiff_t>(pExpected->size())),
                  *pExpected);
    }
}

TEST_F(ProbeSimCommandsTest, ProfileMistakesStopTheStartWithTheFieldNamed) {
    struct CASESTRUCT {
        const char* szWhat;
        std::string strFrom; // replaced in the test profile
        std::string strTo;
        const char* szMessage;
    };
    const CASESTRUCT cases[] = {
        {"two sensors at one address", "\"address\": 34,", "\"address\": 33,", "sensors[1].address"},
        {"total of a salinity sensor", "\"totalMoisture\": [33]", "\"totalMoisture\": [34]",
         "totalMoisture[0]"},
        {"outputs out of order", "{\"output\": 2,", "{\"output\": 3,", "outputs.channels[1].output"},
        {"Modbus parity", "\"parity\": 2,", "\"parity\": 3,", "modbus.parity"},
        {"network pair", "[\"ATZ\", \"OK\"]", "[\"ATZ\"]", "network.init"},
        {"server result", "\"result\": \"pass\"", "\"result\": \"maybe\"", "uploadServer.result"},
        {"sample origin", "\"2024-03-01 06:30:00\"", "\"2024-02-30 06:30:00\"", "logger.sampleOrigin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szWhat);
        std::string strProfile = TestProfile(9600);
        const auto nAt = strProfile.find(c.strFrom);
        ASSERT_NE(nAt, std::string::npos);
        strProfile.replace(nAt, c.strFrom.size(), c.strTo);
        const std::string strPath = WriteFile("bad.json", strProfile);
        CChildProcess sim;
        ASSERT_TRUE(sim.Start(VENDRIX_BIN_DIR "/vendrix-probe-sim", {"--profile", strPath}));
        EXPECT_EQ(sim.Wait(3000ms), 1);
        EXPECT_NE(sim.Err().find(c.szMessage), std::string::npos) << sim.Err();
    }
}

} // namespace
