#pragma once

// Reads the optional fields of one JSON object of a profile into typed values, checking type and
// range. The first problem is kept as a message naming the field ("sensors[2].depth must be...");
// later reads do nothing, so a section is read in one go and checked once with Ok().

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class CJsonFields {
public:
    // object may be null (an absent section: every field keeps its default); anything else that is
    // not an object is reported.
    CJsonFields(const nlohmann::json& object, std::string strPath, std::string& strError);

    bool Ok() const { return m_strError.empty(); }
    bool Has(const char* szKey) const;
    const nlohmann::json& Field(const char* szKey) const;
    std::string PathOf(const char* szKey) const { return m_strPath + "." + szKey; }

    void U8(const char* szKey, std::uint8_t& by, std::uint8_t byMax = 0xFF);
    void U16(const char* szKey, std::uint16_t& w, std::uint16_t wMax = 0xFFFF);
    void U32(const char* szKey, std::uint32_t& dw, std::uint32_t dwMax = 0xFFFFFFFFu);
    void Int(const char* szKey, int& n, int nMin, int nMax);
    void Int64(const char* szKey, long long& n);
    void Size(const char* szKey, std::size_t& n, std::size_t nMax);
    // A number, or null for NaN when bNullIsNan.
    void Float(const char* szKey, float& f, bool bNullIsNan = false);
    void Bool(const char* szKey, bool& b);
    void Text(const char* szKey, std::string& str);
    void Texts(const char* szKey, std::vector<std::string>& texts);

    void Fail(const std::string& strMessage);

    // A number or a text such as "0x1A2B" (whole text, C prefixes) within 0..nMax.
    static bool ReadUnsigned(const nlohmann::json& value, std::uint64_t nMax, std::uint64_t& nOut);
    // A float as JSON: the shortest decimal that reads back as the same float; null for NaN.
    static nlohmann::json FloatValue(float f);

private:
    bool Unsigned(const char* szKey, std::uint64_t nMax, std::uint64_t& n);

    const nlohmann::json& m_object;
    std::string m_strPath;
    std::string& m_strError;
};
