#include "controller/CStoredDataWorkflow.h"

#include "controller/CProbeSession.h"
#include "link/EZelp2Operation.h"
#include "resources/CStringTable.h"

namespace {
constexpr std::uint32_t DELETE_TOKEN = 0; // a non-zero token would start an upload instead
} // namespace

bool CStoredDataWorkflow::DeleteWorker() {
    CControllerFlags& flags = m_session.Flags();
    // The probe is held meanwhile: the window shows the wait cursor.
    flags.m_bBusy.store(true);
    const bool bDeleted = m_session.Runner().RunWithStatus(static_cast<int>(EZelp2Operation::FlushStoredData),
                                                           DELETE_TOKEN, IDS_DELETING_DATA_FILES);
    flags.m_bBusy.store(false);
    m_session.Listener().OnDataDeleteFinished(bDeleted);
    return bDeleted;
}
