/*
 * Turns a key that ends an in-place edit into a commit or cancel message carrying the Qt key, and
 * hands it to the owner either at once or through the event queue.
 */
#include "framework/CInPlaceEditKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "framework/CPageEvent.h"

bool CInPlaceEditKeys::Forward(QObject* pTarget, const QKeyEvent* pKey, bool bPost) {
    if (!pTarget || !pKey)
        return false;
    unsigned nMessage = 0;
    switch (pKey->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        nMessage = kCommitMessage;
        break;
    case Qt::Key_Escape:
        nMessage = kCancelMessage;
        break;
    default:
        return false;
    }
    // A posted event belongs to the queue once posted; a sent one lives only on this stack.
    if (bPost) {
        QCoreApplication::postEvent(pTarget, new CPageEvent(nMessage, pKey->key()));
    } else {
        CPageEvent message(nMessage, pKey->key());
        QCoreApplication::sendEvent(pTarget, &message);
    }
    return true;
}
