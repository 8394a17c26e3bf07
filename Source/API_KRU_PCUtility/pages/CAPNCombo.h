#pragma once

// The Modem page's box of known access point names. Each list item shows the APN with its two
// descriptions ("%s [%s, %s]"); choosing one puts the APN alone into the edit field. Only letters,
// digits, "-" and "." can be typed (or pasted): nothing else can be part of an APN the command
// strings accept.

#include <QComboBox>
#include <vector>

#include "telemetry/CModemConfig.h"

class CAPNCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CAPNCombo(QWidget* parent = nullptr);

    void SetApns(const std::vector<APNINFOSTRUCT>& apns);
    const std::vector<APNINFOSTRUCT>& Apns() const { return m_apns; }
    // The text a list item shows.
    static QString ItemText(const APNINFOSTRUCT& info);

private:
    std::vector<APNINFOSTRUCT> m_apns;
};
