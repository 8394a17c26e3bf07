#pragma once

// The probe's end of the serial line: a pseudo-terminal master. The simulator keeps a slave
// descriptor open itself, so the master never sees a hang-up while no client has the port open and
// the client's line settings (baud rate) survive between its opens.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>

class CPtyEndpoint {
public:
    CPtyEndpoint() = default;
    CPtyEndpoint(const CPtyEndpoint&) = delete;
    CPtyEndpoint& operator=(const CPtyEndpoint&) = delete;
    ~CPtyEndpoint();

    bool Open(std::string& strError);
    // Points strLink at the slave; an existing symlink there is replaced, any other file is left
    // alone and reported. The link is removed again by the destructor.
    bool CreateLink(const std::string& strLink, std::string& strError);

    const std::string& SlavePath() const { return m_strSlavePath; }
    int MasterFd() const { return m_nMasterFd; }

    // The line speed the client set on the port, in baud; 0 when hung up or not a known rate.
    std::uint32_t PortBaud() const;

    // Non-blocking; -1 with errno as from read(2)/write(2).
    ssize_t Read(std::span<std::uint8_t> buffer);
    ssize_t Write(std::span<const std::uint8_t> bytes);

    // Drops whatever sits in the line in both directions (nobody is there to read it).
    void DiscardQueued();
    // Lifts an exclusive-use lock a client left behind, so the next client can open the port.
    void ReleaseExclusive();

    static std::uint32_t SpeedToBaud(unsigned int nSpeed);

private:
    void RemoveLink();

    int m_nMasterFd = -1;
    int m_nSlaveFd = -1;
    std::string m_strSlavePath;
    std::string m_strLink;
};
