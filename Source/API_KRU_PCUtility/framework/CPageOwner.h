#pragma once

// What the pages and the confirmation dialog need from the window that owns the settings sheet.
// The main window implements it; the framework stays free of the controller's classes, and tests
// can supply a small owner of their own.

#include <QString>

class CPropertyPageBase;

class CPageOwner {
public:
    virtual ~CPageOwner() = default;

    // True while a probe is connected; pages only trace their activation then.
    virtual bool IsProbeConnected() const { return false; }

    // A line for the diagnostic log (the log file, when one is open).
    virtual void LogDiagnostic(const QString& text) { static_cast<void>(text); }

    // "Show Page" of an APN confirmation: runs before the page is looked up (the owner closes a
    // running modem session, so the user can leave the modem page).
    virtual void OnApnShowPage() {}

    // "Show Page" of an APN confirmation made pPage the active page; the owner lets the network
    // page bring its command strings up to date when pPage is that page.
    virtual void OnApnPageShown(CPropertyPageBase* pPage) { static_cast<void>(pPage); }
};
