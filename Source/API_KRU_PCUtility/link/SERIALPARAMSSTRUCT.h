#pragma once

// Settings for opening a serial port. The connection workflow fills it with the baud rate under
// test, parity checking off, 8 data bits, one stop bit (code 0) and RTS on (code 1).

#include <cstdint>
#include <string>

struct SERIALPARAMSSTRUCT {
    std::string strPortName; // "ttyUSB0" (opened as /dev/ttyUSB0) or a full path
    std::uint32_t dwBaudRate = 9600;
    std::uint32_t dwParityCheck = 0; // bit 0: check parity on input; parity itself stays none
    std::uint8_t byDataBits = 8;     // 5 to 8
    std::uint8_t byStopBits = 0;     // 0 one, 1 one and a half, 2 two
    std::uint32_t dwRtsControl = 1;  // low two bits: 0 off, 1 on, 2 handshake, 3 toggle (taken as on)
};
