#include "CProbeResponder.h"

#include "CFaultInjector.h"
#include "CVirtualProbe.h"

CProbeResponder::CProbeResponder(CVirtualProbe& probe, CFaultInjector& faults,
                                 std::chrono::milliseconds replyDelay, std::chrono::milliseconds holdGap)
    : m_probe(probe), m_faults(faults), m_replyDelay(replyDelay), m_holdGap(holdGap) {}

std::vector<SIMREPLYFRAMESTRUCT> CProbeResponder::Respond(const Zelp2Frame& request) {
    std::vector<SIMREPLYFRAMESTRUCT> replies;
    // A probe cannot trust a damaged request, and requests for other probes are not its business.
    if ((request.flags & zelp2::FLAG_REQ) == 0 || !Zelp2CheckCrcs(request) ||
        !m_probe.AcceptsAddress(request.address)) {
        return replies;
    }
    if (!m_faults.TakeAnswerSlot()) {
        return replies;
    }

    SIMANSWERSTRUCT answer;
    int nHolds = 0;
    if (m_faults.TakeBusy(request.payload)) {
        answer = CVirtualProbe::Answer(zelp2::FLAG_BSY);
    } else {
        answer = m_probe.Dispatch(request);
        nHolds = answer.nHolds + m_faults.HoldCount();
    }
    const bool bDrop = m_faults.DrawDrop();
    // Both draws are made whatever the command, so naming one does not shift the random sequence;
    // a named command's count goes down with every answer to it.
    const bool bDrawnCorrupt = m_faults.DrawCorrupt();
    const bool bCommandCorrupt = m_faults.TakeCorruptCommand(m_probe.CommandName(request.payload));
    const bool bCorrupt = bDrawnCorrupt || bCommandCorrupt;
    if (bDrop) {
        // The probe did what it was told; only its answer got lost on the way.
        if (answer.afterAnswer) {
            answer.afterAnswer();
        }
        return replies;
    }

    for (int i = 0; i <= nHolds; ++i) {
        SIMREPLYFRAMESTRUCT reply;
        reply.delay = m_replyDelay + m_holdGap * i;
        if (i < nHolds) {
            reply.frame = m_probe.MakeAnswerFrame(request, zelp2::FLAG_HLD, {});
        } else {
            reply.frame = m_probe.MakeAnswerFrame(request, answer.byFlags, std::move(answer.payload));
            if (bCorrupt) {
                m_faults.CorruptCrc(reply.frame);
                reply.bCorrupted = true;
            }
        }
        replies.push_back(std::move(reply));
    }
    // Only now, with the frames built from the old address, may a new address or rate apply.
    if (answer.afterAnswer) {
        answer.afterAnswer();
    }
    return replies;
}
