#include "link/CZelp2Receiver.h"

#include "link/Zelp2Frame.h"

CZelp2Receiver::CZelp2Receiver(Callbacks callbacks) : m_callbacks(std::move(callbacks)) {}

void CZelp2Receiver::Reset() {
    m_eState = EState::Hunt;
    m_nPosition = 0;
}

void CZelp2Receiver::Feed(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t by : bytes) {
        switch (m_eState) {
        case EState::Hunt:
            if (by == zelp2::START_1) {
                if (m_callbacks.onTextFlush) {
                    m_callbacks.onTextFlush();
                }
                m_eState = EState::Start;
            } else if (m_callbacks.onTextByte) {
                m_callbacks.onTextByte(by);
            }
            break;

        case EState::Start:
            if (by == zelp2::START_2) {
                m_nPosition = 0;
                m_eState = EState::Body;
            } else if (by != zelp2::START_1) {
                m_eState = EState::Hunt;
            }
            break;

        case EState::Body:
            if (by == zelp2::END_MARK) {
                EndOfFrame();
            } else if (by == zelp2::ESCAPE) {
                m_eState = EState::Escape;
            } else if (by == zelp2::START_1) {
                m_eState = EState::Start;
            } else {
                Store(by);
            }
            break;

        case EState::Escape: {
            const auto byValue = static_cast<std::uint8_t>(by ^ 0x20);
            if (byValue == zelp2::ESCAPE || byValue == zelp2::START_1 || byValue == zelp2::END_MARK) {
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
}

void CZelp2Receiver::Store(std::uint8_t by) {
    m_buffer[m_nPosition] = by;
    ++m_nPosition;
    if (m_nPosition > zelp2::MAX_UNSTUFFED) {
        m_nPosition = 0;
        m_eState = EState::Hunt;
    }
}

void CZelp2Receiver::EndOfFrame() {
    // A marker before a lead byte of 0x00 is not an end: the bytes so far cannot be a frame start,
    // so the receiver keeps collecting until the next start marker or the size limit.
    if (m_nPosition == 0 || m_buffer[0] != 0x00) {
        return;
    }
    m_eState = EState::Hunt;
    if (m_nPosition < zelp2::HEADER_SIZE) {
        return;
    }
    // Our own request echoed back on a shared line is not an answer.
    const bool bPlainRequest = m_buffer[4] == 0x00 && m_buffer[5] == zelp2::FLAG_REQ;
    if (!bPlainRequest && m_callbacks.onFrame) {
        m_callbacks.onFrame(std::span<const std::uint8_t>(m_buffer.data(), m_nPosition));
    }
}
