#include "CRequestReceiver.h"

#include "link/Zelp2Frame.h"

namespace {

// The echo of a request only needs its own neighbourhood; a flood of garbage is not kept whole.
constexpr std::size_t MAX_LINE_BYTES = 16 * 1024;

bool IsEscapable(std::uint8_t by) {
    return by == zelp2::ESCAPE || by == zelp2::START_1 || by == zelp2::END_MARK;
}

} // namespace

void CRequestReceiver::BeginBurst() {
    // A pause inside a frame does not split it; only text between frames starts afresh.
    if (m_eState == EState::Hunt) {
        m_nLeadIn = 0;
        m_lineBytes.clear();
    }
}

void CRequestReceiver::Reset() {
    m_eState = EState::Hunt;
    m_nPosition = 0;
    m_nLeadIn = 0;
    m_nMarkerIndex = 0;
    m_nPreamble = 0;
    m_lineBytes.clear();
}

void CRequestReceiver::NoteLineByte(std::uint8_t by) {
    if (m_lineBytes.size() >= MAX_LINE_BYTES) {
        m_lineBytes.erase(m_lineBytes.begin(), m_lineBytes.begin() + MAX_LINE_BYTES / 2);
    }
    m_lineBytes.push_back(by);
    ++m_nLeadIn;
}

void CRequestReceiver::Store(std::uint8_t by) {
    m_buffer[m_nPosition++] = by;
    if (m_nPosition > zelp2::MAX_UNSTUFFED) {
        m_nPosition = 0;
        m_eState = EState::Hunt;
    }
}

bool CRequestReceiver::EndOfFrame(RECEIVEDREQUESTSTRUCT& request) {
    // A lead byte other than 0x00 means this 0xFF is data of something that is not a frame start;
    // keep collecting, as the utility's receiver does.
    if (m_nPosition == 0 || m_buffer[0] != 0x00) {
        return false;
    }
    m_eState = EState::Hunt;
    const std::size_t nLength = m_nPosition;
    m_nPosition = 0;
    if (nLength < zelp2::HEADER_SIZE || (m_buffer[5] & zelp2::FLAG_REQ) == 0) {
        return false; // too short, or another station's answer on a shared line
    }
    request.frameBytes.assign(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(nLength));
    request.nPreamble = m_nPreamble;
    request.lineBytes = std::move(m_lineBytes);
    m_lineBytes.clear();
    m_nLeadIn = 0;
    return true;
}

std::vector<RECEIVEDREQUESTSTRUCT> CRequestReceiver::Feed(std::span<const std::uint8_t> bytes) {
    std::vector<RECEIVEDREQUESTSTRUCT> requests;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t by = bytes[i];
        NoteLineByte(by);
        switch (m_eState) {
        case EState::Hunt:
            if (by == zelp2::START_1) {
                m_nMarkerIndex = m_nLeadIn - 1;
                m_eState = EState::Start;
            }
            break;
        case EState::Start:
            if (by == zelp2::START_1) {
                m_nMarkerIndex = m_nLeadIn - 1; // repeated 0xAA: the last one opens the frame
            } else if (by == zelp2::START_2) {
                m_nPreamble = m_nMarkerIndex;
                m_nPosition = 0;
                m_eState = EState::Body;
            } else {
                m_eState = EState::Hunt;
            }
            break;
        case EState::Body:
            if (by == zelp2::END_MARK) {
                RECEIVEDREQUESTSTRUCT request;
                if (EndOfFrame(request)) {
                    request.nEndOffset = i;
                    requests.push_back(std::move(request));
                }
            } else if (by == zelp2::ESCAPE) {
                m_eState = EState::Escape;
            } else if (by == zelp2::START_1) {
                m_nMarkerIndex = m_nLeadIn - 1;
                m_eState = EState::Start;
            } else {
                Store(by);
            }
            break;
        case EState::Escape: {
            const auto byValue = static_cast<std::uint8_t>(by ^ 0x20);
            if (IsEscapable(byValue)) {
                m_eState = EState::Body;
                Store(byValue);
            } else {
                m_nPosition = 0;
                m_eState = EState::Hunt;
            }
            break;
        }
        }
    }
    return requests;
}
