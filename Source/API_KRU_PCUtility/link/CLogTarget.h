#pragma once

// Destination of log lines produced on any thread. The UI implements it by posting the line to
// the main window, whose thread alone writes the log file; producers never block on the file.

#include <string>

class CLogTarget {
public:
    virtual ~CLogTarget() = default;
    // A line to write with a time stamp (an empty text writes an empty line).
    virtual void PostLogLine(std::string text) = 0;
    // Ask the writer to flush the file.
    virtual void PostLogFlush() = 0;
};
