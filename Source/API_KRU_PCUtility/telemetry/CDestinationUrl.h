#pragma once

// The destination URL rules that need no URL parser: the percent-encoder for the parts of an FTP
// URL that are joined as given (user name, password, server), the rule that lets a user name or
// password hold an at sign, and the check of the URL the user typed on the logger page. Splitting
// and joining a URL is the URL dialog's job; the check takes it as a callback.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class CDestinationUrl {
public:
    // Characters the encoder copies besides letters and digits.
    static constexpr std::string_view kSafeSet = "$-_.+!*'(),";
    // What the probe stores, counted after trimming (an escape counts three).
    static constexpr std::size_t kMaxLength = 140;

    enum class ECheck {
        Valid,
        AskEmpty,      // an empty URL typed by the user: uploading would stop, ask first
        TooShort,      // "Please enter a valid URL"
        NotFtp,        // "Only the FTP protocol is supported"
        BadEscape,     // a "%" not followed by two hexadecimal digits
        NotSplittable, // "Please enter a valid URL": it does not survive a split and a join
        TooLong,       // over kMaxLength characters
    };
    struct CHECKSTRUCT {
        ECheck eResult = ECheck::Valid;
        // The text trimmed and with a lower-case scheme, as far as the check got.
        std::string strUrl;
    };
    // True when the URL splits into its parts and joins again into a non-empty URL.
    using SplitJoin = std::function<bool(const std::string& strUrl)>;

    // Letters, digits and the safe set are copied; every other byte becomes "%XX" (upper case).
    static std::string EncodeUrlPart(std::string_view text, std::string_view safe = kSafeSet);

    // Blanks, tabs and line ends removed at both ends.
    static std::string Trim(std::string_view text);

    // The last at sign of the authority separates the credentials from the server; every at sign
    // before it becomes "%40", so a user name or password may contain one. At signs in the path
    // are left alone.
    static std::string EscapeCredentialAts(std::string_view url);

    // The checks in order, stopping at the first failure. bChanged: the user changed the field since
    // it was last loaded (an empty URL read from the probe needs no question).
    static CHECKSTRUCT Check(std::string_view text, bool bChanged, const SplitJoin& splitJoin);

    // The message for a failed check; empty for Valid and AskEmpty.
    static const char* Message(ECheck eResult);
};
