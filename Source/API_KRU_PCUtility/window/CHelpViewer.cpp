/*
 * Shows the program's help topics, compiled in as resources, in a dialog with a text browser. Each
 * topic is an HTML page named by its number, and an unknown number falls back to the main topic.
 * ShowTopic keeps one viewer alive through a guarded pointer and reuses it until it is closed. A
 * link in the program's own scheme closes the viewer and hands the focus back to its parent; any
 * other link opens within the viewer.
 */
#include "window/CHelpViewer.h"

#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <mutex>

// Resources compiled into a static library are only registered when asked for by name; without
// this the help topics (and the icon) are not there at run time.
static void InitVendrixResources() {
    Q_INIT_RESOURCE(vendrix);
}

namespace {
constexpr int kMainTopic = 129;
}

void CHelpViewer::InitResources() {
    static std::once_flag once;
    // call_once makes the registration run only the first time, whether the constructor or
    // HasTopic gets here first.
    std::call_once(once, InitVendrixResources);
}

CHelpViewer::CHelpViewer(QWidget* parent) : QDialog(parent) {
    InitResources();
    setWindowTitle(QStringLiteral("Vendrix Help"));
    m_pBrowser = new QTextBrowser;
    // The browser does not follow links itself, so OnLink can catch program links before any
    // navigation happens.
    m_pBrowser->setOpenLinks(false);
    connect(m_pBrowser, &QTextBrowser::anchorClicked, this, &CHelpViewer::OnLink);
    m_pBrowser->setSearchPaths({QStringLiteral(":/help")});
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pBrowser);
    resize(560, 480);
}

QString CHelpViewer::TopicUrl(int nTopic) {
    return QStringLiteral("qrc:/help/topic%1.html").arg(nTopic);
}

bool CHelpViewer::ShowTopicPage(int nTopic) {
    // For example, topic 7 with no topic7.html resource is shown as topic 129.
    if (!HasTopic(nTopic))
        nTopic = kMainTopic;
    m_pBrowser->setSource(QUrl(TopicUrl(nTopic)));
    // An empty document means the source loaded nothing.
    return !m_pBrowser->document()->isEmpty();
}

void CHelpViewer::OnLink(const QUrl& url) {
    if (url.scheme() == QLatin1String(kProgramScheme)) {
        close();
        if (QWidget* pMain = parentWidget()) {
            pMain->raise();
            pMain->activateWindow();
        }
        return;
    }
    // A relative link is resolved against the shown page, so topic12.html clicked on
    // qrc:/help/topic129.html opens qrc:/help/topic12.html.
    m_pBrowser->setSource(m_pBrowser->source().resolved(url));
}

bool CHelpViewer::HasTopic(int nTopic) {
    InitResources();
    return QFile::exists(QStringLiteral(":/help/topic%1.html").arg(nTopic));
}

QString CHelpViewer::DocumentText() const {
    return m_pBrowser->toPlainText();
}

void CHelpViewer::ShowTopic(QWidget* parent, int nTopic) {
    // The pointer turns null once the dialog deletes itself on close, so the next call builds a
    // new one; parent counts only when the viewer is built.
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
