// libFuzzer target: text typed or stored as a destination URL through the URL dialog's split and
// join. A text that does not split leaves the parts alone; a URL the join builds splits again into
// the same parts (the path always begins with "/" once joined) and joins to the same text.
// QUrl leaves a percent-escaped Unicode noncharacter (U+FFFE, U+FDD0...) undecoded, so a part that
// holds one reads back as replacement characters; no one types those, so such parts are only
// required not to crash.

#include "FuzzSupport.h"
#include "pages/CUrlParts.h"

#include <QList>

namespace {

URLPARTSSTRUCT Untouched() {
    return {QStringLiteral("keep"), QStringLiteral("/me"), 99, QStringLiteral("u"), QStringLiteral("p")};
}

bool HasNonCharacter(const URLPARTSSTRUCT& parts) {
    for (const QString* pPart : {&parts.strServer, &parts.strPath, &parts.strUser, &parts.strPassword}) {
        for (const uint uc : pPart->toUcs4()) {
            if (QChar::isNonCharacter(uc))
                return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view text = fuzz::Text(pData, nSize);
    const QString url = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));

    URLPARTSSTRUCT parts = Untouched();
    if (!CUrlParts::Split(url, parts)) {
        fuzz::Require(parts == Untouched());
        fuzz::Require(!CUrlParts::SplitsAndJoins(url));
        return 0;
    }
    const QString joined = CUrlParts::Join(parts);
    fuzz::Require(CUrlParts::SplitsAndJoins(url) == !joined.isEmpty());
    if (joined.isEmpty())
        return 0;
    fuzz::Require(joined.size() <= CUrlParts::kMaxJoined && joined.startsWith(QLatin1String("ftp://")));
    if (HasNonCharacter(parts))
        return 0;

    URLPARTSSTRUCT expected = parts;
    if (!expected.strPath.isEmpty() && !expected.strPath.startsWith(QLatin1Char('/')))
        expected.strPath.prepend(QLatin1Char('/'));
    URLPARTSSTRUCT again;
    fuzz::Require(CUrlParts::Split(joined, again));
    fuzz::Require(again == expected);
    fuzz::Require(CUrlParts::Join(again) == joined);
    return 0;
}
