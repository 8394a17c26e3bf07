#pragma once

// A node of a matcher tree that turns the lines a modem sent into a numbered state. A node owns its
// first child and its next sibling, so the root owns the whole tree. A node that succeeds may take
// the value of the child that succeeded, and keeps it.

#include <memory>
#include <string>
#include <vector>

using ModemLines = std::vector<std::string>;

class CMatcherBase {
public:
    explicit CMatcherBase(int nValue = 0) : m_nValue(nValue) {}
    virtual ~CMatcherBase();
    CMatcherBase(const CMatcherBase&) = delete;
    CMatcherBase& operator=(const CMatcherBase&) = delete;

    virtual bool Match(const ModemLines& lines);

    // Appends a child at the end of this node's child list; returns this node for chaining.
    CMatcherBase& Add(std::unique_ptr<CMatcherBase> pChild);

    int m_nValue;
    std::unique_ptr<CMatcherBase> m_pNext;
    std::unique_ptr<CMatcherBase> m_pChild;

protected:
    // Tries the children in list order; the first that matches gives this node its value.
    bool MatchChildren(const ModemLines& lines);
};

// The first child that matches decides.
class CMatcherTillResponses : public CMatcherBase {
public:
    using CMatcherBase::CMatcherBase;
    bool Match(const ModemLines& lines) override;
};

// Some line equals the text, whatever its letter case.
class CMatcherSearchLine : public CMatcherBase {
public:
    CMatcherSearchLine(int nValue, std::string strText)
        : CMatcherBase(nValue), m_strText(std::move(strText)) {}
    bool Match(const ModemLines& lines) override;
    std::string m_strText;
};

// Waits for the terminating line (the last one equal to the text, any letter case) and judges the
// lines before it with the children; true as soon as the terminator is there.
class CMatcherTillLine : public CMatcherBase {
public:
    CMatcherTillLine(int nValue, std::string strText) : CMatcherBase(nValue), m_strText(std::move(strText)) {}
    bool Match(const ModemLines& lines) override;
    std::string m_strText;
};

// True when some line begins with the prefix (exact case); the first child alone judges those lines.
class CMatcherStartWith : public CMatcherBase {
public:
    CMatcherStartWith(int nValue, std::string strText)
        : CMatcherBase(nValue), m_strText(std::move(strText)) {}
    bool Match(const ModemLines& lines) override;
    std::string m_strText;
};

// Hands the lines that begin with the prefix (exact case) to the children; always true.
class CMatcherFilter : public CMatcherBase {
public:
    CMatcherFilter(int nValue, std::string strText) : CMatcherBase(nValue), m_strText(std::move(strText)) {}
    bool Match(const ModemLines& lines) override;
    std::string m_strText;
};

// True when there are exactly that many lines; every child then sees them, whatever it answers.
class CMatcherCount : public CMatcherBase {
public:
    CMatcherCount(int nValue, int nCount) : CMatcherBase(nValue), m_nCount(nCount) {}
    bool Match(const ModemLines& lines) override;
    int m_nCount;
};

// Parses the first line with an ECMAScript expression and hands its capture groups (trimmed of
// blanks and then of double quotes) to the children as a list; always true.
class CMatcherRegex : public CMatcherBase {
public:
    CMatcherRegex(int nValue, std::string strText);
    bool Match(const ModemLines& lines) override;
    std::string m_strText;

private:
    struct CPattern;
    // Every APN read builds its matcher anew, and compiling the expression costs far more than
    // matching it, so compiled expressions are shared by their text.
    static std::shared_ptr<const CPattern> Compiled(const std::string& strText);
    std::shared_ptr<const CPattern> m_pPattern;
};

// Copies one line of the list into a string that the response owns.
class CMatcherCopy : public CMatcherBase {
public:
    CMatcherCopy(std::string* pTarget, int nIndex) : m_pTarget(pTarget), m_nIndex(nIndex) {}
    bool Match(const ModemLines& lines) override;
    std::string* m_pTarget;
    int m_nIndex;
};
