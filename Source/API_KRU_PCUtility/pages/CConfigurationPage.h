#pragma once

// The "Configuration" page: the probe's sensors in an editable list, one row per sensor in sensor
// order (kind, depth, address). Rows come from a read, a restored file or a detection and are
// clean as they come; the user edits depths, counts, equations and total flags in place, fills the
// count columns from the probe (the live button of one cell, or a header click for all moisture and
// salinity sensors), and Validate turns the changed rows into the sensor records to write.

#include <QPoint>
#include <cstdint>
#include <memory>
#include <vector>

#include "controller/CProbeListener.h"
#include "framework/LISTCELLEDITSTRUCT.h"
#include "model/SENSORINFOSTRUCT.h"
#include "pages/CGroupPage.h"
#include "pages/CRecordPageBase.h"

class CConfigurationList;
class CProbeDriver;
class CNormalisationCheck;

class CConfigurationPage : public CRecordPageBase, public CProbeListener, public CGroupPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 130;
    static constexpr int kErrorDepthsNotUnique = 1;
    static constexpr int kErrorWaterNotBelowAir = 3;
    static constexpr int kErrorZeroDepthCancelled = 13;

    explicit CConfigurationPage(QWidget* parent = nullptr);
    ~CConfigurationPage() override;

    CConfigurationList* List() const { return m_pList; }

    // The connected probe's driver: what the list edits and in which form it shows equations,
    // whether counts can be measured for normalisation.
    void SetDriver(const CProbeDriver& driver);

    // Rows from the probe: a read clears the rows first and then adds each sensor as it arrives;
    // they are clean as they come.
    void PrepareForNewRows();
    // What the empty table says: why there are no rows (not connected, being read, none reported).
    void SetEmptyText(const QString& text);
    QString EmptyText() const;
    void Clear();
    void AddSensor(const SENSORINFOSTRUCT& sensor, bool bDepthEditable = true);

    // The rows as their cells show them, and as they were last loaded or written.
    std::vector<SENSORINFOSTRUCT> Rows() const;
    std::vector<SENSORINFOSTRUCT> BaselineRows() const;
    // Addresses of the moisture rows whose depth the probe reported (SDI-12 probes write it back).
    std::vector<std::uint8_t> DepthEditableAddresses() const;
    // Replaces the rows (they are put in sensor order). A row keeps the loaded values of the row of
    // the same kind and address it replaces, so differences show as changes.
    void SetRows(std::vector<SENSORINFOSTRUCT> rows);
    // Puts edited rows back over the rows of the same kind and address, e.g. the edits a probe
    // refused to take, after the rows were read again.
    void ReapplyRows(const std::vector<SENSORINFOSTRUCT>& rows);
    // The sensors of a configuration file: each updates the row of the same address and kind; a
    // file D that is absent keeps the row's own D. Then the rows are sorted and checked.
    void ApplyFileSensors(const std::vector<SENSORINFOSTRUCT>& sensors);
    // Sets the fourth coefficient of every moisture row, and of every salinity row when fSalinityD
    // is a number. Returns how many rows changed.
    int ApplyEquationD(float fMoistureD, float fSalinityD);

    // After a read or a restore: tells the user once when a moisture or salinity sensor has its
    // water count at or above its air count. False when it did.
    bool CheckNormalised();

    // The write lists that Validate prepared: the changed rows and the addresses of the moisture
    // sensors summed into total moisture, in row order.
    const std::vector<SENSORINFOSTRUCT>& SensorsToWrite() const { return m_aSensorsToWrite; }
    const std::vector<std::uint8_t>& TotalAddresses() const { return m_abyTotalAddresses; }
    void ClearWriteLists();

    // The settings group the page holds: its rows are the probe's sensors.
    EProbeConfigGroup Group() const override { return PROBECONFIG_SENSORS; }
    CPropertyPageBase& Page() override { return *this; }
    const CPropertyPageBase& Page() const override { return *this; }
    void Configure(const PAGECONNECTIONSTRUCT& connection) override;
    // The rows arrive one by one as the read goes on, not as a group.
    void OnGroupRead(std::uint32_t, const PROBECONFIGSTRUCT&) override {}
    void PutValues(PROBECONFIGSTRUCT& values) const override;
    // The sensors to write (the write lists) and the total-moisture addresses.
    void Snapshot(WRITEREQUESTSTRUCT& request) const override;

    // Workflow reports.
    void OnTotalNotWritten();

    // Raw counts from the probe: a reading goes into the current count column of the sensor's row;
    // the end of a reading request clears the live buttons.
    void OnRawReading(int nAddress, int nCount) override;
    void OnRawReadingEnded() override;
    // Normalisation from a count column's header: one reading cycle of the moisture and salinity
    // sensors fills the column. False when nothing was started.
    bool StartNormalisation(int nColumn);
    int CurrentCountColumn() const { return m_nCountColumn; }

    // The ranges the count cells are checked against; by default those of the owning window's
    // start-up options (none without one).
    void SetNormalisationCheck(const CNormalisationCheck& check);

    // Page virtuals.
    bool Validate() override;
    bool EndEditing() override;
    bool OnKillActive() override;
    void EnablePage(CPageOwner* pContext, bool bEnabled) override;
    void UpdateControls(bool bTakeBaseline) override;
    bool RecordDiffers() const override;

protected:
    void TakeBaseline() override;
    void ShowRecord() override;

private:
    CNormalisationCheck Check() const;
    void Log(const QString& text) const;
    void ShowMessage(const QString& text) const;
    // The range questions of the first flagged row; false when the user cancelled.
    bool AskRangeQuestions();
    void BuildWriteLists();

    void OnValidateCell(LISTCELLEDITSTRUCT* pEdit);
    void OnCellChanged(int nRow, int nColumn);
    void OnLiveStarted(int nRow, int nColumn);
    void OnLiveStopped(int nParam);
    void OnHeaderClicked(int nColumn);
    void OnRowMenu(int nRow, const QPoint& globalPos);

    CConfigurationList* m_pList = nullptr;
    std::vector<SENSORINFOSTRUCT> m_aSensorsToWrite;
    std::vector<std::uint8_t> m_abyTotalAddresses;
    // The live reading: its row, column and sensor; the column readings go into.
    int m_nLiveRow = -1;
    int m_nLiveColumn = -1;
    std::uint8_t m_byLiveAddress = 0;
    int m_nCountColumn = -1;
    bool m_bQueryStarted = false;
    std::unique_ptr<CNormalisationCheck> m_pCheck;
};
