#include "pages/CUrlParts.h"

#include <QUrl>

#include "telemetry/CDestinationUrl.h"

namespace {
int DefaultPort(const QString& scheme) {
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("https"))
        return 443;
    return URLPARTSSTRUCT::kFtpPort;
}

QString Encoded(const QString& text) {
    return QString::fromLatin1(CDestinationUrl::EncodeUrlPart(text.toStdString()));
}
} // namespace

bool CUrlParts::Split(const QString& text, URLPARTSSTRUCT& parts) {
    const std::string prepared =
        CDestinationUrl::EscapeCredentialAts(CDestinationUrl::Trim(text.toStdString()));
    const QUrl url(QString::fromStdString(prepared), QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    parts.strServer = url.host(QUrl::FullyDecoded);
    parts.strUser = url.userName(QUrl::FullyDecoded);
    parts.strPassword = url.password(QUrl::FullyDecoded);
    // Pretty decoding leaves the escapes that do not stand for text (a "%E9" of a Latin-1 name,
    // "%25", "%2F") as they are, so the join gives them back unchanged.
    parts.strPath = url.path(QUrl::PrettyDecoded);
    parts.nPort = url.port(DefaultPort(url.scheme()));
    return true;
}

QString CUrlParts::Join(const URLPARTSSTRUCT& parts) {
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    // Already encoded: tolerant mode takes "%40" as the escape it is. An empty part is left out,
    // not joined as an empty one (":@").
    if (!parts.strUser.isEmpty())
        url.setUserName(Encoded(parts.strUser), QUrl::TolerantMode);
    if (!parts.strPassword.isEmpty())
        url.setPassword(Encoded(parts.strPassword), QUrl::TolerantMode);
    url.setHost(Encoded(parts.strServer), QUrl::TolerantMode);
    // QUrl drops a server it cannot take (a blank in it) instead of failing.
    if (url.host().isEmpty() != parts.strServer.isEmpty())
        return {};
    if (parts.nPort < 0 || parts.nPort > 65535)
        return {};
    url.setPort(parts.nPort == URLPARTSSTRUCT::kFtpPort ? -1 : parts.nPort);
    QString path = parts.strPath;
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    url.setPath(path, QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    const QString joined = url.toString(QUrl::FullyEncoded);
    return joined.size() > kMaxJoined ? QString() : joined;
}

bool CUrlParts::SplitsAndJoins(const QString& text) {
    URLPARTSSTRUCT parts;
    return Split(text, parts) && !Join(parts).isEmpty();
}
