#pragma once

// Splits a destination URL into the parts the URL dialog edits and joins them again into an FTP
// URL. QUrl does the parsing, the percent-decoding and the escaping of the path; two rules are our
// own because QUrl reads URLs differently: the last at sign of the authority separates the
// credentials (QUrl takes the first one and then refuses the server), and a query or fragment is
// dropped, since the probe's FTP upload has no use for one.

#include <QString>

struct URLPARTSSTRUCT {
    static constexpr int kFtpPort = 21;

    QString strServer;
    QString strPath; // "/" and the path, percent-escapes that are not UTF-8 kept as typed
    int nPort = kFtpPort;
    QString strUser;
    QString strPassword;

    bool operator==(const URLPARTSSTRUCT&) const = default;
};

class CUrlParts {
public:
    // Longest URL the join builds.
    static constexpr int kMaxJoined = 2084;

    // Trims, escapes the at signs before the last one and splits; escapes are decoded in the parts.
    // The port is the URL's own or its scheme's default. False (and parts unchanged) when the text
    // is not a URL with a scheme.
    static bool Split(const QString& text, URLPARTSSTRUCT& parts);

    // "ftp://" with the user name, password and server encoded byte by byte (safe set kept), the
    // port when it is not 21, and the path with its unsafe characters escaped. Empty when the parts
    // do not make a URL.
    static QString Join(const URLPARTSSTRUCT& parts);

    // Both: whether the text survives a split and a join.
    static bool SplitsAndJoins(const QString& text);
};
