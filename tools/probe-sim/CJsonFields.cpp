/*
 * Reads typed fields out of one JSON object and keeps only the first failure, in an error string
 * held by reference. The constructor checks the section itself. Each reader first checks Ok() and
 * Has(), so after any failure, or for an absent key, the target keeps its value. Fail never
 * overwrites an earlier message, so the first problem found by any reader writing to that string
 * is the one reported. The unsigned readers share ReadUnsigned, which also accepts booleans and
 * prefixed texts, while FloatValue goes the other way, turning a float into JSON.
 */
#include "CJsonFields.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Field returns this for a missing key or a non-object section, so callers always get a reference
// that outlives the call, and that reference is a null value.
const nlohmann::json NULL_JSON;

} // namespace

CJsonFields::CJsonFields(const nlohmann::json& object, std::string strPath, std::string& strError)
    : m_object(object), m_strPath(std::move(strPath)), m_strError(strError) {
    // A null section counts as absent and is accepted. The check on m_strError keeps an earlier
    // message from being replaced.
    if (!m_object.is_null() && !m_object.is_object() && m_strError.empty()) {
        m_strError = m_strPath + " must be an object";
    }
}

void CJsonFields::Fail(const std::string& strMessage) {
    if (m_strError.empty()) {
        m_strError = strMessage;
    }
}

bool CJsonFields::Has(const char* szKey) const {
    return m_object.is_object() && m_object.contains(szKey);
}

const nlohmann::json& CJsonFields::Field(const char* szKey) const {
    if (!m_object.is_object()) {
        return NULL_JSON;
    }
    const auto it = m_object.find(szKey);
    return it == m_object.end() ? NULL_JSON : *it;
}

bool CJsonFields::ReadUnsigned(const nlohmann::json& value, std::uint64_t nMax, std::uint64_t& nOut) {
    // Accepts unsigned JSON integers, signed ones that are not negative, booleans as 0 or 1, and
    // whole texts. Floating-point numbers fall to the final else and fail.
    if (value.is_number_unsigned()) {
        nOut = value.get<std::uint64_t>();
    } else if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n < 0) {
            return false;
        }
        nOut = static_cast<std::uint64_t>(n);
    } else if (value.is_boolean()) {
        nOut = value.get<bool>() ? 1 : 0;
    } else if (value.is_string()) {
        const auto& str = value.get_ref<const std::string&>();
        // strtoull would skip leading whitespace and accept a sign (turning "-1" into the largest
        // value), so texts that start that way are refused here.
        if (str.empty() || str[0] == '-' || str[0] == '+' || str[0] == ' ') {
            return false;
        }
        char* pEnd = nullptr;
        errno = 0;
        // Base 0 takes the C prefixes: "0x1A2B" reads as hex, "017" as octal 15, and other digits
        // as decimal. errno catches overflow, and pEnd must reach the end of the text, so "12ab"
        // is refused.
        const unsigned long long n = std::strtoull(str.c_str(), &pEnd, 0);
        if (errno != 0 || pEnd != str.c_str() + str.size()) {
            return false;
        }
        nOut = n;
    } else {
        return false;
    }
    // The range check comes last so every kind of input is limited alike: with nMax 255, both 256
    // and "0x100" fail.
    return nOut <= nMax;
}

bool CJsonFields::Unsigned(const char* szKey, std::uint64_t nMax, std::uint64_t& n) {
    if (!Ok() || !Has(szKey)) {
        return false;
    }
    // Only a present key with a wrong value records a message. An absent key just returns false
    // and leaves n untouched.
    if (!ReadUnsigned(Field(szKey), nMax, n)) {
        Fail(PathOf(szKey) + " must be a whole number from 0 to " + std::to_string(nMax));
        return false;
    }
    return true;
}

void CJsonFields::U8(const char* szKey, std::uint8_t& by, std::uint8_t byMax) {
    std::uint64_t n = 0;
    // The narrowing cast below is exact because Unsigned has already limited n to byMax.
    if (Unsigned(szKey, byMax, n)) {
        by = static_cast<std::uint8_t>(n);
    }
}

void CJsonFields::U16(const char* szKey, std::uint16_t& w, std::uint16_t wMax) {
    std::uint64_t n = 0;
    if (Unsigned(szKey, wMax, n)) {
        w = static_cast<std::uint16_t>(n);
    }
}

void CJsonFields::U32(const char* szKey, std::uint32_t& dw, std::uint32_t dwMax) {
    std::uint64_t n = 0;
    if (Unsigned(szKey, dwMax, n)) {
        dw = static_cast<std::uint32_t>(n);
    }
}

void CJsonFields::Size(const char* szKey, std::size_t& nOut, std::size_t nMax) {
    std::uint64_t n = 0;
    if (Unsigned(szKey, nMax, n)) {
        nOut = static_cast<std::size_t>(n);
    }
}

void CJsonFields::Int(const char* szKey, int& nOut, int nMin, int nMax) {
    if (!Ok() || !Has(szKey)) {
        return;
    }
    const auto& value = Field(szKey);
    // Only JSON integers pass, so 3.0 and "3" are refused here, unlike the unsigned readers, which
    // take texts.
    if (!value.is_number_integer() || value.get<std::int64_t>() < nMin || value.get<std::int64_t>() > nMax) {
        Fail(PathOf(szKey) + " must be a whole number from " + std::to_string(nMin) + " to " +
             std::to_string(nMax));
        return;
    }
    nOut = static_cast<int>(value.get<std::int64_t>());
}

void CJsonFields::Int64(const char* szKey, long long& nOut) {
    if (!Ok() || !Has(szKey)) {
        return;
    }
    const auto& value = Field(szKey);
    if (!value.is_number_integer()) {
        Fail(PathOf(szKey) + " must be a whole number");
        return;
    }
    nOut = value.get<std::int64_t>();
}

void CJsonFields::Float(const char* szKey, float& f, bool bNullIsNan) {
    if (!Ok() || !Has(szKey)) {
        return;
    }
    const auto& value = Field(szKey);
    // null maps to NaN only when the caller allows it. Otherwise it falls through to the number
    // check below and fails.
    if (value.is_null() && bNullIsNan) {
        f = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    if (!value.is_number()) {
        Fail(PathOf(szKey) + (bNullIsNan ? " must be a number or null" : " must be a number"));
        return;
    }
    const double d = value.get<double>();
    // Values beyond the largest float, such as 1e39, are refused rather than becoming float
    // infinity.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
        Fail(PathOf(szKey) + " is out of the range of a float");
        return;
    }
    f = static_cast<float>(d);
}

void CJsonFields::Bool(const char* szKey, bool& b) {
    if (!Ok() || !Has(szKey)) {
        return;
    }
    const auto& value = Field(szKey);
    if (!value.is_boolean()) {
        Fail(PathOf(szKey) + " must be true or false");
        return;
    }
    b = value.get<bool>();
}

void CJsonFields::Text(const char* szKey, std::string& str) {
    if (!Ok() || !Has(szKey)) {
        return;
    }
    const auto& value = Field(szKey);
    if (!value.is_string()) {
        Fail(PathOf(szKey) + " must be a text");
        return;
    }
    str = value.get<std::string>();
}

void CJsonFields::Texts(const char* szKey, std::vector<std::string>& texts) {
    if (!Ok() || !Has(szKey)) {
        return;
    }
    const auto& value = Field(szKey);
    std::vector<std::string> result;
    if (value.is_array()) {
        // The loop stops at the first item that is not a text, and the size comparison below
        // detects that. texts is replaced only when every item is a text, so a JSON [] gives an
        // empty list.
        for (const auto& item : value) {
            if (!item.is_string()) {
                break;
            }
            result.push_back(item.get<std::string>());
        }
    }
    if (!value.is_array() || result.size() != value.size()) {
        Fail(PathOf(szKey) + " must be a list of texts");
        return;
    }
    texts = std::move(result);
}

nlohmann::json CJsonFields::FloatValue(float f) {
    // NaN and both infinities become null.
    if (!std::isfinite(f)) {
        return nullptr;
    }
    // Through the float's shortest text, so 0.1957f is saved as 0.1957, not 0.19570000469684601.
    char sz[64] = {};
    // One char is held back for the terminator. strtod then parses the shortest text back, so the
    // stored double prints as that same short decimal.
    const auto result = std::to_chars(sz, sz + sizeof(sz) - 1, f);
    *result.ptr = '\0';
    return std::strtod(sz, nullptr);
}
