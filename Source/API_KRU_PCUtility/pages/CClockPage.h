#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CControlsRecordPage.h"
#include "pages/CGroupPage.h"

class CDateTimeCD;
class CDurationCombo;
class QLabel;
class QPushButton;
struct WRITEREQUESTSTRUCT;

// The "Clock" page of the settings sheet: the probe's clock running in a date and a time picker,
// set by hand or from the computer, and the sampling interval.
//
// The pickers show one of three things (the clock mode): the user's own entry, the probe's clock
// as the running-clock worker reports it, or the computer's clock after "Synchronize with
// Computer". The clock counts as changed in every mode but the probe's. The running clock runs
// while the page is the active page and the probe has a clock; the page's owner runs it.
class CClockPage : public CControlsRecordPage<PROBECONFIGSTRUCT::CLOCKSTRUCT>, public CGroupPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 141;
    enum EClockMode { CLOCK_EDITED = 0, CLOCK_PROBE = 1, CLOCK_SYNCHRONISE = 2 };
    // The computer's local date and time; replaceable so tests can pin it.
    using LocalTimeSource = std::function<ZELP2DATETIMESTRUCT()>;

    explicit CClockPage(QWidget* parent = nullptr);

    // What the probe supports (capabilities found at connect).
    void SetSupport(bool bClockSupported, bool bIntervalSupported);
    bool ClockSupported() const { return m_bClockSupported; }
    bool IntervalSupported() const { return m_bIntervalSupported; }

    // Below this a logger that uploads is warned about losing readings.
    static constexpr std::uint32_t kShortIntervalSeconds = 120;

    EClockMode Mode() const { return m_eMode; }
    bool ClockChanged() const;
    bool IntervalChanged() const;
    // The sampling interval the box shows now, edits included; none while the probe's interval is
    // unknown or not supported.
    std::optional<std::uint32_t> EditedInterval() const;

    // CGroupPage: the clock group.
    EProbeConfigGroup Group() const override { return PROBECONFIG_CLOCK; }
    CPropertyPageBase& Page() override { return *this; }
    const CPropertyPageBase& Page() const override { return *this; }
    void Configure(const PAGECONNECTIONSTRUCT& connection) override;
    void OnGroupRead(std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values) override;
    void PutValues(PROBECONFIGSTRUCT& values) const override;
    void TakeFile(const CONFIGFILESTRUCT& file) override;
    void Snapshot(WRITEREQUESTSTRUCT& request) const override;

    // "&Synchronize with Computer": the probe gets the computer's time of the moment of writing.
    void Synchronise();
    // A reading of the running clock.
    void OnClockReading(const ZELP2DATETIMESTRUCT& probeClock);
    // Results of a write (the clock, the sampling interval).
    void OnClockSet(bool bSet);
    void OnIntervalSet(bool bSet);
    // The date and time the pickers show.
    ZELP2DATETIMESTRUCT ShownClock() const;

    void SetLocalTimeSource(LocalTimeSource source) { m_localTime = std::move(source); }

    bool OnSetActive() override;
    bool OnKillActive() override;
    // Takes the interval and the pickers into the record.
    bool Validate() override;
    void UpdateControls(bool bTakeBaseline) override;

    CDateTimeCD* DatePicker() const { return m_pDate; }
    CDateTimeCD* TimePicker() const { return m_pTime; }
    CDurationCombo* IntervalBox() const { return m_pInterval; }
    QPushButton* SynchroniseButton() const { return m_pSync; }

protected:
    // The interval and whether it was read; the clock's change is the clock mode.
    bool SameSettings(const RECORD& a, const RECORD& b) const override;
    // The short-interval warning (OK and Cancel); true for OK.
    virtual bool ConfirmShortInterval();

private:
    bool ControlsBuilt() const override;
    void ShowInControls() override;
    // Sets the pickers where a field differs; the change is the program's, not the user's.
    void ShowClock(const ZELP2DATETIMESTRUCT& clock);
    void OnPickerEdited();
    void EnableControls();

    CDateTimeCD* m_pDate = nullptr;
    CDateTimeCD* m_pTime = nullptr;
    CDurationCombo* m_pInterval = nullptr;
    QPushButton* m_pSync = nullptr;
    QLabel* m_pDateLabel = nullptr;
    QLabel* m_pTimeLabel = nullptr;
    QLabel* m_pIntervalLabel = nullptr;
    bool m_bClockSupported = false;
    bool m_bIntervalSupported = false;
    EClockMode m_eMode = CLOCK_PROBE;
    bool m_bSettingPickers = false;
    LocalTimeSource m_localTime;
};
