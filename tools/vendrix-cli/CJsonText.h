#pragma once

// The little JSON the tool prints: objects and lists built as text, strings escaped so that any
// byte a probe or a file holds stays valid JSON.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class CJsonText {
public:
    static std::string Quote(const std::string& strText) {
        std::string out = "\"";
        for (const char ch : strText) {
            const unsigned char by = static_cast<unsigned char>(ch);
            switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (by < 0x20 || by >= 0x7F) {
                    // Probe texts are not promised to be UTF-8; each byte outside ASCII is kept as
                    // the character of the same number.
                    char achEscape[8];
                    std::snprintf(achEscape, sizeof achEscape, "\\u%04x", static_cast<unsigned>(by));
                    out += achEscape;
                } else {
                    out += ch;
                }
            }
        }
        return out + "\"";
    }

    static std::string List(const std::vector<std::string>& astrRawItems) {
        std::string out = "[";
        for (std::size_t i = 0; i < astrRawItems.size(); ++i)
            out += (i == 0 ? "" : ", ") + astrRawItems[i];
        return out + "]";
    }

    static std::string TextList(const std::vector<std::string>& astrTexts) {
        std::vector<std::string> astrQuoted;
        for (const std::string& strText : astrTexts)
            astrQuoted.push_back(Quote(strText));
        return List(astrQuoted);
    }
};

// An object whose members keep the order they were added in.
class CJsonObject {
public:
    CJsonObject& Text(const std::string& strKey, const std::string& strValue) {
        return Raw(strKey, CJsonText::Quote(strValue));
    }
    CJsonObject& Number(const std::string& strKey, long long llValue) {
        return Raw(strKey, std::to_string(llValue));
    }
    // An empty text is a value that is not known or does not apply: null.
    CJsonObject& TextOrNull(const std::string& strKey, const std::string& strValue) {
        return strValue.empty() ? Null(strKey) : Text(strKey, strValue);
    }
    CJsonObject& Null(const std::string& strKey) { return Raw(strKey, "null"); }
    CJsonObject& Bool(const std::string& strKey, bool bValue) {
        return Raw(strKey, bValue ? "true" : "false");
    }
    CJsonObject& Raw(const std::string& strKey, std::string strJson) {
        m_members.emplace_back(strKey, std::move(strJson));
        return *this;
    }
    std::string Str() const {
        std::string out = "{";
        for (std::size_t i = 0; i < m_members.size(); ++i)
            out += (i == 0 ? "" : ", ") + CJsonText::Quote(m_members[i].first) + ": " + m_members[i].second;
        return out + "}";
    }

private:
    std::vector<std::pair<std::string, std::string>> m_members;
};
