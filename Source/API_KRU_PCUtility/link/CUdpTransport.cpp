/*
 * Adapts CZelp2UDPThread to the CByteTransport interface: the host, ports and start limit given at
 * construction are passed to the socket thread when Start is called.
 */
#include "link/CUdpTransport.h"

#include <cerrno>
#include <utility>

CUdpTransport::CUdpTransport(std::string strServerHost, std::uint16_t wServerPort, std::uint16_t wClientPort,
                             std::chrono::milliseconds startLimit, CZelp2UDPThread::Resolver resolver)
    : m_strServerHost(std::move(strServerHost)), m_wServerPort(wServerPort), m_wClientPort(wClientPort),
      m_startLimit(startLimit), m_thread(std::move(resolver)) {}

CUdpTransport::~CUdpTransport() {
    Stop();
}

bool CUdpTransport::Start(Callbacks callbacks, LINKERRORSTRUCT& error) {
    // Only the byte callback reaches the socket thread; the lost, pending-text and quiet callbacks
    // are dropped, so this transport never reports a lost port.
    return m_thread.Start(m_strServerHost, m_wServerPort, m_wClientPort, std::move(callbacks.onBytes),
                          m_startLimit, error);
}

bool CUdpTransport::Write(std::span<const std::uint8_t> bytes) {
    if (!m_thread.Send(bytes)) {
        // A failed send may leave errno at 0; EIO is put in so a caller reading errno after a
        // false return finds a nonzero code.
        if (errno == 0) {
            errno = EIO;
        }
        return false;
    }
    return true;
}

void CUdpTransport::Stop() {
    m_thread.Stop();
}
