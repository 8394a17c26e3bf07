#pragma once

// Counts the clients that have the pty slave open (inotify open/close events on the device node),
// so the simulator can clean the line up when the last one goes: otherwise answers nobody read
// would greet the next client.

#include <string>

class CPtyClientWatch {
public:
    CPtyClientWatch() = default;
    CPtyClientWatch(const CPtyClientWatch&) = delete;
    CPtyClientWatch& operator=(const CPtyClientWatch&) = delete;
    ~CPtyClientWatch();

    // Watches opens made from now on. False when the system offers no such events; the simulator
    // then simply does without the clean-up.
    bool Start(const std::string& strPath);
    int Fd() const { return m_nFd; }

    // Reads the pending events; true when the last client has just closed the port.
    bool HandleEvents();
    int OpenCount() const { return m_nOpen; }

private:
    int m_nFd = -1;
    int m_nOpen = 0;
};
