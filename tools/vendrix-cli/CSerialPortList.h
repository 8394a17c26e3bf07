#pragma once

// The serial ports of this computer as the tool lists them: the device, the USB adapter's maker
// and product when it is one, and its stable /dev/serial/by-id name (the name that survives
// unplugging and a different plug order).

#include <string>
#include <vector>

struct SERIALPORTSTRUCT {
    std::string strDevice;             // "/dev/ttyUSB0"
    std::string strDriver;             // "ftdi_sio", "cdc_acm", "serial8250"...
    std::string strUsbName;            // "FTDI FT232R USB UART", empty when not USB
    std::string strUsbId;              // "0403:6001"
    std::string strUsbSerial;          // the adapter's own serial number
    std::vector<std::string> astrById; // /dev/serial/by-id/... links to the device
};

class CSerialPortList {
public:
    // From the system's device folders; the roots are replaceable for tests.
    static std::vector<SERIALPORTSTRUCT> Find(const std::string& strSysTty = "/sys/class/tty",
                                              const std::string& strById = "/dev/serial/by-id",
                                              const std::string& strDev = "/dev");
};
