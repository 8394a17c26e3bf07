#pragma once

// The context menu of a configuration-list row: the calibration presets for moisture sensors and
// the commands that copy a row's equation, or parts of it, to every row of the same sensor kind.
// Each affected equation cell is rewritten in its row's form and reported as the user's change.

#include <QString>
#include <vector>

class CConfigurationList;
class QMenu;

enum EConfigMenuCommand : int {
    CONFIG_MENU_SEPARATOR = 0,
    CONFIG_MENU_PRESET_1 = 1, // the presets in menu order
    CONFIG_MENU_PRESET_2 = 2,
    CONFIG_MENU_PRESET_3 = 3,
    CONFIG_MENU_COPY_ABCD = 10,
    CONFIG_MENU_COPY_ABC = 11,
    CONFIG_MENU_COPY_D = 12,
    CONFIG_MENU_COPY_AC = 13,
};

class CConfigurationMenu {
public:
    // The entries of a row's menu in order (CONFIG_MENU_SEPARATOR for a separator); empty when the
    // probe's equations cannot be edited or the row has no editable equation.
    static std::vector<EConfigMenuCommand> Commands(const CConfigurationList& list, int nRow);
    static QString Text(EConfigMenuCommand eCommand);
    // Fills a menu with the row's entries; each action's data is its command.
    static void Populate(QMenu& menu, const CConfigurationList& list, int nRow);
    // Runs a command for a row; returns how many equation cells it rewrote.
    static int Apply(CConfigurationList& list, int nRow, EConfigMenuCommand eCommand);
};
