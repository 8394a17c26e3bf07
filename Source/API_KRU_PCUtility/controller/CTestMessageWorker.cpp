/*
 * Runs the test page's single send over ZELP2 or SDI-12 and reports it through one OnTestDataSent
 * call, whatever the outcome.
 */
#include "controller/CTestMessageWorker.h"

#include "controller/CProbeSession.h"
#include "link/EZelp2Operation.h"

#include <memory>
#include <utility>

void CTestMessageWorker::Post(TESTRESULTSTRUCT result) {
    m_session.Listener().OnTestDataSent(result);
}

void CTestMessageWorker::SendZelp2(const std::vector<std::uint8_t>& abyPayload) {
    COperationRunner& runner = m_session.Runner();
    TESTRESULTSTRUCT result;
    result.bAnswered = runner.RunWithStatus(Zelp2OperationNumber(EZelp2Operation::SendTestData),
                                            ZELP2REQUESTSTRUCT(0, abyPayload));
    // The engine's last status is recorded even when the operation failed; the response bytes are
    // copied only when it succeeded.
    result.dwStatus = m_session.Engine().LastStatus();
    if (result.bAnswered)
        result.abyData = runner.Response();
    Post(std::move(result));
}

void CTestMessageWorker::SendSdi12(const std::string& strCommand) {
    TESTRESULTSTRUCT result;
    result.bSdi12 = true;
    std::string strAnswer;
    // Only SDI12_OK counts as answered; otherwise the answer text is not copied into the result.
    result.bAnswered = m_session.Sdi12().SendFreeText(strCommand, strAnswer) == SDI12_OK;
    if (result.bAnswered)
        result.strSdi12Answer = strAnswer;
    Post(std::move(result));
}
