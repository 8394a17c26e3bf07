#pragma once

#include <QDialog>

class QTextBrowser;

// In-app help: one HTML topic per page template number, shown in a text browser.
class CHelpViewer : public QDialog {
    Q_OBJECT
public:
    explicit CHelpViewer(QWidget* parent = nullptr);
    bool ShowTopicPage(int nTopic);

    // Opens (or reuses) the viewer on the topic; unknown topics fall back to the main topic.
    static void ShowTopic(QWidget* parent, int nTopic);
    static QString TopicUrl(int nTopic);

private:
    QTextBrowser* m_pBrowser = nullptr;
};
