#pragma once

#include <QList>
#include <QString>

// The serial ports a user can pick: the system's ports plus their stable /dev/serial/by-id names.
class CPortList {
public:
    struct SPort {
        QString strName;        // device path shown and opened
        QString strDescription; // USB description, manufacturer, serial number (tooltip)
    };
    static QList<SPort> AvailablePorts();
};
