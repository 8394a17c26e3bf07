/*
 * Keeps a short list of remembered serial links, newest first, in a text file: a header line, then
 * one tab-separated line per link with port, protocol, baud rate, serial, version and hexadecimal
 * capabilities. Format writes that text, and Parse accepts only text that Format would write again
 * byte for byte; one bad line rejects the whole file. Load reads the file only when it and its
 * folder belong to this user. Put makes the folder, takes a folder lock, loads, moves the link to
 * the front, trims the list and writes through CAtomicFile with a read-back check.
 */
#include "model/CLastLinkStore.h"

#include "model/CAtomicFile.h"
#include "model/CUserFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view HEADER = "Vendrix last links 1";
// The baud rates a link other than SDI-12 may be kept at; IsValid checks against this list.
constexpr std::uint32_t RATES[] = {1200, 2400, 9600, 19200, 38400, 115200};
// Port, protocol, baud, serial, version and capabilities, in that order.
constexpr std::size_t FIELDS = 6;

// Control bytes and '%' would break the tab- and line-separated layout or the escape itself, so
// they are written as '%' and two hex digits.
bool NeedsEscape(unsigned char by) {
    return by < 0x20 || by == 0x7F || by == '%';
}

std::string Escaped(std::string_view sv) {
    // Upper-case digits: '%' becomes "%25", and Unescaped accepts only this case.
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string str;
    for (const char ch : sv) {
        const auto by = static_cast<unsigned char>(ch);
        if (NeedsEscape(by)) {
            str += '%';
            str += HEX[by >> 4];
            str += HEX[by & 0x0F];
        } else {
            str += ch;
        }
    }
    return str;
}

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// Only what Escaped writes reads back: a '%' without two upper-case hex digits, an escape of a byte
// that needs none, or a raw byte that needed one means the text was not written here.
std::optional<std::string> Unescaped(std::string_view sv) {
    std::string str;
    for (std::size_t i = 0; i < sv.size(); ++i) {
        const auto by = static_cast<unsigned char>(sv[i]);
        if (by != '%') {
            if (NeedsEscape(by))
                return std::nullopt;
            str += sv[i];
            continue;
        }
        // Two more characters must follow the '%', at i + 1 and i + 2.
        if (i + 2 >= sv.size())
            return std::nullopt;
        const int nHigh = HexValue(sv[i + 1]);
        const int nLow = HexValue(sv[i + 2]);
        if (nHigh < 0 || nLow < 0)
            return std::nullopt;
        const auto byDecoded = static_cast<unsigned char>(nHigh * 16 + nLow);
        if (!NeedsEscape(byDecoded))
            return std::nullopt;
        str += static_cast<char>(byDecoded);
        i += 2;
    }
    return str;
}

// Accepts only decimal digits, or lower-case hex when nBase is 16, and at most nMaxDigits of them;
// the sum is kept in 64 bits, so eight hex digits cannot overflow before the 32-bit check.
std::optional<std::uint32_t> Number(std::string_view sv, int nBase, std::size_t nMaxDigits) {
    if (sv.empty() || sv.size() > nMaxDigits)
        return std::nullopt;
    std::uint64_t qwValue = 0;
    for (const char ch : sv) {
        int nDigit = -1;
        if (ch >= '0' && ch <= '9')
            nDigit = ch - '0';
        else if (nBase == 16 && ch >= 'a' && ch <= 'f')
            nDigit = ch - 'a' + 10;
        if (nDigit < 0 || nDigit >= nBase)
            return std::nullopt;
        qwValue = qwValue * static_cast<std::uint64_t>(nBase) + static_cast<std::uint64_t>(nDigit);
    }
    if (qwValue > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(qwValue);
}

// Lower case, no leading zeros, and "0" for zero because the loop runs at least once; Parse's
// round trip depends on exactly this shape.
std::string Hex(std::uint32_t dwValue) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string str;
    do {
        str.insert(str.begin(), HEX[dwValue & 0x0F]);
        dwValue >>= 4;
    } while (dwValue != 0);
    return str;
}

// Always returns at least one part: "" gives one empty part, and "a\t" gives "a" and "".
std::vector<std::string_view> Split(std::string_view sv, char chSeparator) {
    std::vector<std::string_view> parts;
    std::size_t nStart = 0;
    while (true) {
        const std::size_t nEnd = sv.find(chSeparator, nStart);
        parts.push_back(
            sv.substr(nStart, nEnd == std::string_view::npos ? std::string_view::npos : nEnd - nStart));
        if (nEnd == std::string_view::npos)
            return parts;
        nStart = nEnd + 1;
    }
}

std::string FolderOf(const std::string& strPath) {
    const std::size_t nSlash = strPath.rfind('/');
    // Empty for a bare file name or a file directly in "/", which IsOwnFolder then refuses.
    return nSlash == std::string::npos || nSlash == 0 ? std::string() : strPath.substr(0, nSlash);
}

bool IsOwnFolder(const std::string& strPath) {
    struct stat info {};
    // lstat, so a symbolic link to a folder does not count as a folder.
    return ::lstat(strPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// Creates the folder and its missing parents, each new one 0700; the folder itself must be a
// folder of this user (not a link to one) and is made 0700 even when it existed.
bool MakeFolder(const std::string& strFolder, std::string& strError) {
    std::size_t nPos = 0;
    while (nPos != std::string::npos) {
        // The search starts at index 1 so that a leading '/' gives no empty first part: "/a/b"
        // tries "/a", then "/a/b".
        nPos = strFolder.find('/', nPos + 1);
        const std::string strPart = strFolder.substr(0, nPos);
        if (strPart.empty() || ::mkdir(strPart.c_str(), 0700) == 0)
            continue;
        struct stat info {};
        // An existing part is accepted when it is a folder; stat follows links here, so only the
        // last part is held to IsOwnFolder.
        if (errno != EEXIST || ::stat(strPart.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            strError = "Unable to create the folder " + strPart + ".";
            return false;
        }
    }
    if (!IsOwnFolder(strFolder)) {
        strError = "The folder " + strFolder + " is not a folder of your own.";
        return false;
    }
    if (::chmod(strFolder.c_str(), 0700) != 0) {
        strError =
            "Unable to protect the folder " + strFolder + ": " + std::generic_category().message(errno);
        return false;
    }
    return true;
}

class CFolderLock {
public:
    explicit CFolderLock(const std::string& strFolder)
        : m_nFd(::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        // Up to 200 tries 10 ms apart, about two seconds; when open fails or every try fails, the
        // object holds no lock and Put goes on.
        for (int nTry = 0; m_nFd >= 0 && nTry < 200; ++nTry) {
            if (::flock(m_nFd, LOCK_EX | LOCK_NB) == 0)
                return;
            ::usleep(10'000);
        }
    }
    ~CFolderLock() {
        // Closing the descriptor also releases the flock.
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

private:
    int m_nFd;
};

} // namespace

std::string CLastLinkStore::DefaultPath() {
    const std::string strState = CUserFolders::StateHome();
    // Empty when no state folder is known; Put then refuses, and Load returns nothing.
    return strState.empty() ? std::string() : strState + "/Torvak/Vendrix/last-links";
}

bool CLastLinkStore::IsValid(const LASTLINKSTRUCT& link) {
    if (link.strPort.empty() || link.strPort.front() != '/' || link.strPort.size() > MAX_PORT ||
        link.strSerial.size() > MAX_SERIAL || link.strVersion.size() > MAX_VERSION)
        return false;
    // An SDI-12 link is kept only at 1200 baud with no serial, no version and no capabilities.
    if (link.bSdi12)
        return link.dwBaud == 1200 && link.strSerial.empty() && link.strVersion.empty() &&
               link.dwCapabilities == 0;
    return std::find(std::begin(RATES), std::end(RATES), link.dwBaud) != std::end(RATES);
}

std::string CLastLinkStore::Format(const std::vector<LASTLINKSTRUCT>& links) {
    std::string strText = std::string(HEADER) + "\n";
    for (const LASTLINKSTRUCT& link : links) {
        strText += Escaped(link.strPort) + "\t" + (link.bSdi12 ? "sdi12" : "zelp2") + "\t" +
                   std::to_string(link.dwBaud) + "\t" + Escaped(link.strSerial) + "\t" +
                   Escaped(link.strVersion) + "\t" + Hex(link.dwCapabilities) + "\n";
    }
    return strText;
}

std::optional<std::vector<LASTLINKSTRUCT>> CLastLinkStore::Parse(std::string_view svText) {
    // The text must end in '\n'; an empty text is refused, while the header line alone reads as an
    // empty list.
    if (svText.size() > MAX_BYTES || svText.empty() || svText.back() != '\n')
        return std::nullopt;
    svText.remove_suffix(1);
    const std::vector<std::string_view> lines = Split(svText, '\n');
    // lines holds at least one entry here, because Split never returns an empty vector.
    if (lines.front() != HEADER || lines.size() - 1 > MAX_LINKS)
        return std::nullopt;
    std::vector<LASTLINKSTRUCT> links;
    for (std::size_t nLine = 1; nLine < lines.size(); ++nLine) {
        const std::vector<std::string_view> fields = Split(lines[nLine], '\t');
        if (fields.size() != FIELDS || (fields[1] != "zelp2" && fields[1] != "sdi12"))
            return std::nullopt;
        const auto port = Unescaped(fields[0]);
        // Baud rates take at most six decimal digits, capabilities at most eight hex digits.
        const auto baud = Number(fields[2], 10, 6);
        const auto serial = Unescaped(fields[3]);
        const auto version = Unescaped(fields[4]);
        const auto capabilities = Number(fields[5], 16, 8);
        if (!port || !baud || !serial || !version || !capabilities)
            return std::nullopt;
        // The round trip below rejects other spellings that Number and Unescaped accept, such as
        // baud "09600" or capabilities "00ff", because Format writes "9600" and "ff".
        LASTLINKSTRUCT link{*port, fields[1] == "sdi12", *baud, *serial, *version, *capabilities};
        // Written here, a line reads back as it was written: anything else is not ours.
        if (!IsValid(link) || Format({link}) != std::string(HEADER) + "\n" + std::string(lines[nLine]) + "\n")
            return std::nullopt;
        // A port listed twice means Put did not write the file, since Put removes the old entry
        // before adding the new one.
        if (std::any_of(links.begin(), links.end(),
                        [&link](const LASTLINKSTRUCT& other) { return other.strPort == link.strPort; }))
            return std::nullopt;
        links.push_back(std::move(link));
    }
    return links;
}

std::vector<LASTLINKSTRUCT> CLastLinkStore::Load() const {
    // The folder must belong to this user and must not be a link; otherwise nothing remembered is
    // used.
    if (m_strPath.empty() || !IsOwnFolder(FolderOf(m_strPath)))
        return {};
    // Not following a link, and not waiting on a FIFO someone put in its place.
    const int nFd = ::open(m_strPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (nFd < 0)
        return {};
    struct stat info {};
    std::string strText;
    if (::fstat(nFd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        static_cast<std::size_t>(info.st_size) <= MAX_BYTES) {
        char achBuffer[4096];
        // Reading stops once more than MAX_BYTES has arrived, so a file that grew after fstat is
        // cut off and then refused by Parse's size check.
        while (strText.size() <= MAX_BYTES) {
            const ssize_t nRead = ::read(nFd, achBuffer, sizeof achBuffer);
            if (nRead < 0 && errno == EINTR)
                continue;
            if (nRead <= 0)
                break;
            strText.append(achBuffer, static_cast<std::size_t>(nRead));
        }
    }
    ::close(nFd);
    auto links = Parse(strText);
    // Any parse failure gives an empty list, the same as having no file.
    return links ? std::move(*links) : std::vector<LASTLINKSTRUCT>{};
}

std::optional<LASTLINKSTRUCT> CLastLinkStore::Find(const std::string& strPort) const {
    // Each call reads the file anew and returns the first entry with that port.
    for (LASTLINKSTRUCT& link : Load())
        if (link.strPort == strPort)
            return std::move(link);
    return std::nullopt;
}

bool CLastLinkStore::Put(const LASTLINKSTRUCT& link, std::string& strError) const {
    strError.clear();
    if (m_strPath.empty()) {
        strError = "There is no folder for the program's state: neither XDG_STATE_HOME nor HOME is set.";
        return false;
    }
    if (!IsValid(link)) {
        strError = "A link on " + link.strPort + " at " + std::to_string(link.dwBaud) + " baud is not kept.";
        return false;
    }
    const std::string strFolder = FolderOf(m_strPath);
    if (!MakeFolder(strFolder, strError))
        return false;
    // Two programs remembering at once would each drop the other's link: one at a time. The wait is
    // bounded; past it the write goes ahead, as without the lock.
    CFolderLock lock(strFolder);
    // Loaded while the lock is held, so a link that another program wrote meanwhile is kept.
    std::vector<LASTLINKSTRUCT> links = Load();
    // The link is already the newest entry, so there is nothing to write.
    if (!links.empty() && links.front() == link)
        return true;
    // The link moves to the front, so the list runs from newest to oldest.
    std::erase_if(links, [&link](const LASTLINKSTRUCT& other) { return other.strPort == link.strPort; });
    links.insert(links.begin(), link);
    std::string strText = Format(links);
    // A few very long port names could outgrow the file: the oldest go first.
    while (links.size() > MAX_LINKS || (strText.size() > MAX_BYTES && links.size() > 1)) {
        links.pop_back();
        strText = Format(links);
    }
    // Only the new link is left here, and its line alone is too long.
    if (strText.size() > MAX_BYTES) {
        strError = "The port name " + link.strPort.substr(0, 64) + "... is too long to be kept.";
        return false;
    }
    // The check loads the given file as a store of its own, so the written text must pass Load's
    // folder and owner checks and Parse, and must give exactly links.
    const auto verify = [&links](const std::string& strTemp, std::string& strVerifyError) {
        if (CLastLinkStore(strTemp).Load() == links)
            return true;
        strVerifyError = "The state file " + strTemp + " did not read back as written.";
        return false;
    };
    return CAtomicFile::Write(m_strPath, strText, 0600, verify, strError);
}
