/*
 * Checks and prepares the FTP destination URL typed on the logger page. Check trims the text,
 * requires an "ftp:" scheme in any case and rewrites it to lower case, validates each percent
 * escape, passes the URL to the caller's split-and-join callback and only then measures its
 * length. EncodeUrlPart and EscapeCredentialAts prepare URL parts and credentials without a
 * parser, and Message gives the text for a failed check.
 */
#include "telemetry/CDestinationUrl.h"

#include <cctype>
#include <cstdio>

namespace {
bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

bool IsAsciiAlnum(unsigned char by) {
    return (by >= 'A' && by <= 'Z') || (by >= 'a' && by <= 'z') || (by >= '0' && by <= '9');
}

bool IsHex(char ch) {
    return std::isxdigit(static_cast<unsigned char>(ch)) != 0;
}
} // namespace

std::string CDestinationUrl::EncodeUrlPart(std::string_view text, std::string_view safe) {
    std::string encoded;
    encoded.reserve(text.size());
    for (const char ch : text) {
        const auto by = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up are escaped even if the safe set lists them; e.g. "a b@" becomes
        // "a%20b%40".
        if (IsAsciiAlnum(by) || (by < 0x80 && safe.find(ch) != std::string_view::npos)) {
            encoded += ch;
            continue;
        }
        char szEscape[4];
        // Four bytes hold "%XX" and the terminating zero.
        std::snprintf(szEscape, sizeof szEscape, "%%%02X", static_cast<unsigned>(by));
        encoded += szEscape;
    }
    return encoded;
}

std::string CDestinationUrl::Trim(std::string_view text) {
    std::size_t nBegin = 0;
    std::size_t nEnd = text.size();
    while (nBegin < nEnd && IsBlank(text[nBegin]))
        ++nBegin;
    while (nEnd > nBegin && IsBlank(text[nEnd - 1]))
        --nEnd;
    return std::string(text.substr(nBegin, nEnd - nBegin));
}

std::string CDestinationUrl::EscapeCredentialAts(std::string_view url) {
    // The authority runs from "//" to the first "/", "?" or "#"; without "//" there is none.
    const std::size_t nSlashes = url.find("//");
    if (nSlashes == std::string_view::npos)
        return std::string(url);
    const std::size_t nBegin = nSlashes + 2;
    std::size_t nEnd = url.find_first_of("/?#", nBegin);
    if (nEnd == std::string_view::npos)
        nEnd = url.size();
    const std::string_view authority = url.substr(nBegin, nEnd - nBegin);
    const std::size_t nLastAt = authority.rfind('@');
    if (nLastAt == std::string_view::npos)
        return std::string(url);
    std::string result(url.substr(0, nBegin));
    for (std::size_t i = 0; i < nLastAt; ++i) {
        if (authority[i] == '@')
            result += "%40";
        else
            result += authority[i];
    }
    result += url.substr(nBegin + nLastAt);
    return result;
}

CDestinationUrl::CHECKSTRUCT CDestinationUrl::Check(std::string_view text, bool bChanged,
                                                    const SplitJoin& splitJoin) {
    CHECKSTRUCT check;
    check.strUrl = std::string(text);
    if (text.empty()) {
        check.eResult = bChanged ? ECheck::AskEmpty : ECheck::Valid;
        return check;
    }
    // A text of only blanks trims to nothing and fails as TooShort.
    check.strUrl = Trim(text);
    std::string& url = check.strUrl;
    if (url.size() < 4) {
        check.eResult = ECheck::TooShort;
        return check;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != "ftp"[i]) {
            check.eResult = ECheck::NotFtp;
            return check;
        }
    }
    if (url[3] != ':') {
        check.eResult = ECheck::NotFtp;
        return check;
    }
    // Only "ftp:" is required here; what follows the colon is left to the later checks.
    url.replace(0, 3, "ftp");
    // A URL without a server stores "no destination" the probe understands.
    if (url == "ftp://")
        return check;
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] != '%')
            continue;
        if (i + 2 >= url.size() || !IsHex(url[i + 1]) || !IsHex(url[i + 2])) {
            check.eResult = ECheck::BadEscape;
            return check;
        }
    }
    // A missing callback counts as unsplittable.
    if (!splitJoin || !splitJoin(url)) {
        check.eResult = ECheck::NotSplittable;
        return check;
    }
    // Measured on the trimmed text as typed, so each escape already counts three; a TooLong result
    // still carries the trimmed URL.
    if (url.size() > kMaxLength)
        check.eResult = ECheck::TooLong;
    return check;
}

// TooShort and NotSplittable share one message; the texts are literals, so the returned pointers
// stay valid.
const char* CDestinationUrl::Message(ECheck eResult) {
    switch (eResult) {
    case ECheck::TooShort:
    case ECheck::NotSplittable:
        return "Please enter a valid URL";
    case ECheck::NotFtp:
        return "Only the FTP protocol is supported";
    case ECheck::BadEscape:
        return "The url contains an invalid sequence of a % followed by non-Hex characters";
    case ECheck::TooLong:
        return "URL exceeds 140 character limit (special characters expand to three characters). Please "
               "shorten the URL.";
    case ECheck::Valid:
    case ECheck::AskEmpty:
        break;
    }
    return "";
}
