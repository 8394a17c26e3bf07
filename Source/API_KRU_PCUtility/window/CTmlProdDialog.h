#pragma once

// The production dialog "Tamlet Configuration": the serial number the probe gets and whether its
// sensors are Moisture or Halomet. OK only with more than six characters; a serial number that is
// not all letters and digits is refused with a message and the dialog stays open.

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;

class CTmlProdDialog : public QDialog {
    Q_OBJECT
public:
    enum EControlId { IDC_SERIAL = 1243, IDC_MOISTURE = 1244, IDC_HALOMET = 1245 };
    static constexpr int kSerialMaxLength = 13;

    CTmlProdDialog(bool bHalomet, QWidget* parent = nullptr);

    // Shows the dialog; true on OK. Without a screen to show it on (offscreen), the answer comes from
    // the hook a test set, or it is Cancel.
    bool Run();
    QString Serial() const;
    bool Halomet() const;

    // A test fills the dialog and answers it: the function gets the shown dialog.
    static void SetAnswerHook(std::function<bool(CTmlProdDialog&)> hook);

    QLineEdit* SerialEdit() const { return m_pSerial; }
    QRadioButton* HalometButton() const { return m_pHalomet; }
    QPushButton* OkButton() const { return m_pOk; }

    void accept() override;

private:
    void UpdateOk();

    QLineEdit* m_pSerial = nullptr;
    QRadioButton* m_pMoisture = nullptr;
    QRadioButton* m_pHalomet = nullptr;
    QPushButton* m_pOk = nullptr;
};
