/*
 * Reads the power and input live values through the session's runner and reports them to the
 * listener only if the run flag still holds and abort is unset. Each group's value comes from a
 * measurement request followed by a data request for the same group. Any refused operation
 * abandons the whole refresh unreported.
 */
#include "controller/CLiveValuesWorker.h"

#include "controller/CProbeSession.h"
#include "link/CZelp2Decode.h"
#include "link/EZelp2Operation.h"

#include <memory>

namespace {
constexpr std::uint8_t GROUP_PULSE = 0;
constexpr std::uint8_t GROUP_TEMPERATURE = 1;
constexpr std::uint8_t GROUP_SUPPLY = 2;
} // namespace

bool CLiveValuesWorker::MayGoOn() const {
    const CControllerFlags& flags = m_session.Flags();
    return flags.m_bRun.load() && !flags.m_bAbort.load();
}

// The data request runs only after the measurement request was taken, and Response() then holds
// the data answer.
bool CLiveValuesWorker::MeasureGroup(std::uint8_t byGroup) {
    COperationRunner& runner = m_session.Runner();
    return runner.RunWithStatus(Zelp2OperationNumber(EZelp2Operation::RequestExtSensorMeasurement),
                                byGroup) &&
           runner.RunWithStatus(Zelp2OperationNumber(EZelp2Operation::GetExtSensorData), byGroup);
}

void CLiveValuesWorker::RefreshPower(bool bBatterySolar) {
    COperationRunner& runner = m_session.Runner();
    POWERLIVESTRUCT values;
    if (!runner.RunWithStatus(Zelp2OperationNumber(EZelp2Operation::GetVoltageSettings), 0))
        return;
    // A supply voltage that does not decode leaves the default in the reported values; the refresh
    // still goes on.
    if (const auto voltage = CZelp2Decode::VoltageSetting(runner.Response()))
        values.fSupplyVoltage = voltage->fValue;
    if (bBatterySolar) {
        if (!MeasureGroup(GROUP_SUPPLY))
            return;
        if (const auto supply = CZelp2Decode::SupplyData(runner.Response())) {
            values.fBatteryVoltage = supply->fBattery;
            values.fSolarVoltage = supply->fSolarVoltage;
            values.fSolarCharge = supply->fSolarCharge;
        }
    }
    if (MayGoOn())
        m_session.Listener().OnPowerValues(values);
}

void CLiveValuesWorker::RefreshInputs() {
    COperationRunner& runner = m_session.Runner();
    INPUTLIVESTRUCT values;
    if (!MeasureGroup(GROUP_PULSE))
        return;
    // The pulses are decoded straight after their exchange, before the temperature exchange runs.
    DecodePulses(runner.Response(), values);
    if (!MeasureGroup(GROUP_TEMPERATURE))
        return;
    DecodeTemperatures(runner.Response(), values);
    if (MayGoOn())
        m_session.Listener().OnInputValues(values);
}

void CLiveValuesWorker::DecodePulses(const std::vector<std::uint8_t>& abyAnswer, INPUTLIVESTRUCT& values) {
    const auto pulses = CZelp2Decode::PulseData(abyAnswer);
    // The validity flag is written on both paths, so a failed decode marks the counts invalid even
    // in a reused struct.
    values.bCountsValid = pulses.has_value();
    if (!pulses)
        return;
    values.adwCount = pulses->adwCount;
    values.abyStatus = pulses->abyStatus;
}

void CLiveValuesWorker::DecodeTemperatures(const std::vector<std::uint8_t>& abyAnswer,
                                           INPUTLIVESTRUCT& values) {
    const auto temperatures = CZelp2Decode::TemperatureData(abyAnswer);
    values.bTemperaturesValid = temperatures.has_value();
    if (!temperatures)
        return;
    values.afTemperature = {temperatures->fT1, temperatures->fT2};
}
