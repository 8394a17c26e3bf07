#pragma once

// The "Sensor Test" page: live raw counts and calibrated values of the probe's sensors and the
// probe's total moisture, queried cycle after cycle until the user stops. Every reading is judged
// against the acceptance range of its sensor kind; a reading outside it is marked in its cell.
// The page starts and stops the query through the functions the window gives it and receives the
// readings as the query's typed reports.

#include <array>
#include <cstdint>
#include <vector>

#include "controller/CProbeListener.h"
#include "controller/QUERYREQUESTSTRUCT.h"
#include "framework/CPropertyPageBase.h"
#include "model/CAcceptanceRanges.h"
#include "model/SENSORINFOSTRUCT.h"

class QLabel;
class QPushButton;
class CProbeDriver;
class CSensorTestList;

class CSensorTestPage : public CPropertyPageBase, public CProbeListener {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 132;

    explicit CSensorTestPage(QWidget* parent = nullptr);

    // Acceptance ranges by sensor kind (1..6); a pair with a 0 bound checks nothing.
    void SetAcceptanceRanges(const std::array<CIntRange, 7>& rawRanges,
                             const std::array<CFloatRange, 7>& calibratedRanges);
    // The connected probe's driver: whether raw counts are shown.
    void SetDriver(const CProbeDriver& driver);

    // The number of sensors read from the probe: "%d sensor%s".
    void SetSensorCount(int nCount);
    QString SensorCountText() const;

    // Rows, mirroring the configuration list.
    void SetSensors(const std::vector<SENSORINFOSTRUCT>& sensors);
    void AddSensor(const SENSORINFOSTRUCT& sensor);
    void UpdateSensor(const SENSORINFOSTRUCT& sensor);
    void SwapRows(int nRowA, int nRowB);
    void ClearSensors();
    void ClearReadings();

    // Commands (the page's buttons).
    void OnQueryAll();
    void OnQuerySelected();
    void OnStop();
    bool IsQuerying() const { return m_bQuerying; }

    // The query's reports.
    void OnRawReading(int nAddress, int nCount) override;
    void OnSensorTestReading(int nAddress, float fValue) override;
    void OnSensorTestTotal(float fTotal) override;
    void OnSensorTestEnded() override;

    CSensorTestList* List() const { return m_pList; }

    // Texts of the readings.
    static QString RawCountText(std::intptr_t nCount);
    // "INVALID VALUE" for NaN and the probe's -999.9999 marker; otherwise "%f" kept to seven
    // digits, without trailing zeros or a bare point.
    static QString CalibratedText(float fValue);
    // NaN: "NO CALC" when only some of the sensors were queried, else "INVALID VALUE"; else "%f".
    static QString TotalText(float fValue, bool bPartial);

    bool RawOutOfRange(std::uint8_t bySensorType, std::intptr_t nCount) const;
    bool CalibratedOutOfRange(std::uint8_t bySensorType, float fValue) const;

private:
    // Clears the readings and starts the worker; false when the window could not start it.
    bool StartQuery(QUERYREQUESTSTRUCT request, std::vector<std::uint8_t> abyQueried);
    // The row of a reading of the running query, or -1 for a sensor it did not ask for.
    int QueriedRow(std::intptr_t nAddress) const;
    void SetQueryButtons(bool bEnabled);
    void ShowMessage(const QString& text);
    void Log(const QString& text);

    CSensorTestList* m_pList = nullptr;
    QLabel* m_pCount = nullptr;
    QPushButton* m_pQueryAll = nullptr;
    QPushButton* m_pQuerySelected = nullptr;
    QPushButton* m_pStop = nullptr;
    std::array<CIntRange, 7> m_rawRanges{};
    std::array<CFloatRange, 7> m_calibratedRanges{};
    bool m_bQuerying = false;
    // Sensors the latest query asked for: a probe may answer a selective query with the stored
    // readings of every sensor, and those of the others are not live.
    std::vector<std::uint8_t> m_abyQueried;
};
