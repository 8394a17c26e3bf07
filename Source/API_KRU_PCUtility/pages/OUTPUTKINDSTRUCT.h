#pragma once

// What the probe's output kind means for the analog outputs page: its name, the unit caption of
// the output columns, the range a level must lie in and how levels are printed.

#include <QString>
#include <cstdint>

#include "framework/CPrintfText.h"
#include "model/PROBECLASSSTRUCT.h"

struct OUTPUTKINDSTRUCT {
    std::uint32_t dwOutputType = OUTPUT_TYPE_NONE;
    QString strName;            // "Voltage", "Current", "Freq"
    QString strUnitCaption;     // "Volts", "mA", "Hertz"; empty for the second voltage kind
    QString strUnit;            // the unit in messages and in the detail pop-up
    bool bWholeNumbers = false; // code text "I": levels print without decimals
    double dMinimum = 0.0;
    double dMaximum = 5.0;

    // The kind of a classified probe.
    static OUTPUTKINDSTRUCT FromClass(const PROBECLASSSTRUCT& probeClass) {
        OUTPUTKINDSTRUCT kind;
        kind.dwOutputType = probeClass.dwOutputType;
        switch (probeClass.dwOutputType) {
        case OUTPUT_TYPE_CURRENT:
            kind.strName = QStringLiteral("Current");
            kind.strUnitCaption = kind.strUnit = QStringLiteral("mA");
            break;
        case OUTPUT_TYPE_FREQUENCY:
            kind.strName = QStringLiteral("Freq");
            kind.strUnitCaption = kind.strUnit = QStringLiteral("Hertz");
            break;
        case OUTPUT_TYPE_VOLTAGE_2:
            kind.strName = QStringLiteral("Voltage");
            kind.strUnit = QStringLiteral("Volts");
            break;
        default:
            kind.strName = QStringLiteral("Voltage");
            kind.strUnitCaption = kind.strUnit = QStringLiteral("Volts");
            break;
        }
        kind.bWholeNumbers = probeClass.outputRange.chFormat == 'I';
        kind.dMinimum = probeClass.outputRange.dLow;
        kind.dMaximum = probeClass.outputRange.dHigh;
        return kind;
    }

    // An output level as the page shows it: "%4.0f" for whole-number kinds, "%4.2f" otherwise,
    // without the padding.
    QString Level(double dValue) const {
        return PrintfText(bWholeNumbers ? "%4.0f" : "%4.2f", dValue).trimmed();
    }
    // A calibrated value: always "%4.2f".
    static QString Value(double dValue) { return PrintfText("%4.2f", dValue).trimmed(); }
    bool InRange(double dValue) const { return dValue >= dMinimum && dValue <= dMaximum; }
};
