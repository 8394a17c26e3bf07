/*
 * Reads the SDI-12 part of a probe profile into SDI12SIMSTATESTRUCT and writes the state back into
 * a profile document. Load resets the state, checks the identity texts, reads the scalars of the
 * "sdi12" section through CJsonFields, then the levels, measurement groups and text replies
 * through the helpers in the anonymous namespace. The first failure stops Load and leaves strError
 * naming the JSON path at fault. Save starts from the original document, so its other fields
 * survive, overwrites the two serial fields under "identity" and replaces the whole "sdi12"
 * section with every field of the state.
 */
#include "CSdi12StateJson.h"

#include "CJsonFields.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using nlohmann::json;

// FieldOf returns a reference to this for a non-object or a missing key, so callers test is_null
// without copying; a key set to JSON null reads the same as a missing one.
const json NULL_JSON;

const json& FieldOf(const json& object, const char* szKey) {
    if (!object.is_object()) {
        return NULL_JSON;
    }
    const auto it = object.find(szKey);
    return it == object.end() ? NULL_JSON : *it;
}

// Plain ASCII ranges, so the result does not depend on the locale.
bool IsAddressChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A value the probe can print and the utility can write back: finite and within the coefficient
// format's width.
bool ReadValue(const json& value, float& f) {
    // Integers and floating-point numbers both pass; booleans, strings and null fail.
    if (!value.is_number()) {
        return false;
    }
    const double d = value.get<double>();
    // NaN and infinities fail, and the limit is exclusive: a magnitude equal to VALUE_LIMIT is
    // refused.
    if (!std::isfinite(d) || std::fabs(d) >= SDI12SIMSTATESTRUCT::VALUE_LIMIT) {
        return false;
    }
    // Narrowing to float may round, for example 16777217 becomes 16777216.
    f = static_cast<float>(d);
    return true;
}

bool ReadValues(const json& value, const std::string& strPath, std::size_t nMax, std::vector<float>& out,
                std::string& strError) {
    // An empty list passes and leaves out empty.
    if (!value.is_array() || value.size() > nMax) {
        strError = strPath + " must be a list of up to " + std::to_string(nMax) + " numbers";
        return false;
    }
    std::vector<float> values;
    for (std::size_t i = 0; i < value.size(); ++i) {
        float f = 0.0f;
        if (!ReadValue(value[i], f)) {
            strError = strPath + "[" + std::to_string(i) + "] must be a number below 1e8 in size";
            return false;
        }
        values.push_back(f);
    }
    // out is replaced only when every element was valid; on failure it keeps its old contents.
    out = std::move(values);
    return true;
}

// [moisture] or [moisture, salinity]; nWanted 0 takes either, otherwise exactly that many.
bool ReadCounts(const json& value, const std::string& strPath, std::size_t nWanted,
                std::array<std::uint16_t, 2>& out, std::size_t& nRead, std::string& strError) {
    // With nWanted 0 the air list decides the count: air [500, 800] makes nCounts 2 in LoadLevel,
    // so water [300] then fails for holding one count.
    const bool bSizeOk =
        value.is_array() && (nWanted == 0 ? value.size() == 1 || value.size() == 2 : value.size() == nWanted);
    if (!bSizeOk) {
        strError = strPath + (nWanted == 0 ? " must be a list of one or two counts"
                                           : " must be a list of " + std::to_string(nWanted) + " counts");
        return false;
    }
    // Zero-filled first, so a one-count list also sets the salinity slot to 0, replacing whatever
    // out held.
    std::array<std::uint16_t, 2> counts{};
    for (std::size_t i = 0; i < value.size(); ++i) {
        std::uint64_t n = 0;
        // 0xFFFF is the upper bound, so 65535 passes and 65536 fails.
        if (!CJsonFields::ReadUnsigned(value[i], 0xFFFF, n)) {
            strError = strPath + "[" + std::to_string(i) + "] must be a count from 0 to 65535";
            return false;
        }
        counts[i] = static_cast<std::uint16_t>(n);
    }
    out = counts;
    nRead = value.size();
    return true;
}

bool LoadLevel(const json& value, const std::string& strPath, SDI12SIMLEVELSTRUCT& level,
               std::string& strError) {
    if (!value.is_object()) {
        strError = strPath + " must be an object";
        return false;
    }
    // Without an "air" field nCounts stays 1: the level has no salinity and awAir keeps its
    // default.
    std::size_t nCounts = 1;
    if (const json& air = FieldOf(value, "air"); !air.is_null()) {
        if (!ReadCounts(air, strPath + ".air", 0, level.awAir, nCounts, strError)) {
            return false;
        }
    }
    level.bSalinity = nCounts == 2;
    std::size_t nRead = 0;
    if (const json& water = FieldOf(value, "water"); !water.is_null()) {
        if (!ReadCounts(water, strPath + ".water", nCounts, level.awWater, nRead, strError)) {
            return false;
        }
    }
    // Measuring finds the stored counts again unless the profile says otherwise.
    level.awInAir = level.awAir;
    // Copied after air and water are read, so a missing inAir or inWater measures as the stored
    // counts.
    level.awInWater = level.awWater;
    if (const json& inAir = FieldOf(value, "inAir"); !inAir.is_null()) {
        if (!ReadCounts(inAir, strPath + ".inAir", nCounts, level.awInAir, nRead, strError)) {
            return false;
        }
    }
    if (const json& inWater = FieldOf(value, "inWater"); !inWater.is_null()) {
        if (!ReadCounts(inWater, strPath + ".inWater", nCounts, level.awInWater, nRead, strError)) {
            return false;
        }
    }
    if (const json& equation = FieldOf(value, "equation"); !equation.is_null()) {
        if (!ReadValues(equation, strPath + ".equation", 6, level.equation, strError)) {
            return false;
        }
        const std::size_t n = level.equation.size();
        // Three, five or six numbers only; a missing equation field leaves level.equation as
        // default-constructed.
        if (n != 3 && n != 5 && n != 6) {
            strError =
                strPath + ".equation must hold 3, 5 or 6 numbers (A, B, C, moisture D, salinity D, depth)";
            return false;
        }
    }
    const json& temperature = FieldOf(value, "temperature");
    // The key's presence alone turns temperature on, so "temperature": [] is refused below rather
    // than ignored.
    level.bTemperature = !temperature.is_null();
    if (level.bTemperature) {
        std::vector<float> coefficients;
        if (!ReadValues(temperature, strPath + ".temperature", 2, coefficients, strError)) {
            return false;
        }
        if (coefficients.size() != 2) {
            strError = strPath + ".temperature must hold two numbers";
            return false;
        }
        level.afTemperature = {coefficients[0], coefficients[1]};
    }
    return true;
}

bool IsMeasurementKey(const std::string& str) {
    // Accepts exactly "C" and "C0" to "C9"; "c1" or "C10" fail.
    return str == "C" || (str.size() == 2 && str[0] == 'C' && str[1] >= '0' && str[1] <= '9');
}

bool LoadMeasurements(const json& value, SDI12SIMSTATESTRUCT& state, std::string& strError) {
    state.measurements.clear();
    if (value.is_null()) {
        return true;
    }
    if (!value.is_object()) {
        strError = "sdi12.measurements must be an object";
        return false;
    }
    for (const auto& [strKey, group] : value.items()) {
        const std::string strPath = "sdi12.measurements." + strKey;
        if (!IsMeasurementKey(strKey)) {
            strError = strPath + ": a group is named \"C\" or \"C0\" to \"C9\"";
            return false;
        }
        CJsonFields fields(group, strPath, strError);
        SDI12SIMMEASUREMENTSTRUCT measurement;
        fields.Int("seconds", measurement.nSeconds, 0, 999);
        if (!fields.Ok()) {
            return false;
        }
        if (!group.is_object()) {
            strError = strPath + " must be an object";
            return false;
        }
        if (const json& values = FieldOf(group, "values"); !values.is_null()) {
            if (!ReadValues(values, strPath + ".values", SDI12SIMSTATESTRUCT::MAX_VALUES, measurement.values,
                            strError)) {
                return false;
            }
        }
        state.measurements[strKey] = std::move(measurement);
    }
    return true;
}

bool LoadTextReplies(const json& value, SDI12SIMSTATESTRUCT& state, std::string& strError) {
    state.textReplies.clear();
    if (value.is_null()) {
        return true;
    }
    if (!value.is_array()) {
        strError = "sdi12.textReplies must be a list";
        return false;
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string strPath = "sdi12.textReplies[" + std::to_string(i) + "]";
        CJsonFields fields(value[i], strPath, strError);
        SDI12SIMTEXTREPLYSTRUCT reply;
        fields.Text("command", reply.strCommand);
        fields.Text("reply", reply.strReply);
        if (!fields.Ok()) {
            return false;
        }
        // A command ends at its one "!"; the address in front of it is the probe's own.
        const std::string strBody = reply.strCommand.empty()
                                        ? std::string()
                                        : reply.strCommand.substr(0, reply.strCommand.size() - 1);
        // "M!" passes, "!" fails on size, and "M!!" fails because IsLineText refuses the "!" left
        // in its body, so a stored command holds exactly one "!", at the end.
        if (reply.strCommand.size() < 2 || reply.strCommand.back() != '!' ||
            !CSdi12StateJson::IsLineText(strBody)) {
            strError = strPath + ".command must be the text after the address, ending in its only \"!\"";
            return false;
        }
        if (!CSdi12StateJson::IsLineText(reply.strReply) ||
            reply.strReply.size() > SDI12SIMSTATESTRUCT::TEXT_MAX) {
            strError = strPath + ".reply must be printable text without \"!\" (at most 100 characters)";
            return false;
        }
        state.textReplies.push_back(std::move(reply));
    }
    return true;
}

std::string GroupIdText(std::uint64_t qwGroupId) {
    char sz[24];
    // Zero-padded to 12 upper-case hex digits: a group ID 0xABC is written "000000000ABC", the
    // form Load reads back.
    std::snprintf(sz, sizeof(sz), "%012" PRIX64, qwGroupId);
    return sz;
}

json CountsValue(const std::array<std::uint16_t, 2>& counts, bool bSalinity) {
    // Without salinity only the first count is written, matching the one-count lists Load accepts
    // for such a level.
    return bSalinity ? json::array({counts[0], counts[1]}) : json::array({counts[0]});
}

json ValuesValue(const std::vector<float>& values) {
    json list = json::array();
    for (const float f : values) {
        list.push_back(CJsonFields::FloatValue(f));
    }
    return list;
}

} // namespace

bool CSdi12StateJson::IsLineText(const std::string& str) {
    for (const char c : str) {
        // Printable ASCII except "!": bytes from 0x80 fail either as negative values where char is
        // signed or as above 0x7E where it is not.
        if (c < 0x20 || c > 0x7E || c == '!') {
            return false;
        }
    }
    return true;
}

bool CSdi12StateJson::Load(const nlohmann::json& document, const std::string& strTypeText,
                           const SIMIDENTITYSTRUCT& identity, SDI12SIMSTATESTRUCT& state,
                           std::string& strError) {
    strError.clear();
    // The reset comes first, so a failed Load leaves a partly filled default state rather than the
    // caller's previous one.
    state = SDI12SIMSTATESTRUCT{};
    // An empty type text passes; only its length and characters are checked.
    if (strTypeText.size() > SDI12SIMSTATESTRUCT::TYPE_LENGTH || !IsLineText(strTypeText)) {
        strError =
            "identity.typeText of an SDI-12 probe is vendor and model: at most 14 printable characters";
        return false;
    }
    if (identity.strSerial.size() > SDI12SIMSTATESTRUCT::SERIAL_MAX || !IsLineText(identity.strSerial) ||
        identity.strSwapSerial.size() > SDI12SIMSTATESTRUCT::SERIAL_MAX ||
        !IsLineText(identity.strSwapSerial)) {
        strError = "identity.serialNumber and swapSerialNumber of an SDI-12 probe are at most 13 printable "
                   "characters without \"!\"";
        return false;
    }
    state.strType = strTypeText;
    state.strSerial = identity.strSerial;
    state.cSerialKind = static_cast<char>(identity.bySerialKind);
    state.strSwapSerial = identity.strSwapSerial;

    const json& section = FieldOf(document, "sdi12");
    CJsonFields fields(section, "sdi12", strError);
    // Seeded with the reset state's address before the "address" field is read into it.
    std::string strAddress(1, state.cAddress);
    fields.Text("address", strAddress);
    fields.Text("version", state.strVersion);
    fields.Text("qaString", state.strQAString);
    fields.Int("measureSeconds", state.nMeasureSeconds, 1, 999);
    fields.Int("groupIdSeconds", state.nGroupIdSeconds, 0, 999);
    fields.Int("groupIdStoreMs", state.nGroupIdStoreMs, 0, 999000);
    std::string strGroupId;
    // Text reads groupId only when earlier fields are fine and the field is not null, so null and
    // a missing key both mean no group ID.
    if (fields.Ok() && !fields.Field("groupId").is_null()) {
        fields.Text("groupId", strGroupId);
    }
    if (!fields.Ok()) {
        return false;
    }
    if (strAddress.size() != 1 || !IsAddressChar(strAddress[0])) {
        strError = "sdi12.address must be one digit or letter";
        return false;
    }
    state.cAddress = strAddress[0];
    if (state.strVersion.size() != 3 || !IsLineText(state.strVersion)) {
        strError = "sdi12.version must be three printable characters";
        return false;
    }
    if (state.strQAString.size() > SDI12SIMSTATESTRUCT::TEXT_MAX || !IsLineText(state.strQAString)) {
        strError = "sdi12.qaString must be printable text without \"!\" (at most 100 characters)";
        return false;
    }
    // An empty groupId string counts the same as null and leaves state.groupId unset.
    if (!strGroupId.empty()) {
        // At most 12 hex digits is 48 bits, so strtoull cannot overflow; "1F" gives 31, and
        // lower-case digits are accepted.
        if (strGroupId.size() > 12 ||
            strGroupId.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
            strError = "sdi12.groupId must be up to 12 hexadecimal digits or null";
            return false;
        }
        state.groupId = std::strtoull(strGroupId.c_str(), nullptr, 16);
    }

    const json& levels = FieldOf(section, "levels");
    if (!levels.is_null()) {
        if (!levels.is_array() || levels.size() > SDI12SIMSTATESTRUCT::MAX_LEVELS) {
            strError = "sdi12.levels must be a list of up to 99 levels";
            return false;
        }
        for (std::size_t i = 0; i < levels.size(); ++i) {
            SDI12SIMLEVELSTRUCT level;
            if (!LoadLevel(levels[i], "sdi12.levels[" + std::to_string(i) + "]", level, strError)) {
                return false;
            }
            state.levels.push_back(std::move(level));
        }
    }
    // Measurements are read before text replies, and each loader clears its container first, so
    // nothing of an earlier state is kept.
    return LoadMeasurements(FieldOf(section, "measurements"), state, strError) &&
           LoadTextReplies(FieldOf(section, "textReplies"), state, strError);
}

nlohmann::json CSdi12StateJson::Save(const SDI12SIMSTATESTRUCT& state, const nlohmann::json& original) {
    // A non-object original is replaced by an empty object, so the result is always a JSON object.
    json document = original.is_object() ? original : json::object();
    json& identity = document["identity"];
    if (!identity.is_object()) {
        identity = json::object();
    }
    identity["serialNumber"] = state.strSerial;
    // Only these two identity fields are written; any other identity fields keep what original
    // holds.
    identity["serialKind"] = std::string(1, state.cSerialKind);

    json levels = json::array();
    for (const SDI12SIMLEVELSTRUCT& level : state.levels) {
        // All four count lists are written with one or two entries following bSalinity, so loading
        // the result gives the same salinity flag back.
        json item = {{"air", CountsValue(level.awAir, level.bSalinity)},
                     {"water", CountsValue(level.awWater, level.bSalinity)},
                     {"inAir", CountsValue(level.awInAir, level.bSalinity)},
                     {"inWater", CountsValue(level.awInWater, level.bSalinity)},
                     {"equation", ValuesValue(level.equation)}};
        if (level.bTemperature) {
            item["temperature"] = ValuesValue({level.afTemperature[0], level.afTemperature[1]});
        }
        levels.push_back(std::move(item));
    }
    json measurements = json::object();
    for (const auto& [strKey, measurement] : state.measurements) {
        measurements[strKey] = {{"seconds", measurement.nSeconds},
                                {"values", ValuesValue(measurement.values)}};
    }
    json replies = json::array();
    for (const SDI12SIMTEXTREPLYSTRUCT& reply : state.textReplies) {
        replies.push_back({{"command", reply.strCommand}, {"reply", reply.strReply}});
    }
    // The "sdi12" section is replaced whole, so any key of the original section not listed here is
    // lost.
    document["sdi12"] = {{"address", std::string(1, state.cAddress)},
                         {"version", state.strVersion},
                         {"qaString", state.strQAString},
                         {"measureSeconds", state.nMeasureSeconds},
                         {"groupIdSeconds", state.nGroupIdSeconds},
                         {"groupIdStoreMs", state.nGroupIdStoreMs},
                         {"groupId", state.groupId ? json(GroupIdText(*state.groupId)) : json(nullptr)},
                         {"levels", std::move(levels)},
                         {"measurements", std::move(measurements)},
                         {"textReplies", std::move(replies)}};
    return document;
}
