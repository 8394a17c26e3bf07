#pragma once

// POSIX serial port services of the ZELP2 link: open and configure a termios port, change its
// baud rate, work out the wake-up preamble from its settings and write to it completely.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "link/LINKERRORSTRUCT.h"
#include "link/SERIALPARAMSSTRUCT.h"

class CZelp2SerialPort {
public:
    // The kernel keeps its own tty queues; these are the link's own buffer sizes in their place.
    static constexpr std::size_t INPUT_QUEUE_SIZE = 2048;
    static constexpr std::size_t OUTPUT_QUEUE_SIZE = 1024; // largest piece handed to one write()
    static constexpr std::size_t READ_CHUNK = 1024;        // largest read of the reader thread

    // Rates above this are taken as this rate when timing the preamble.
    static constexpr std::uint32_t PREAMBLE_MAX_BAUD = 38400;

    // "/dev/NAME" for a name without '/', the name itself otherwise. Case is kept.
    static std::string DevicePath(const std::string& strPortName);

    // Opens exclusively, raw, with the record's settings, DTR on and RTS per the record.
    // Returns the descriptor, or -1 with the reason in error.
    static int Open(const SERIALPARAMSSTRUCT& params, LINKERRORSTRUCT& error);
    // Opens a serial device for this program alone (advisory lock and TIOCEXCL) and reads its
    // settings into tio. The descriptor, or -1 with the reason in error. Both links open this way.
    static int OpenExclusive(const std::string& strPath, struct termios& tio, LINKERRORSTRUCT& error);

    // Only the local port's speed; false when the rate is unknown or the port refused it.
    static bool SetBaudRate(int nFd, std::uint32_t dwBaudRate, LINKERRORSTRUCT& error);

    // Number of preamble bytes for nMilliseconds at the given character format.
    static int PreambleBytes(std::uint32_t dwBaudRate, int nDataBits, bool bParity, int nStopBitsCode,
                             int nMilliseconds);

    // Reads the port's current format; nullopt when it is not a readable tty. A port with two stop
    // bits is reported with code 2 unless nStopBitsHint (the code it was opened with) says 1.
    struct FORMATSTRUCT {
        std::uint32_t dwBaudRate = 0;
        int nDataBits = 8;
        bool bParity = false;
        int nStopBitsCode = 0;
    };
    static std::optional<FORMATSTRUCT> ReadFormat(int nFd, int nStopBitsHint = -1);

    // Writes every byte, handing all of them to one write() and only the rest of a partial write to
    // the next, waiting for the port to drain when it is non-blocking. Gives up when no
    // byte could be written for the stall limit (a port held by flow control must not hang the
    // caller for ever).
    static bool WriteAll(int nFd, std::span<const std::uint8_t> bytes,
                         std::chrono::milliseconds stallLimit = std::chrono::milliseconds(5000));

    // termios speed code for a rate and back; nullopt for rates the system cannot set.
    static std::optional<unsigned> SpeedCode(std::uint32_t dwBaudRate);
    static std::uint32_t BaudFromSpeedCode(unsigned nSpeed);
};
