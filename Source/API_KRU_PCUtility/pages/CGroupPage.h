#pragma once

// A page of the settings sheet that holds one group of the probe's settings (an EProbeConfigGroup).
// The window moves values between the probe, the pages and the files through this interface alone:
// a new settings group needs a page class that answers it and a line in the page set's list of
// pages, not a change in the window's code.

#include <cstdint>

#include "controller/CPageSetPlan.h"
#include "controller/PROBECONFIGSTRUCT.h"
#include "model/CONFIGFILESTRUCT.h"
#include "pages/OUTPUTKINDSTRUCT.h"

class CProbeDriver;
class CPropertyPageBase;
struct WRITEREQUESTSTRUCT;

// What a new connection tells the pages about the probe.
struct PAGECONNECTIONSTRUCT {
    const CProbeDriver* pDriver = nullptr;
    std::uint32_t dwCapabilities = 0; // CAP_ bits of the probe's identity
    PAGESETPLANSTRUCT plan;           // the page-set decision and the probe family
    OUTPUTKINDSTRUCT outputKind;      // what the probe's analog outputs are
    bool bNoBatteryWarning = false;   // no supply-voltage checks or warnings
};

class CGroupPage {
public:
    virtual ~CGroupPage() = default;

    // The settings group the page holds.
    virtual EProbeConfigGroup Group() const = 0;
    // The page itself: whether it is included, dirty, enabled.
    virtual CPropertyPageBase& Page() = 0;
    virtual const CPropertyPageBase& Page() const = 0;

    // Tells the page what the newly connected probe supports.
    virtual void Configure(const PAGECONNECTIONSTRUCT& connection) = 0;
    // A group of values a read brought. A page takes its own group and may follow another one
    // (the outputs page checks its sensor addresses against the sensors group).
    virtual void OnGroupRead(std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values) = 0;
    // Puts what the page holds now into its group of values (marked present).
    virtual void PutValues(PROBECONFIGSTRUCT& values) const = 0;
    // The page's part of a write: its values and which of them changed. The page has validated.
    virtual void Snapshot(WRITEREQUESTSTRUCT& request) const = 0;
    // Takes the page's settings from a configuration file as edits: the baseline stays what the
    // probe holds. Sensors and outputs come with questions of their own and are not taken here.
    virtual void TakeFile(const CONFIGFILESTRUCT& file) { static_cast<void>(file); }

protected:
    CGroupPage() = default;
    CGroupPage(const CGroupPage&) = default;
    CGroupPage& operator=(const CGroupPage&) = default;
};
