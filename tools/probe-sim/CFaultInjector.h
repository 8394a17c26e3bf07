#pragma once

// Seeded, repeatable misbehaviour of the probe: hold and busy answers, lost answers, broken CRCs
// and silence after a number of requests. Every decision comes from one std::mt19937, so the same
// seed and the same requests give the same faults.

#include "link/Zelp2Frame.h"

#include <cstdint>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

struct FAULTSETTINGSSTRUCT {
    std::uint32_t dwSeed = 12345;
    int nHold = 0;             // hold frames before every final answer
    int nBusy = 0;             // busy answers before a request is answered for real
    double fDropRate = 0.0;    // probability that all frames answering a request are lost
    double fCorruptRate = 0.0; // probability that the final frame carries a wrong CRC
    long nCorruptFirst = 0;    // the first N final frames carry a wrong CRC
    long nMuteAfter = -1;      // answer only this many requests (-1: no limit)
    // Commands (as named in supportedCommands) whose final answers carry a wrong CRC: the first
    // N answers, or every one for -1.
    std::map<std::string, long> corruptCommands;
};

class CFaultInjector {
public:
    explicit CFaultInjector(const FAULTSETTINGSSTRUCT& settings);

    // Takes one answer slot; false once the probe has gone silent (mute-after reached).
    bool TakeAnswerSlot();
    // True when this try of the request should be answered busy. Tries are counted per request
    // payload (a busy repeat comes with a new TID but the same payload); after nBusy busy answers
    // the next try is answered for real and the count starts again.
    bool TakeBusy(std::span<const std::uint8_t> payload);
    int HoldCount() const { return m_settings.nHold; }

    // Both draws are made for every answered request, in this order, so one switch does not shift
    // the random sequence of the other.
    bool DrawDrop();
    bool DrawCorrupt();
    // True when this answer to the command (its supportedCommands name) is to be corrupted.
    bool TakeCorruptCommand(const std::string& strCommand);
    // Flips one of the frame's CRC bytes (chosen by the generator).
    void CorruptCrc(Zelp2Frame& frame);

private:
    double Uniform();

    FAULTSETTINGSSTRUCT m_settings;
    std::mt19937 m_random;
    long m_nAnswered = 0;
    long m_nCorrupted = 0; // final frames corrupted by nCorruptFirst
    std::map<std::vector<std::uint8_t>, int> m_busyTries;
};
