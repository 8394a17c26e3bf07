/*
 * Lists serial ports by walking the tty class folder. Each entry with a device link becomes a
 * port, named under the dev root and tagged with its driver's base name. USB details come from the
 * nearest ancestor folder of the device that holds idVendor. By-id links are matched by comparing
 * each link's resolved target with the resolved device path.
 */
#include "CSerialPortList.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names come back sorted, so ports and links keep a fixed order whatever readdir returns; a folder
// that cannot be opened gives an empty list.
std::vector<std::string> Entries(const std::string& strFolder) {
    std::vector<std::string> astrNames;
    if (DIR* pDir = ::opendir(strFolder.c_str())) {
        while (const dirent* pEntry = ::readdir(pDir)) {
            const std::string strName = pEntry->d_name;
            if (strName != "." && strName != "..")
                astrNames.push_back(strName);
        }
        ::closedir(pDir);
    }
    std::sort(astrNames.begin(), astrNames.end());
    return astrNames;
}

// An empty string stands for "could not resolve" (missing path or broken link), and callers test
// for it.
std::string RealPath(const std::string& strPath) {
    char achPath[PATH_MAX];
    return ::realpath(strPath.c_str(), achPath) != nullptr ? std::string(achPath) : std::string();
}

// A sysfs attribute: one short line.
std::string Attribute(const std::string& strPath) {
    std::ifstream file(strPath);
    std::string strLine;
    if (file)
        std::getline(file, strLine);
    // Trailing spaces are stripped so that comparisons such as the 8250 type "0" match exactly.
    while (!strLine.empty() && (strLine.back() == '\n' || strLine.back() == ' '))
        strLine.pop_back();
    return strLine.substr(0, 256);
}

bool Exists(const std::string& strPath) {
    struct stat info {};
    return ::stat(strPath.c_str(), &info) == 0;
}

} // namespace

std::vector<SERIALPORTSTRUCT> CSerialPortList::Find(const std::string& strSysTty, const std::string& strById,
                                                    const std::string& strDev) {
    // The stable names, by the device they lead to.
    std::vector<std::pair<std::string, std::string>> byId;
    // Each link is keyed by the target it resolves to; broken links get an empty key and never
    // match below.
    for (const std::string& strName : Entries(strById))
        byId.emplace_back(RealPath(strById + "/" + strName), strById + "/" + strName);

    std::vector<SERIALPORTSTRUCT> ports;
    for (const std::string& strName : Entries(strSysTty)) {
        const std::string strTty = strSysTty + "/" + strName;
        // Only ttys with a device behind them are ports; consoles and pseudo-terminals have none.
        const std::string strDevice = RealPath(strTty + "/device");
        if (strDevice.empty())
            continue;
        SERIALPORTSTRUCT port;
        port.strDevice = strDev + "/" + strName;
        const std::string strDriver = RealPath(strTty + "/device/driver");
        // With no slash, rfind gives npos and npos + 1 is 0, so the whole string is kept, e.g.
        // ".../drivers/ftdi_sio" gives "ftdi_sio".
        port.strDriver = strDriver.substr(strDriver.rfind('/') + 1);
        // The legacy UART slots exist whether or not a chip answers behind them.
        if (port.strDriver == "serial8250" && Attribute(strTty + "/type") == "0")
            continue;
        // The USB device is the nearest folder upwards that has a vendor id.
        for (std::string strUp = strDevice; strUp.size() > 1; strUp = strUp.substr(0, strUp.rfind('/'))) {
            // Each pass trims one path component, e.g. ".../1-1/1-1:1.0/ttyUSB0" to
            // ".../1-1/1-1:1.0" to ".../1-1", stopping at "/" or at a string with no slash.
            if (Exists(strUp + "/idVendor")) {
                const std::string strMaker = Attribute(strUp + "/manufacturer");
                const std::string strProduct = Attribute(strUp + "/product");
                port.strUsbName = strMaker.empty()     ? strProduct
                                  : strProduct.empty() ? strMaker
                                                       : strMaker + " " + strProduct;
                port.strUsbId = Attribute(strUp + "/idVendor") + ":" + Attribute(strUp + "/idProduct");
                port.strUsbSerial = Attribute(strUp + "/serial");
                break;
            }
            if (strUp.rfind('/') == std::string::npos)
                break;
        }
        // A link also matches the unresolved device name, so it is found even when the device node
        // itself cannot be resolved.
        const std::string strReal = RealPath(port.strDevice);
        for (const auto& [strTarget, strLink] : byId)
            if (!strTarget.empty() && (strTarget == strReal || strTarget == port.strDevice))
                port.astrById.push_back(strLink);
        ports.push_back(std::move(port));
    }
    return ports;
}
