#pragma once

// A private temporary folder for tests that put files on disk, with helpers that make the kinds of
// path a data file can turn out to be: a regular file, a directory, a FIFO, a socket, a symbolic link,
// a sparse file of any size. Removed with everything in it when it goes out of scope.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

class CScratchDir {
public:
    CScratchDir() {
        std::string strTemplate = testing::TempDir() + "vendrix-data-XXXXXX";
        if (::mkdtemp(strTemplate.data()) != nullptr)
            m_strPath = strTemplate;
        EXPECT_FALSE(m_strPath.empty()) << "mkdtemp: " << std::strerror(errno);
    }
    CScratchDir(const CScratchDir&) = delete;
    CScratchDir& operator=(const CScratchDir&) = delete;
    ~CScratchDir() {
        for (const int fd : m_vecSockets)
            ::close(fd);
        std::error_code ec;
        if (!m_strPath.empty())
            std::filesystem::remove_all(m_strPath, ec);
    }

    std::string Path(const std::string& strName) const { return m_strPath + "/" + strName; }

    std::string File(const std::string& strName, const std::string& strContents) const {
        const std::string strPath = Path(strName);
        std::ofstream(strPath, std::ios::binary | std::ios::trunc) << strContents;
        return strPath;
    }

    // A file of nSize bytes that takes no disk space.
    std::string SparseFile(const std::string& strName, off_t nSize) const {
        const std::string strPath = Path(strName);
        const int fd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0) << strPath;
        if (fd >= 0) {
            EXPECT_EQ(::ftruncate(fd, nSize), 0);
            ::close(fd);
        }
        return strPath;
    }

    std::string Directory(const std::string& strName) const {
        const std::string strPath = Path(strName);
        EXPECT_EQ(::mkdir(strPath.c_str(), 0700), 0) << strPath;
        return strPath;
    }

    std::string Fifo(const std::string& strName) const {
        const std::string strPath = Path(strName);
        EXPECT_EQ(::mkfifo(strPath.c_str(), 0600), 0) << strPath;
        return strPath;
    }

    std::string Symlink(const std::string& strName, const std::string& strTarget) const {
        const std::string strPath = Path(strName);
        EXPECT_EQ(::symlink(strTarget.c_str(), strPath.c_str()), 0) << strPath;
        return strPath;
    }

    // A listening Unix socket bound to the path, kept open while the folder lives.
    std::string Socket(const std::string& strName) {
        const std::string strPath = Path(strName);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        EXPECT_LT(strPath.size(), sizeof(address.sun_path)) << strPath;
        std::strncpy(address.sun_path, strPath.c_str(), sizeof(address.sun_path) - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_GE(fd, 0);
        if (fd >= 0) {
            EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
            m_vecSockets.push_back(fd);
        }
        return strPath;
    }

private:
    std::string m_strPath;
    std::vector<int> m_vecSockets;
};

// Guards a test against a reader stuck in opening or reading a FIFO: when the guard has not been
// destroyed after the grace period, it opens the FIFO for writing and closes it again, which lets a
// blocked open return and a blocked read see the end. The test then fails on its own checks instead
// of hanging the whole run.
class CFifoRelease {
public:
    CFifoRelease(std::string strFifo, std::chrono::milliseconds grace)
        : m_thread([this, strFifo = std::move(strFifo), grace] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (m_cv.wait_for(lock, grace, [this] { return m_bDone; }))
                  return;
              for (int n = 0; n < 100 && !m_bDone; ++n) {
                  const int fd = ::open(strFifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0)
                      ::close(fd);
                  m_cv.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_bDone; });
              }
          }) {}
    CFifoRelease(const CFifoRelease&) = delete;
    CFifoRelease& operator=(const CFifoRelease&) = delete;
    ~CFifoRelease() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_bDone = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bDone = false;
    std::thread m_thread; // last: started once the members it uses exist
};
