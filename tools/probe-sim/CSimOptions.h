#pragma once

// Command line of the simulator. Every switch has a default, so a bare start gives a well-behaved
// logger probe on a pseudo-terminal.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SIMOPTIONSSTRUCT {
    std::string strProfile = "logger"; // profile name (data/sim/NAME.json) or a path to a .json file
    std::string strLink;               // optional stable symlink to the pty slave
    bool bPty = true;                  // serve a pseudo-terminal
    int nUdpPort = -1;                 // -1: no UDP relay; 0: pick a free port
    std::uint32_t dwSeed = 12345;      // fault injection is repeatable for a given seed
    int nHold = 0;                     // hold frames before each final answer
    int nHoldGapMs = 50;               // spacing of hold frames and of the final answer after them
    int nBusy = 0;                     // busy answers before each request is answered for real
    double fDropRate = 0.0;            // probability that the whole answer to a request is lost
    double fCorruptRate = 0.0;         // probability that the final answer carries a broken CRC
    long nCorruptFirst = 0;            // the first N final answers carry a broken CRC
    std::map<std::string, long> corruptCommands; // command: how many final answers are broken (-1 all)
    bool bEcho = false;                          // echo each request's bytes first, like a shared line
    bool bNoise = false;
    std::string strNoise;  // text sent with CR LF before each answer frame
    long nMuteAfter = -1;  // -1: never; otherwise answer only the first N requests
    int nReplyDelayMs = 0; // turnaround between a request's arrival and the first answer
    bool bVerbose = false;
    std::string strLogRequests;       // append one line per decoded request
    std::string strTranscript;        // one line per received request frame, file created afresh
    std::string strStateOut;          // the probe's state as a profile, written at exit and on SIGUSR1
    long nSwapSerialAfter = -1;       // -1: never; otherwise the serial number changes after N requests
    bool bSdi12BadEquation = false;   // SDI-12 equation reads answer four values
    int nSdi12FailAirLevel = 0;       // 0: none; else this level's air count reads answer no counts
    long nSdi12FailAirTimes = -1;     // how many of those reads fail; -1: all
    std::string strSdi12SplitCommand; // the first answer to this command text comes in two parts
    std::size_t nSdi12SplitAfter = 0; // characters of the first part
    int nSdi12SplitGapMs = 0;         // gap before the rest
    std::vector<std::string> astrIgnoreWrites; // fields a write answers OK to but does not change
    bool bHelp = false;
};

class CSimOptions {
public:
    // False on a bad command line; Error() then says why.
    bool Parse(int argc, const char* const* argv);

    const SIMOPTIONSSTRUCT& Options() const { return m_options; }
    const std::string& Error() const { return m_strError; }
    static std::string Usage();

private:
    bool Fail(const std::string& strText);

    SIMOPTIONSSTRUCT m_options;
    std::string m_strError;
};
