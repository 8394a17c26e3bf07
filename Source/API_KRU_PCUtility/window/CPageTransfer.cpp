#include "window/CPageTransfer.h"

#include "controller/CPageSetPlan.h"
#include "controller/CProbeDriver.h"
#include "controller/PROBEIDENTITYSTRUCT.h"
#include "model/PROBECLASSSTRUCT.h"
#include "pages/CAnalogOPPage.h"
#include "pages/CClockPage.h"
#include "pages/CConfigurationPage.h"
#include "pages/CKavriPage.h"
#include "pages/CLoggerPage.h"
#include "pages/CModbusPage.h"
#include "pages/CNetworkPage.h"
#include "pages/CPowerPage.h"
#include "pages/CSensorTestPage.h"
#include "window/CPageSet.h"

std::uint32_t CPageTransfer::GroupOf(const CPageSet& pages, const CPropertyPageBase* pPage) {
    if (!pPage)
        return PROBECONFIG_NONE;
    if (pPage == pages.m_pConfigurationPage)
        return PROBECONFIG_SENSORS;
    if (pPage == pages.m_pClockPage)
        return PROBECONFIG_CLOCK;
    if (pPage == pages.m_pAnalogOPPage)
        return PROBECONFIG_OUTPUTS;
    if (pPage == pages.m_pModbusPage)
        return PROBECONFIG_MODBUS;
    if (pPage == pages.m_pLoggerPage)
        return PROBECONFIG_LOGGER;
    if (pPage == pages.m_pNetworkPage)
        return PROBECONFIG_NETWORK;
    if (pPage == pages.m_pKavriPage)
        return PROBECONFIG_INPUTS;
    if (pPage == pages.m_pPowerPage)
        return PROBECONFIG_POWER;
    return PROBECONFIG_NONE;
}

void CPageTransfer::ConfigurePages(const CPageSet& pages, const PROBEIDENTITYSTRUCT& identity,
                                   const PAGESETPLANSTRUCT& plan, const PROBECLASSSTRUCT& probeClass,
                                   bool bNoBatteryWarning) {
    const std::uint32_t dwCaps = identity.dwCapabilities;
    const CProbeDriver& driver = CProbeDriver::For(identity);
    pages.m_pConfigurationPage->SetDriver(driver);
    if (pages.m_pSensorTestPage)
        pages.m_pSensorTestPage->SetDriver(driver);
    if (pages.m_pClockPage)
        pages.m_pClockPage->SetSupport((dwCaps & CAP_CLOCK) != 0, (dwCaps & CAP_INTERVAL) != 0);
    if (pages.m_pAnalogOPPage)
        pages.m_pAnalogOPPage->SetOutputKind(OUTPUTKINDSTRUCT::FromClass(probeClass));
    if (pages.m_pLoggerPage) {
        pages.m_pLoggerPage->SetSupport((dwCaps & CAP_SAMPLE_ORIGIN) != 0, (dwCaps & CAP_DIALIN_UPTIME) != 0);
        pages.m_pLoggerPage->SetFamily(plan.bOvin, plan.bVOR);
    }
    if (pages.m_pNetworkPage)
        pages.m_pNetworkPage->SetSupport((dwCaps & CAP_NETWORK_USERNAME) != 0,
                                         (dwCaps & CAP_DIALIN_UPTIME) != 0, plan.bOvin);
    if (pages.m_pPowerPage) {
        CPowerPage::OPTIONSSTRUCT options;
        options.bThresholds = (dwCaps & CAP_VOLTAGE_1) != 0;
        options.bTelemetry = (dwCaps & CAP_VOLTAGE_3) != 0;
        options.bBatterySolar = plan.bKavri;
        options.bSupplyLogging = plan.bDuon || plan.bOvin || plan.bVOR || plan.bKavri;
        options.bLowerThreshold = plan.bDuon || plan.bKavri;
        options.bNoBatteryWarning = bNoBatteryWarning;
        pages.m_pPowerPage->SetOptions(options);
    }
}

std::uint32_t CPageTransfer::IncludedGroups(const CPageSet& pages) {
    std::uint32_t dwGroups = PROBECONFIG_NONE;
    for (const CPropertyPageBase* pPage : pages.Pages())
        if (pPage->IsIncluded())
            dwGroups |= GroupOf(pages, pPage);
    return dwGroups;
}

WRITEREQUESTSTRUCT CPageTransfer::WriteRequest(const CPageSet& pages, const PAGESETPLANSTRUCT& plan,
                                               std::uint16_t wNewAddress) {
    WRITEREQUESTSTRUCT request;
    request.wNewAddress = wNewAddress;
    request.bOvin = plan.bOvin;
    request.bDuonOrKavri = plan.bDuon || plan.bKavri;
    request.bHasInputsPage = pages.m_pKavriPage != nullptr;
    request.dwGroups = IncludedGroups(pages);
    if (request.Includes(PROBECONFIG_SENSORS)) {
        request.config.sensors.bPresent = true;
        request.config.sensors.aSensors = pages.m_pConfigurationPage->SensorsToWrite();
        request.config.sensors.abyTotalAddresses = pages.m_pConfigurationPage->TotalAddresses();
    }
    if (request.Includes(PROBECONFIG_CLOCK))
        pages.m_pClockPage->Snapshot(request);
    if (request.Includes(PROBECONFIG_OUTPUTS))
        pages.m_pAnalogOPPage->Snapshot(request);
    if (request.Includes(PROBECONFIG_MODBUS))
        pages.m_pModbusPage->Snapshot(request);
    if (request.Includes(PROBECONFIG_LOGGER))
        pages.m_pLoggerPage->Snapshot(request);
    if (request.Includes(PROBECONFIG_NETWORK))
        pages.m_pNetworkPage->Snapshot(request);
    if (request.Includes(PROBECONFIG_INPUTS))
        pages.m_pKavriPage->Snapshot(request);
    if (request.Includes(PROBECONFIG_POWER))
        pages.m_pPowerPage->Snapshot(request);
    return request;
}

void CPageTransfer::LoadGroup(const CPageSet& pages, std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values) {
    switch (dwGroup) {
    case PROBECONFIG_SENSORS:
        // The outputs page checks its sensor addresses against the sensors the probe has.
        if (pages.m_pAnalogOPPage) {
            std::vector<std::uint8_t> abyAddresses;
            for (const SENSORINFOSTRUCT& sensor : values.sensors.aSensors)
                abyAddresses.push_back(sensor.byAddress);
            pages.m_pAnalogOPPage->SetSensors(std::move(abyAddresses),
                                              !values.sensors.abyTotalAddresses.empty());
        }
        break;
    case PROBECONFIG_CLOCK:
        if (pages.m_pClockPage)
            pages.m_pClockPage->LoadRecord(values.clock);
        break;
    case PROBECONFIG_OUTPUTS:
        if (pages.m_pAnalogOPPage)
            pages.m_pAnalogOPPage->SetOutputCount(values.outputs.byOutputCount);
        break;
    case PROBECONFIG_MODBUS:
        if (pages.m_pModbusPage)
            pages.m_pModbusPage->LoadRecord(values.modbus);
        break;
    case PROBECONFIG_LOGGER:
        if (pages.m_pLoggerPage)
            pages.m_pLoggerPage->LoadRecord(values.logger);
        break;
    case PROBECONFIG_NETWORK:
        if (pages.m_pNetworkPage)
            pages.m_pNetworkPage->LoadRecord(values.network);
        break;
    case PROBECONFIG_INPUTS:
        if (pages.m_pKavriPage)
            pages.m_pKavriPage->LoadRecord(values.inputs);
        break;
    case PROBECONFIG_POWER:
        if (pages.m_pPowerPage)
            pages.m_pPowerPage->LoadRecord(values.power);
        break;
    default:
        break; // the address belongs to the window
    }
}

PROBECONFIGSTRUCT CPageTransfer::PageValues(const CPageSet& pages) {
    PROBECONFIGSTRUCT values;
    values.sensors.aSensors = pages.m_pConfigurationPage->Rows();
    values.sensors.bPresent = true;
    if (pages.m_pAnalogOPPage) {
        values.outputs = pages.m_pAnalogOPPage->Record();
        values.outputs.bPresent = true;
    }
    if (pages.m_pPowerPage) {
        values.power = pages.m_pPowerPage->Record();
        values.power.bPresent = true;
    }
    if (pages.m_pClockPage) {
        values.clock = pages.m_pClockPage->Record();
        values.clock.bPresent = true;
    }
    if (pages.m_pModbusPage) {
        values.modbus = pages.m_pModbusPage->Record();
        values.modbus.bPresent = true;
    }
    if (pages.m_pLoggerPage) {
        values.logger = pages.m_pLoggerPage->Record();
        values.logger.bPresent = true;
    }
    if (pages.m_pNetworkPage) {
        values.network = pages.m_pNetworkPage->Record();
        values.network.bPresent = true;
    }
    if (pages.m_pKavriPage) {
        values.inputs = pages.m_pKavriPage->Record();
        values.inputs.bPresent = true;
    }
    return values;
}
