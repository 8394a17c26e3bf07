#pragma once

// What the window tests read back: the simulator's transcript of received requests and the
// window's log file.

#include <QCoreApplication>
#include <QFile>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "controller/ui/CMainDlg.h"

namespace uitest {

struct REQUESTSTRUCT {
    std::string strCommand; // the leading letters of the payload
    std::vector<std::uint8_t> payload;
};

// One request per transcript line that carries a payload, in the order the probe received them.
inline std::vector<REQUESTSTRUCT> ReadTranscript(const std::string& strPath) {
    std::vector<REQUESTSTRUCT> requests;
    std::ifstream in(strPath);
    for (std::string line; std::getline(in, line);) {
        const auto pos = line.find("payload=");
        if (pos == std::string::npos)
            continue;
        REQUESTSTRUCT request;
        const std::string hex = line.substr(pos + 8);
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            request.payload.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        for (std::uint8_t by : request.payload) {
            if (!std::isalpha(by))
                break;
            request.strCommand += static_cast<char>(by);
        }
        requests.push_back(std::move(request));
    }
    return requests;
}

// The log file after the window has written every line it has queued.
inline std::string ReadLogText(CMainDlg* pDlg, const std::string& strPath) {
    if (!pDlg)
        return {};
    pDlg->LogFlush();
    QCoreApplication::sendPostedEvents(pDlg);
    QFile file(QString::fromStdString(strPath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

} // namespace uitest
