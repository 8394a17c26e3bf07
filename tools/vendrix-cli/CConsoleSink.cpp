#include "CConsoleSink.h"

#include "CCliLog.h"

#include "controller/CFailureText.h"
#include "controller/EWindowMessage.h"
#include "controller/PORTOPENFAILURESTRUCT.h"
#include "controller/PROBEIDENTITYSTRUCT.h"
#include "controller/SDI12SENSORRECORDSTRUCT.h"
#include "resources/CStringTable.h"

#include <cstdio>
#include <unistd.h>

namespace {

template <typename T> const T* PayloadAs(const std::unique_ptr<CMessagePayload>& payload) {
    const auto* pValue = dynamic_cast<const CValuePayload<T>*>(payload.get());
    return pValue != nullptr ? &pValue->Value() : nullptr;
}

// The first line only: the window's texts may end with a question nobody here can answer.
std::string FirstLine(const std::string& strText) {
    return strText.substr(0, strText.find('\n'));
}

void Merge(PROBECONFIGSTRUCT& values, std::uint32_t dwGroup, const PROBECONFIGSTRUCT& group) {
    switch (dwGroup) {
    case PROBECONFIG_SENSORS:
        values.sensors = group.sensors;
        break;
    case PROBECONFIG_CLOCK:
        values.clock = group.clock;
        break;
    case PROBECONFIG_OUTPUTS:
        values.outputs = group.outputs;
        break;
    case PROBECONFIG_MODBUS:
        values.modbus = group.modbus;
        break;
    case PROBECONFIG_LOGGER:
        values.logger = group.logger;
        break;
    case PROBECONFIG_NETWORK:
        values.network = group.network;
        break;
    case PROBECONFIG_INPUTS:
        values.inputs = group.inputs;
        break;
    case PROBECONFIG_POWER:
        values.power = group.power;
        break;
    case PROBECONFIG_ADDRESS:
        values.address = group.address;
        break;
    default:
        break;
    }
}

void MergeRejected(REJECTEDITEMSSTRUCT& into, const REJECTEDITEMSSTRUCT& from) {
    into.abySensors.insert(into.abySensors.end(), from.abySensors.begin(), from.abySensors.end());
    into.abyOutputs.insert(into.abyOutputs.end(), from.abyOutputs.begin(), from.abyOutputs.end());
    if (from.bLoggerIdWritten) {
        into.bLoggerIdWritten = true;
        into.strLoggerId = from.strLoggerId;
    }
}

std::string Counted(const char* pszWhat, std::intptr_t nItem, std::intptr_t nCount) {
    return std::string(pszWhat) + " " + std::to_string(nItem) + " of " + std::to_string(nCount);
}

} // namespace

CConsoleSink::CConsoleSink(CControllerFlags& flags, CCliLog& log, std::string strLabel, bool bQuiet)
    : m_flags(flags), m_log(log), m_strLabel(std::move(strLabel)), m_bQuiet(bQuiet),
      m_bProgress(ProgressWanted()) {}

bool CConsoleSink::ProgressWanted() {
    return ::isatty(STDOUT_FILENO) == 1;
}

void CConsoleSink::ClearValues() {
    std::lock_guard lock(m_mutex);
    m_values = PROBECONFIGSTRUCT{};
    m_rejected = REJECTEDITEMSSTRUCT{};
    m_abyDepthEditable.clear();
}

void CConsoleSink::AddFailure(const std::string& strText) {
    EndProgress();
    {
        std::lock_guard lock(m_mutex);
        m_astrFailures.push_back(strText);
    }
    m_log.Line(strText);
    if (!m_bQuiet)
        std::fprintf(stderr, "%s%s\n", m_strLabel.empty() ? "" : (m_strLabel + ": ").c_str(),
                     strText.c_str());
}

void CConsoleSink::Progress(const std::string& strText) {
    if (!m_bProgress)
        return;
    const std::string strLine = m_strLabel.empty() ? strText : m_strLabel + ": " + strText;
    // Rewrites one line; the escape clears what a longer text left behind.
    std::fprintf(stdout, "\r%s\033[K", strLine.c_str());
    std::fflush(stdout);
    m_bProgressShown = !strLine.empty();
}

void CConsoleSink::EndProgress() {
    if (m_bProgress && m_bProgressShown) {
        std::fprintf(stdout, "\r\033[K");
        std::fflush(stdout);
        m_bProgressShown = false;
    }
}

void CConsoleSink::PostMessage(unsigned nId, std::intptr_t w, std::intptr_t l,
                               std::unique_ptr<CMessagePayload> payload) {
    const int nOperation = static_cast<int>(w);
    switch (nId) {
    case WM_PAGE_VALUES:
        if (const auto* pValues = PayloadAs<PROBECONFIGSTRUCT>(payload)) {
            std::lock_guard lock(m_mutex);
            Merge(m_values, static_cast<std::uint32_t>(w), *pValues);
        }
        break;
    case WM_SENSOR_RECORD:
        // Only the SDI-12 records say whether their depth may be written.
        if (const auto* pRecord = PayloadAs<SDI12SENSORRECORDSTRUCT>(payload);
            pRecord != nullptr && pRecord->bDepthEditable &&
            pRecord->sensor.bySensorType == SENSOR_TYPE_MOISTURE) {
            std::lock_guard lock(m_mutex);
            m_abyDepthEditable.push_back(pRecord->sensor.byAddress);
        }
        break;
    case WM_READ_FINISHED:
    case WM_WRITE_FINISHED:
    case WM_OUTPUTS_WRITTEN:
        if (const auto* pRejected = PayloadAs<REJECTEDITEMSSTRUCT>(payload)) {
            std::lock_guard lock(m_mutex);
            MergeRejected(m_rejected, *pRejected);
        }
        break;
    case WM_TIMEOUT_QUESTION:
        // Nobody is asked: the operation ends as with Cancel.
        m_flags.m_bRun = false;
        AddFailure(FirstLine(CFailureText::Timeout(nOperation)));
        break;
    case WM_TIMEOUT_CONNECTING:
        m_flags.m_bRun = false;
        AddFailure(CFailureText::TimeoutWhileConnecting());
        break;
    case WM_REJECTED:
        AddFailure(CFailureText::Rejected(nOperation, false));
        break;
    case WM_UNSUPPORTED:
        AddFailure(CFailureText::Unsupported(nOperation));
        break;
    case WM_CORRUPT_DATA:
        AddFailure(CFailureText::CorruptData(nOperation));
        break;
    case WM_DRIVER_ERROR:
        AddFailure(CFailureText::DriverError(static_cast<std::uint32_t>(w)));
        break;
    case WM_BLANK_ID_REQUIRED:
        AddFailure(std::string(LoadString(IDS_BLANK_ID_REQUIRED)));
        break;
    case WM_PORT_OPEN_FAILED:
        if (const auto* pFailure = PayloadAs<PORTOPENFAILURESTRUCT>(payload)) {
            std::string strText = CFailureText::CouldNotOpenPort(pFailure->strPortName);
            if (!pFailure->reason.strText.empty())
                strText += ": " + pFailure->reason.strText;
            if (pFailure->reason.bPermission)
                strText += " " + CFailureText::PermissionHint(pFailure->strPortName);
            AddFailure(strText);
        } else {
            AddFailure(CFailureText::CouldNotOpenPort(""));
        }
        break;
    case WM_PORT_LOST:
        AddFailure("Lost the connection: the port " + m_strLabel + " was closed or unplugged.");
        break;
    case WM_SERIAL_CHANGED:
        if (const auto* pIdentity = PayloadAs<PROBEIDENTITYSTRUCT>(payload))
            AddFailure("Another probe answered: serial number " + pIdentity->strNewSerialNumber +
                       " instead of " + pIdentity->strSerialNumber + ". Nothing more is sent to it.");
        break;
    case WM_CONFIG_TOTAL_NOT_WRITTEN:
        AddFailure("Unable to set the 'Total' settings in the probe");
        break;
    case WM_INTERVAL_SET:
        if (w == 0)
            AddFailure("The sampling interval was not set.");
        break;
    case WM_MESSAGE_BOX: {
        const std::string strText(LoadString(static_cast<unsigned>(w)));
        EndProgress();
        m_log.Line(strText);
        if (!m_bQuiet)
            std::fprintf(stderr, "%s\n", strText.c_str());
        break;
    }
    case WM_PROGRESS_TEXT:
        Progress(w != 0 ? std::string(LoadString(static_cast<unsigned>(w))) : std::string());
        break;
    case WM_PROGRESS_BAUD:
        Progress(CFailureText::Format(LoadString(IDS_ATTEMPTING_BAUD), {std::to_string(w)}));
        break;
    case WM_PROGRESS_READING_SENSOR:
        Progress(Counted("Reading sensor", w, l));
        break;
    case WM_PROGRESS_WRITING_SENSOR:
        Progress(Counted("Writing sensor", w, l));
        break;
    case WM_PROGRESS_READING_OUTPUT:
        Progress(Counted("Reading output", w, l));
        break;
    case WM_PROGRESS_WRITING_OUTPUT:
        Progress(Counted("Writing output", w, l));
        break;
    default:
        break;
    }
}
