/*
 * Shows help topics as HTML pages from the ":/help" resource directory in a text browser dialog.
 * ShowTopic keeps one viewer alive through a guarded static pointer, reusing it until the user
 * closes it. ShowTopicPage checks that the topic's resource exists and falls back to topic 129
 * before loading it.
 */
#include "controller/ui/CHelpViewer.h"

#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
constexpr int kMainTopic = 129;
}

CHelpViewer::CHelpViewer(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Vendrix Help"));
    m_pBrowser = new QTextBrowser;
    m_pBrowser->setOpenLinks(true);
    m_pBrowser->setSearchPaths({QStringLiteral(":/help")});
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pBrowser);
    resize(560, 480);
}

QString CHelpViewer::TopicUrl(int nTopic) {
    return QStringLiteral("qrc:/help/topic%1.html").arg(nTopic);
}

bool CHelpViewer::ShowTopicPage(int nTopic) {
    // Checks the resource path rather than the qrc URL, because QFile reads ":/" paths; a missing
    // topic such as 999 loads topic129.html instead.
    if (!QFile::exists(QStringLiteral(":/help/topic%1.html").arg(nTopic)))
        nTopic = kMainTopic;
    m_pBrowser->setSource(QUrl(TopicUrl(nTopic)));
    return true;
}

void CHelpViewer::ShowTopic(QWidget* parent, int nTopic) {
    // QPointer turns null once the dialog deletes itself on close (WA_DeleteOnClose), so the next
    // call builds a fresh viewer.
    static QPointer<CHelpViewer> pViewer;
    if (!pViewer) {
        pViewer = new CHelpViewer(parent);
        pViewer->setAttribute(Qt::WA_DeleteOnClose);
    }
    pViewer->ShowTopicPage(nTopic);
    pViewer->show();
    pViewer->raise();
    pViewer->activateWindow();
}
