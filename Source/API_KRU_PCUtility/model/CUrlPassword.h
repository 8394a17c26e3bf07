#pragma once

// The one way a URL is shown to a person or written to a log: with the password of its credentials
// masked. A logger's upload URL carries the FTP password in clear, and previews, command-line
// output and logs may be read by others.

#include <string>
#include <string_view>

class CUrlPassword {
public:
    // The URL with the password replaced by svMask ("ftp://user:***@host/up"); a URL without a
    // password comes back as it is. The authority ends at the first "/", "?" or "#" after the
    // scheme, and its last at sign ends the credentials (a user name or password may hold one).
    static std::string Mask(std::string_view url, std::string_view svMask = "***");
};
