#include "model/ConfigFields.h"

#include "model/CPasswordCodec.h"
#include "util/CNumberText.h"

#include <cmath>

bool FieldValuesEqual(const CONFIGFIELDVALUESTRUCT& a, const CONFIGFIELDVALUESTRUCT& b) {
    if (a.eKind != b.eKind)
        return false;
    switch (a.eKind) {
    case CONFIGFIELDVALUESTRUCT::KIND_INTEGER:
        return a.llInteger == b.llInteger;
    case CONFIGFIELDVALUESTRUCT::KIND_DECIMAL:
        return a.fDecimal == b.fDecimal || (std::isnan(a.fDecimal) && std::isnan(b.fDecimal));
    case CONFIGFIELDVALUESTRUCT::KIND_TEXT:
        return a.strText == b.strText;
    }
    return false;
}

std::string FieldFileText(EFieldFile eFile, int nDecimals, const CONFIGFIELDVALUESTRUCT& value) {
    switch (eFile) {
    case FILE_INT:
        return CNumberText::FormatInt(value.llInteger);
    case FILE_FLAG:
        return CNumberText::FormatInt(value.llInteger != 0 ? 1 : 0);
    case FILE_FIXED:
        // "%f" and "%.Nf" in the "C" locale, whatever locale the process runs in.
        return CNumberText::FormatFixed(value.fDecimal, nDecimals);
    case FILE_TEXT:
        return value.strText;
    case FILE_URL:
        return value.strText.empty() ? std::string(CONFIG_EMPTY_URL) : value.strText;
    case FILE_PASSWORD:
        return CPasswordCodec::Encode(value.strText);
    case FILE_NONE:
        break;
    }
    return {};
}

bool FieldCountsFor(EFieldWhen eWhen, std::uint8_t bySensorType) {
    switch (eWhen) {
    case WHEN_SENSOR_COUNTS:
        return SensorKindHasCounts(bySensorType);
    case WHEN_SENSOR_TOTAL:
        return SensorKindAllowsTotal(bySensorType);
    case WHEN_ALWAYS:
    case WHEN_SENSOR_D:
        break;
    }
    return true;
}

bool ConfigHoldsSection(const CONFIGFILESTRUCT& config, ESection eSection) {
    switch (eSection) {
    case SECTION_SENSORS:
        return !config.aSensors.empty();
    case SECTION_ANALOG_OUTPUTS:
        return !config.aOutputs.empty();
    case SECTION_MODBUS:
        return config.modbus.has_value();
    case SECTION_INTERNET:
        return config.internet.has_value();
    case SECTION_NETWORK:
        return config.network.has_value();
    case SECTION_SUPPLY:
        return config.supply.has_value();
    case SECTION_CLOCK:
        return config.clockInterval.has_value();
    case SECTION_KAVRI:
        return config.kavri.has_value();
    case SECTION_PROBE:
        return config.probe.has_value();
    }
    return false;
}

void CopyConfigSection(ESection eSection, const CONFIGFILESTRUCT& from, CONFIGFILESTRUCT& to) {
    switch (eSection) {
    case SECTION_SENSORS:
    case SECTION_PROBE:
        return;
    case SECTION_ANALOG_OUTPUTS:
        to.aOutputs = from.aOutputs;
        return;
    case SECTION_MODBUS:
        to.modbus = from.modbus;
        return;
    case SECTION_INTERNET:
        to.internet = from.internet;
        return;
    case SECTION_NETWORK:
        to.network = from.network;
        return;
    case SECTION_SUPPLY:
        to.supply = from.supply;
        to.powerLog = from.powerLog;
        return;
    case SECTION_CLOCK:
        to.clockInterval = from.clockInterval;
        return;
    case SECTION_KAVRI:
        to.kavri = from.kavri;
        return;
    }
}

const char* ConfigSectionPage(ESection eSection) {
    switch (eSection) {
    case SECTION_SENSORS:
        return "Configuration";
    case SECTION_ANALOG_OUTPUTS:
        return "Analog Outputs";
    case SECTION_MODBUS:
        return "Modbus";
    case SECTION_INTERNET:
        return "Logger";
    case SECTION_NETWORK:
        return "Network";
    case SECTION_SUPPLY:
        return "Power";
    case SECTION_CLOCK:
        return "Clock";
    case SECTION_KAVRI:
        return "Inputs";
    case SECTION_PROBE:
        return "Probe";
    }
    return "";
}
