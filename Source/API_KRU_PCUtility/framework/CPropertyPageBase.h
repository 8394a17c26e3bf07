#pragma once

#include <QWidget>

// A settings page of the sheet: its caption on the tab and the help topic shown for it.
class CPropertyPageBase : public QWidget {
    Q_OBJECT
public:
    CPropertyPageBase(QString caption, int nTemplateId, QWidget* parent = nullptr);
    const QString& Caption() const { return m_strCaption; }
    int TemplateId() const { return m_nTemplateId; }

private:
    QString m_strCaption;
    int m_nTemplateId;
};
