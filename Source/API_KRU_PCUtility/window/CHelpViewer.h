#pragma once

#include <QDialog>

class QTextBrowser;
class QUrl;

// In-app help: one HTML topic per page template number, shown in a text browser.
class CHelpViewer : public QDialog {
    Q_OBJECT
public:
    explicit CHelpViewer(QWidget* parent = nullptr);
    // Shows the topic (the main topic for an unknown one); false when nothing could be shown.
    bool ShowTopicPage(int nTopic);
    // The text of the shown topic.
    QString DocumentText() const;

    // Registers the program's compiled-in resources (help topics, icon); safe to call often.
    static void InitResources();
    static bool HasTopic(int nTopic);

    // Opens (or reuses) the viewer on the topic; unknown topics fall back to the main topic.
    static void ShowTopic(QWidget* parent, int nTopic);
    static QString TopicUrl(int nTopic);

    // The scheme of links that act on the program instead of opening a topic.
    static constexpr const char* kProgramScheme = "vendrix";

private:
    // A clicked link: a topic opens in the viewer; "Back to the main window" closes the viewer and
    // hands the focus back to the window it was opened from.
    void OnLink(const QUrl& url);

    QTextBrowser* m_pBrowser = nullptr;
};
