#pragma once

// The user's own folders, looked up once for every store that keeps per-user files: the home
// folder and the XDG base folders below it. Both front ends must find the same files, so the rule
// lives here and nowhere else.

#include <string>

class CUserFolders {
public:
    // $HOME when set and not empty, otherwise the password database's home of the current user;
    // empty when neither names one.
    static std::string Home();

    // An XDG base folder: the variable's value when it is an absolute path (a relative or empty
    // value is ignored, as the base directory rules say), otherwise the home folder followed by
    // pszBelowHome (for example "/.local/share"). Trailing slashes are dropped; empty when the
    // variable is not taken and there is no home folder.
    static std::string XdgFolder(const char* pszVariable, const char* pszBelowHome);

    // $XDG_DATA_HOME or ~/.local/share.
    static std::string DataHome() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }
    // $XDG_STATE_HOME or ~/.local/state.
    static std::string StateHome() { return XdgFolder("XDG_STATE_HOME", "/.local/state"); }
};
