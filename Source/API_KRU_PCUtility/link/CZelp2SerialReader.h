#pragma once

// Reader thread of a serial ZELP2 link: blocks in poll() on the port and a wake-up pipe, hands
// every chunk of received bytes on as soon as it is read, tells its owner when the line has been
// quiet long enough for collected probe text to be logged, and when the port hung up or failed
// (an unplugged adapter, a closed pseudo-terminal). Stop() returns promptly.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

class CZelp2SerialReader {
public:
    static constexpr std::chrono::milliseconds TEXT_FLUSH_DELAY{500};

    struct Callbacks {
        std::function<void(std::span<const std::uint8_t>)> onBytes;
        // True while text waits to be logged; asked only on the reader thread.
        std::function<bool()> hasPendingText;
        // The line was quiet for TEXT_FLUSH_DELAY with text pending.
        std::function<void()> onQuiet;
        // The port hung up or failed (errno, 0 for end of file or a hang-up without one); called
        // once, then the reader only waits for Stop().
        std::function<void(int)> onPortLost;
    };

    CZelp2SerialReader() = default;
    CZelp2SerialReader(const CZelp2SerialReader&) = delete;
    CZelp2SerialReader& operator=(const CZelp2SerialReader&) = delete;
    ~CZelp2SerialReader();

    // False (with errno set) when the wake-up pipe cannot be made.
    bool Start(int nFd, Callbacks callbacks);
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }
    // Runs action while the reader is neither reading nor handing bytes on: every chunk read
    // before it has been delivered, and none is half way. Any thread.
    void WhileNotReading(const std::function<void()>& action);

private:
    void Run(int nFd);

    Callbacks m_callbacks;
    std::thread m_thread;
    int m_anWakePipe[2] = {-1, -1};
    std::atomic<bool> m_bRunning{false};
    // Held from a read() until its bytes are handed on.
    std::mutex m_mutexRead;
};
