/*
 * Builds and runs the context menu of a configuration-list row. Commands decides the offered
 * entries from the driver, the row's item and its equation cell kind. Populate turns them into
 * actions that carry their command as data. Apply works the offered list out again, so only a
 * command the row really offers runs. A preset rewrites only the clicked row; a copy command
 * rewrites every row of the same kind whose equation is shown in the same form, and each rewritten
 * cell is reported as the user's change.
 */
#include "pages/CConfigurationMenu.h"

#include <QMenu>
#include <algorithm>

#include "controller/CProbeDriver.h"
#include "model/CalibrationPresets.h"
#include "pages/CConfigurationList.h"

namespace {
// The presets are the consecutive values 1 to 3, so a range test covers them all.
bool IsPreset(EConfigMenuCommand eCommand) {
    return eCommand >= CONFIG_MENU_PRESET_1 && eCommand <= CONFIG_MENU_PRESET_3;
}

// Maps a preset onto its place in CALIBRATION_PRESETS, e.g. CONFIG_MENU_PRESET_2 (2) minus 1 gives
// index 1.
std::size_t PresetIndex(EConfigMenuCommand eCommand) {
    return static_cast<std::size_t>(eCommand - CONFIG_MENU_PRESET_1);
}

// The part of a row's equation a copy command hands on to another row.
void CopyParts(EConfigMenuCommand eCommand, const EQUATIONSTRUCT& from, EQUATIONSTRUCT& to) {
    // Presets, the separator and any other value leave the target equation untouched.
    switch (eCommand) {
    case CONFIG_MENU_COPY_ABCD:
        to = from;
        break;
    case CONFIG_MENU_COPY_ABC:
        to.fA = from.fA;
        to.fB = from.fB;
        to.fC = from.fC;
        break;
    case CONFIG_MENU_COPY_D:
        to.fD = from.fD;
        break;
    case CONFIG_MENU_COPY_AC:
        to.fA = from.fA;
        to.fC = from.fC;
        break;
    default:
        break;
    }
}
} // namespace

// Returns nothing when the driver does not edit sensor values, the row has no item, or its
// equation cell is not an equation kind. Otherwise the presets and a separator come first for
// kinds that offer presets. A CELL_EQUATION row then gets the three full-form copy commands; any
// other equation kind gets only A;C. For example, a preset-offering full-form row yields 1, 2, 3,
// 0, 10, 11, 12.
std::vector<EConfigMenuCommand> CConfigurationMenu::Commands(const CConfigurationList& list, int nRow) {
    const ECellType eEquation = list.CellType(nRow, CConfigurationList::COL_EQUATION);
    if (!list.Driver().EditsSensorValues() || !list.SensorItem(nRow) || !CellTypeIsEquation(eEquation))
        return {};
    std::vector<EConfigMenuCommand> aCommands;
    if (SensorKindOffersPresets(list.SensorType(nRow)))
        aCommands = {CONFIG_MENU_PRESET_1, CONFIG_MENU_PRESET_2, CONFIG_MENU_PRESET_3, CONFIG_MENU_SEPARATOR};
    if (eEquation == CELL_EQUATION) {
        aCommands.insert(aCommands.end(), {CONFIG_MENU_COPY_ABCD, CONFIG_MENU_COPY_ABC, CONFIG_MENU_COPY_D});
    } else {
        aCommands.push_back(CONFIG_MENU_COPY_AC);
    }
    return aCommands;
}

QString CConfigurationMenu::Text(EConfigMenuCommand eCommand) {
    if (IsPreset(eCommand))
        return QString::fromLatin1(CALIBRATION_PRESETS[PresetIndex(eCommand)].pszMenuText);
    switch (eCommand) {
    case CONFIG_MENU_COPY_ABCD:
        return QStringLiteral("Copy A;B;C;D to all");
    case CONFIG_MENU_COPY_ABC:
        return QStringLiteral("Copy A;B;C to all");
    case CONFIG_MENU_COPY_D:
        return QStringLiteral("Copy D to all");
    case CONFIG_MENU_COPY_AC:
        return QStringLiteral("Copy A;C to all");
    default:
        return {};
    }
}

void CConfigurationMenu::Populate(QMenu& menu, const CConfigurationList& list, int nRow) {
    for (EConfigMenuCommand eCommand : Commands(list, nRow)) {
        if (eCommand == CONFIG_MENU_SEPARATOR) {
            menu.addSeparator();
            continue;
        }
        // The command is stored as an int so that Apply's caller can cast the chosen action's data
        // back to EConfigMenuCommand.
        menu.addAction(Text(eCommand))->setData(static_cast<int>(eCommand));
    }
}

int CConfigurationMenu::Apply(CConfigurationList& list, int nRow, EConfigMenuCommand eCommand) {
    // A command not offered for this row (e.g. from a menu built for another form) rewrites
    // nothing and returns 0.
    const std::vector<EConfigMenuCommand> aOffered = Commands(list, nRow);
    if (eCommand == CONFIG_MENU_SEPARATOR ||
        std::find(aOffered.begin(), aOffered.end(), eCommand) == aOffered.end())
        return 0;
    constexpr int nColumn = CConfigurationList::COL_EQUATION;

    // A preset starts from the row's current equation, so the parts the preset does not set keep
    // their values; it counts as one rewritten cell.
    if (IsPreset(eCommand)) {
        EQUATIONSTRUCT equation = list.RowEquation(nRow);
        ApplyCalibrationPreset(CALIBRATION_PRESETS[PresetIndex(eCommand)], equation);
        list.SetRowEquation(nRow, equation);
        list.ReportChange(nRow, nColumn);
        return 1;
    }

    // Rows of the same kind whose equation is shown in the same form; hidden equations stay as
    // they are.
    const EQUATIONSTRUCT source = list.RowEquation(nRow);
    const std::uint8_t byType = list.SensorType(nRow);
    const ECellType eForm = list.CellType(nRow, nColumn);
    int nRewritten = 0;
    // The loop includes the source row itself, so the returned count includes it; rows without an
    // item are skipped.
    for (int nOther = 0; nOther < list.RowCount(); ++nOther) {
        if (!list.SensorItem(nOther) || list.SensorType(nOther) != byType ||
            list.CellType(nOther, nColumn) != eForm)
            continue;
        EQUATIONSTRUCT equation = list.RowEquation(nOther);
        CopyParts(eCommand, source, equation);
        list.SetRowEquation(nOther, equation);
        list.ReportChange(nOther, nColumn);
        ++nRewritten;
    }
    return nRewritten;
}
