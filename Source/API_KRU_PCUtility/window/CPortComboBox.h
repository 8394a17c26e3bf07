#pragma once

#include <QComboBox>

// The port box: refills its list from the system each time it drops down, keeping the typed text.
class CPortComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CPortComboBox(QWidget* parent = nullptr);
    void Refresh();
    void showPopup() override;
};
