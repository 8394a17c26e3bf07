/*
 * Lists the serial ports a user can pick. The stable /dev/serial/by-id links come first, in name
 * order, then every system port, sorted by path. A device reached by a link appears twice, once
 * under the link and once under its own path.
 */
#include "window/CPortList.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

QList<CPortList::SPort> CPortList::AvailablePorts() {
    QList<SPort> ports;
    QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    // Sorting by device path gives the same order on each refresh.
    std::sort(infos.begin(), infos.end(), [](const QSerialPortInfo& a, const QSerialPortInfo& b) {
        return a.systemLocation() < b.systemLocation();
    });

    // Joins the non-empty parts with ", "; the result is empty when all three are empty.
    auto describe = [](const QSerialPortInfo& info) {
        QStringList parts;
        for (const QString& part : {info.description(), info.manufacturer(), info.serialNumber()})
            if (!part.isEmpty())
                parts << part;
        return parts.join(QStringLiteral(", "));
    };

    // Stable names survive re-plugging; list them first, each pointing at its device.
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    for (const QFileInfo& link :
         byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        // Resolves the link to the device it points to; a broken link gives an empty path.
        const QString target = link.canonicalFilePath();
        QString description = target;
        for (const QSerialPortInfo& info : infos)
            if (info.systemLocation() == target && !describe(info).isEmpty())
                description = describe(info) + QStringLiteral(" (") + target + QLatin1Char(')');
        // The link's own path is stored as the name, so that name is what gets opened.
        ports.append({link.absoluteFilePath(), description});
    }
    for (const QSerialPortInfo& info : infos)
        ports.append({info.systemLocation(), describe(info)});
    return ports;
}
