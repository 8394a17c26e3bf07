/*
 * A tree of matchers inspects the lines of a modem reply. Each node keeps a value and its children
 * as a singly linked list of first child and next siblings. A node's Match decides whether it
 * applies, usually after narrowing the lines and handing them to its children, and MatchChildren
 * copies the value of the first child that matches into the parent. Regular expressions are
 * compiled once per text in a small shared cache, and CMatcherCopy writes a chosen line into a
 * string.
 */
#include "telemetry/CMatcherBase.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <regex>

namespace {

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

ModemLines StartingWith(const ModemLines& lines, const std::string& strPrefix) {
    ModemLines collected;
    for (const std::string& strLine : lines) {
        // A find result of 0 means a prefix; an empty prefix keeps every line.
        if (strLine.find(strPrefix) == 0) {
            collected.push_back(strLine);
        }
    }
    return collected;
}

std::string Trimmed(const std::string& str, const char* szCharacters) {
    const std::size_t nFirst = str.find_first_not_of(szCharacters);
    if (nFirst == std::string::npos) {
        return {};
    }
    // A string made only of the given characters yields an empty result.
    return str.substr(nFirst, str.find_last_not_of(szCharacters) - nFirst + 1);
}

} // namespace

CMatcherBase::~CMatcherBase() {
    // Release a long sibling chain iteratively, so that destroying a tree never recurses per sibling.
    std::unique_ptr<CMatcherBase> pNext = std::move(m_pNext);
    while (pNext) {
        pNext = std::move(pNext->m_pNext);
    }
}

bool CMatcherBase::Match(const ModemLines&) {
    return false;
}

CMatcherBase& CMatcherBase::Add(std::unique_ptr<CMatcherBase> pChild) {
    // Walks to the end of the child list, so children are tried in the order added; returning
    // *this lets calls chain.
    std::unique_ptr<CMatcherBase>* pSlot = &m_pChild;
    while (*pSlot) {
        pSlot = &(*pSlot)->m_pNext;
    }
    *pSlot = std::move(pChild);
    return *this;
}

bool CMatcherBase::MatchChildren(const ModemLines& lines) {
    for (CMatcherBase* pChild = m_pChild.get(); pChild != nullptr; pChild = pChild->m_pNext.get()) {
        // The first matching child wins and later ones are not tried; when none matches, m_nValue
        // keeps its previous value.
        if (pChild->Match(lines)) {
            m_nValue = pChild->m_nValue;
            return true;
        }
    }
    return false;
}

bool CMatcherTillResponses::Match(const ModemLines& lines) {
    return MatchChildren(lines);
}

bool CMatcherSearchLine::Match(const ModemLines& lines) {
    // Whole lines are compared with case ignored, unlike the case-sensitive prefix test of
    // CMatcherStartWith.
    return std::any_of(lines.begin(), lines.end(),
                       [this](const std::string& strLine) { return EqualNoCase(strLine, m_strText); });
}

bool CMatcherTillLine::Match(const ModemLines& lines) {
    // The last equal line is used and excluded; e.g. for "+CSQ: 20,99", "OK", "OK" the children
    // see "+CSQ: 20,99" and the first "OK". The result is true whether or not a child matched.
    const auto itEnd = std::find_if(lines.rbegin(), lines.rend(), [this](const std::string& strLine) {
        return EqualNoCase(strLine, m_strText);
    });
    if (itEnd == lines.rend()) {
        return false;
    }
    MatchChildren(ModemLines(lines.begin(), itEnd.base() - 1));
    return true;
}

bool CMatcherStartWith::Match(const ModemLines& lines) {
    const ModemLines collected = StartingWith(lines, m_strText);
    if (collected.empty()) {
        return false;
    }
    // Only the first child is asked, not its siblings, and the matcher succeeds even when that
    // child fails.
    if (m_pChild && m_pChild->Match(collected)) {
        m_nValue = m_pChild->m_nValue;
    }
    return true;
}

bool CMatcherFilter::Match(const ModemLines& lines) {
    // Always succeeds, even when no line has the prefix and the children see no lines.
    MatchChildren(StartingWith(lines, m_strText));
    return true;
}

bool CMatcherCount::Match(const ModemLines& lines) {
    if (m_nCount < 0 || lines.size() != static_cast<std::size_t>(m_nCount)) {
        return false;
    }
    // Every child runs, without stopping at a match, so side effects such as a copy happen for
    // all; their values are not taken over.
    for (CMatcherBase* pChild = m_pChild.get(); pChild != nullptr; pChild = pChild->m_pNext.get()) {
        pChild->Match(lines);
    }
    return true;
}

struct CMatcherRegex::CPattern {
    std::regex regex;
};

std::shared_ptr<const CMatcherRegex::CPattern> CMatcherRegex::Compiled(const std::string& strText) {
    // Only the program's own patterns come here; the bound keeps a caller with changing texts from
    // growing the cache without end.
    constexpr std::size_t PATTERNS_KEPT = 16;
    static std::mutex mutex;
    // Matchers already built keep their pattern through the shared_ptr when the map is cleared.
    static std::map<std::string, std::shared_ptr<const CPattern>, std::less<>> patterns;
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = patterns.find(strText); it != patterns.end()) {
        return it->second;
    }
    // A bad expression throws here, before anything is kept.
    auto pPattern = std::make_shared<const CPattern>(CPattern{std::regex(strText, std::regex::ECMAScript)});
    if (patterns.size() >= PATTERNS_KEPT) {
        patterns.clear();
    }
    patterns.emplace(strText, pPattern);
    return pPattern;
}

CMatcherRegex::CMatcherRegex(int nValue, std::string strText)
    : CMatcherBase(nValue), m_strText(std::move(strText)), m_pPattern(Compiled(m_strText)) {}

bool CMatcherRegex::Match(const ModemLines& lines) {
    ModemLines groups;
    std::smatch match;
    // Only the first line is searched; groups from 1 on are trimmed of white space and then of
    // quotes, an unmatched one as empty; e.g. \+CSQ: (\d+),(\d+) on "+CSQ: 20,99" gives "20" and
    // "99".
    if (!lines.empty() && std::regex_search(lines.front(), match, m_pPattern->regex)) {
        for (std::size_t i = 1; i < match.size(); ++i) {
            groups.push_back(
                Trimmed(Trimmed(match[i].matched ? match[i].str() : std::string(), " \t\r\n\f\v"), "\""));
        }
    }
    // Children run even on an empty list, and the matcher itself always succeeds.
    MatchChildren(groups);
    return true;
}

bool CMatcherCopy::Match(const ModemLines& lines) {
    // The target is written at match time, so the string it points to must still exist then.
    if (m_nIndex < 0 || static_cast<std::size_t>(m_nIndex) >= lines.size() || m_pTarget == nullptr) {
        return false;
    }
    *m_pTarget = lines[static_cast<std::size_t>(m_nIndex)];
    return true;
}
