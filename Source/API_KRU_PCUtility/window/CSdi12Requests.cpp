/*
 * Turns page state into the requests the SDI-12 workers take, reading the configuration page when
 * the page set holds one. The same file also asks the user to confirm a normalisation before it
 * starts.
 */
#include "window/CSdi12Requests.h"

#include <QWidget>

#include "controller/PROBEIDENTITYSTRUCT.h"
#include "model/SensorKind.h"
#include "pages/CConfigurationList.h"
#include "pages/CConfigurationPage.h"
#include "shell/CMessageBox.h"
#include "window/CPageSet.h"

// The write is moved in. Rows and depth-editable addresses are copied only when a configuration
// page exists; otherwise they stay empty and only the serial number is added.
SDI12WRITEREQUESTSTRUCT CSdi12Requests::WriteRequest(WRITEREQUESTSTRUCT write, const CPageSet& pages,
                                                     const PROBEIDENTITYSTRUCT& identity) {
    SDI12WRITEREQUESTSTRUCT request;
    request.write = std::move(write);
    request.strSerialNumber = identity.strSerialNumber;
    if (const CConfigurationPage* pConfiguration = pages.Get<CConfigurationPage>()) {
        request.aListRows = pConfiguration->Rows();
        request.abyDepthEditable = pConfiguration->DepthEditableAddresses();
    }
    return request;
}

SDI12QUERYREQUESTSTRUCT CSdi12Requests::QueryRequest(const QUERYREQUESTSTRUCT& request,
                                                     const CPageSet& pages) {
    SDI12QUERYREQUESTSTRUCT query;
    query.eTarget = request.eTarget;
    const CConfigurationPage* pConfiguration = pages.Get<CConfigurationPage>();
    // A non-empty selection on the sensor test page wins. Its counting is left to CountAddresses,
    // and bWater keeps its default because the configuration list is not read.
    if (request.eTarget == EQueryTarget::SensorTestPage && !request.abySelection.empty()) {
        query.abySelection = request.abySelection;
        query.CountAddresses(request.abySelection);
        return query;
    }
    if (!pConfiguration)
        return query;
    // Water or air follows the count column the configuration list currently shows.
    query.bWater = pConfiguration->CurrentCountColumn() == CConfigurationList::COL_WATER;
    for (const SENSORINFOSTRUCT& row : pConfiguration->Rows()) {
        // Example: rows of kinds moisture, moisture and temperature give nMoisture 2 and
        // nTemperature 1; any other kind is not counted.
        switch (row.bySensorType) {
        case SENSOR_TYPE_MOISTURE:
            ++query.nMoisture;
            break;
        case SENSOR_TYPE_SALINITY:
            ++query.nSalinity;
            break;
        case SENSOR_TYPE_TEMPERATURE:
            ++query.nTemperature;
            break;
        case SENSOR_TYPE_HUMIDITY:
            ++query.nHumidity;
            break;
        default:
            break;
        }
    }
    return query;
}

bool CSdi12Requests::ConfirmNormalisation(QWidget* pParent, bool bWater) {
    const QString text =
        bWater ? QStringLiteral("The probe will perform water normalization of all moisture and salinity "
                                "sensors.\n\nThis action cannot be undone.\n\nDo you want to continue?")
               : QStringLiteral("The probe will perform air normalization of all moisture and salinity "
                                "sensors.\n\nThis action cannot be undone.\n\nDo you want to continue?");
    // OK is the default button, and the title is the parent's or empty. Any answer but OK,
    // including Cancel or closing the box, counts as refusal.
    const auto answer =
        CMessageBox::Show(pParent, text, pParent ? pParent->windowTitle() : QString(),
                          QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Question);
    return answer == QMessageBox::Ok;
}
