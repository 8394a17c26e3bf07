#pragma once

// The probe's serial receiver. It follows the same framing as the utility's receiver (start marker
// 0xAA 0xFF, 0x7D escapes, end marker 0xFF, 2048-byte limit) but keeps exactly the frames that
// receiver throws away: requests (REQ flag). It also measures each request's lead-in, i.e. how many
// bytes (wake-up preamble, noise) came in the burst before the start marker that began the frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct RECEIVEDREQUESTSTRUCT {
    std::vector<std::uint8_t> frameBytes; // unstuffed header and payload section
    std::size_t nPreamble = 0;            // bytes before the frame's start marker in its burst
    std::vector<std::uint8_t> lineBytes;  // the lead-in and the frame as they came over the line
    std::size_t nEndOffset = 0;           // index of the end marker within the chunk fed last
};

class CRequestReceiver {
public:
    enum class EState { Hunt, Start, Body, Escape };

    // The line was idle before the next byte: lead-in counting starts again.
    void BeginBurst();
    // Consumes one chunk; returns the requests completed by it, in order.
    std::vector<RECEIVEDREQUESTSTRUCT> Feed(std::span<const std::uint8_t> bytes);
    void Reset();

    EState State() const { return m_eState; }

private:
    void Store(std::uint8_t by);
    void NoteLineByte(std::uint8_t by);
    bool EndOfFrame(RECEIVEDREQUESTSTRUCT& request);

    EState m_eState = EState::Hunt;
    std::size_t m_nPosition = 0;
    std::array<std::uint8_t, 2049> m_buffer{};
    std::size_t m_nLeadIn = 0;      // bytes since the burst began or the previous request ended
    std::size_t m_nMarkerIndex = 0; // lead-in index of the 0xAA that opened the current frame
    std::size_t m_nPreamble = 0;
    std::vector<std::uint8_t> m_lineBytes;
};
