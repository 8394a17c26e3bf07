#pragma once

// What the probe answers to one request (before any injected fault).

#include "link/Zelp2Frame.h"

#include <cstdint>
#include <functional>
#include <vector>

struct SIMANSWERSTRUCT {
    std::uint8_t byFlags = zelp2::FLAG_UNS;
    std::vector<std::uint8_t> payload;
    int nHolds = 0; // hold frames the probe itself sends first (slow commands)
    // Runs once the answer frames are built: a new baud rate or address takes effect only after
    // the probe has answered at the old one.
    std::function<void()> afterAnswer;

    static SIMANSWERSTRUCT Make(std::uint8_t byFlags, std::vector<std::uint8_t> payload = {}) {
        SIMANSWERSTRUCT answer;
        answer.byFlags = byFlags;
        answer.payload = std::move(payload);
        return answer;
    }
    static SIMANSWERSTRUCT Rsp(std::vector<std::uint8_t> payload = {}) {
        return Make(zelp2::FLAG_RSP, std::move(payload));
    }
    static SIMANSWERSTRUCT Rej() { return Make(zelp2::FLAG_REJ); }
    static SIMANSWERSTRUCT Uns() { return Make(zelp2::FLAG_UNS); }
};
