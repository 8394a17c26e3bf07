#pragma once

// A serial line as a byte stream: a port opened here from its settings, or a descriptor a parent
// program handed over. Its reader thread blocks in poll() and stops promptly.
//
// The descriptor outlives the transport: whoever opened the link holds it (OpenSerial hands it
// out) and closes it through the link's Close, so a link may be reopened on the same descriptor.
// Only a port opened here that never started is closed again here.

#include <chrono>
#include <memory>
#include <string>

#include "link/CByteTransport.h"
#include "link/CZelp2SerialReader.h"
#include "link/SERIALPARAMSSTRUCT.h"

class CSerialTransport : public CByteTransport {
public:
    // How long a write may go without a byte leaving before it is given up.
    static constexpr std::chrono::milliseconds DEFAULT_WRITE_STALL_LIMIT{5000};

    // Opens the port exclusively with the record's settings; null with the reason in error.
    static std::unique_ptr<CSerialTransport> OpenDevice(const SERIALPARAMSSTRUCT& params,
                                                        LINKERRORSTRUCT& error);
    // Opens the port exclusively as an SDI-12 interface wants it: 1200 baud, 7 data bits, even
    // parity checked, one stop bit, no flow control, DTR and RTS on (the adapter may draw its
    // power from them). A write that stalls for writeStallLimit fails with ETIMEDOUT, one on a
    // line that hung up with EIO. Null with the reason in error.
    static std::unique_ptr<CSerialTransport> OpenSdi12Line(const std::string& strPortName,
                                                           std::chrono::milliseconds writeStallLimit,
                                                           LINKERRORSTRUCT& error);
    // Uses an inherited descriptor exactly as the parent set it up; null when it is not open.
    static std::unique_ptr<CSerialTransport> Inherit(int nFd, LINKERRORSTRUCT& error);

    ~CSerialTransport() override;

    EKind Kind() const override { return EKind::Stream; }
    bool Start(Callbacks callbacks, LINKERRORSTRUCT& error) override;
    bool Write(std::span<const std::uint8_t> bytes) override;
    void Stop() override;
    bool SetBreak(bool bOn) override;
    void FlushInput() override;

    int Descriptor() const { return m_nFd; }

private:
    CSerialTransport(int nFd, bool bOpenedHere) : m_nFd(nFd), m_bOpenedHere(bOpenedHere) {}

    int m_nFd;
    bool m_bOpenedHere;
    std::chrono::milliseconds m_writeStallLimit = DEFAULT_WRITE_STALL_LIMIT;
    // Tell a stalled write (ETIMEDOUT) from a line that went away (EIO) for the caller.
    bool m_bNamesWriteFailures = false;
    CZelp2SerialReader m_reader;
};
