#pragma once

// The log of a command-line run ("--log FILE"): the window's log file format, written from any
// thread (the link's reader thread logs probe text), so each line is written under a lock.

#include "app/CLogFile.h"
#include "link/CLogTarget.h"
#include "link/CZelp2Log.h"

#include <mutex>
#include <string>

class CCliLog : public CLogTarget {
public:
    // False with the reason when the file cannot be opened.
    bool Open(const std::string& strPath, bool bLogZelp2, bool bLogSdi12, std::string& strError);
    bool IsOpen() const { return m_file.IsOpen(); }

    // The protocol log the links write to; it posts nothing while no file is open.
    CZelp2Log& ProtocolLog() { return m_protocolLog; }

    // A line of our own.
    void Line(const std::string& strText) { PostLogLine(strText); }

    void PostLogLine(std::string text) override;
    void PostLogFlush() override;

private:
    std::mutex m_mutex;
    CLogFile m_file;
    CZelp2Log m_protocolLog;
};
