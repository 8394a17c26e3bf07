/*
 * Starts the vendrix-probe-sim program of the build directory with the test's arguments and keeps
 * a pipe on its standard output, which ReadLine reads one line at a time (the first line is the
 * port the simulator serves). Stop sends SIGTERM, waits up to three seconds and then uses SIGKILL,
 * and always reaps the child. WaitExit is for a simulator that is expected to end by itself. The
 * child's pid and the pipe's read end are the only state; Start has to run first, and the
 * destructor calls Stop, so a test that fails early still ends the child.
 */
#pragma once

// The simulator process for tests: started with a pipe on stdout, stopped with SIGTERM.

#include "SimTestSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace simtest {

class CSimProcess {
public:
    CSimProcess() = default;
    // Copying is deleted because two copies would both signal and reap the same pid.
    CSimProcess(const CSimProcess&) = delete;
    CSimProcess& operator=(const CSimProcess&) = delete;
    ~CSimProcess() { Stop(); }

    bool Start(const std::vector<std::string>& args) {
        int fds[2];
        // The close-on-exec pipe stays out of any other child; dup2 in the spawn actions clears
        // that flag on the copy at STDOUT_FILENO, so the simulator still gets its standard output.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::vector<std::string> argv = {VENDRIX_BIN_DIR "/vendrix-probe-sim"};
        argv.insert(argv.end(), args.begin(), args.end());
        // The raw pointers point into argv's strings, so argv has to outlive the posix_spawn call;
        // the trailing nullptr ends the list as exec expects.
        std::vector<char*> raw;
        for (auto& str : argv) {
            raw.push_back(str.data());
        }
        raw.push_back(nullptr);
        const int nResult = ::posix_spawn(&m_pid, raw[0], &actions, nullptr, raw.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_nStdout = fds[0];
        if (nResult != 0) {
            m_pid = -1;
            return false;
        }
        return true;
    }

    // The next line the simulator prints, or nothing within the time limit.
    std::optional<std::string> ReadLine(Millis timeout = 5000ms) {
        // One deadline covers the whole line. A simulator that prints part of a line and then
        // stalls gives nullopt, and the partial text is dropped.
        const auto tDeadline = Clock::now() + timeout;
        std::string strLine;
        for (;;) {
            pollfd fd{m_nStdout, POLLIN, 0};
            // poll returns 0 at the deadline and -1 on error, and both end the call with nullopt.
            if (::poll(&fd, 1, RemainingMs(tDeadline)) <= 0) {
                return std::nullopt;
            }
            char ch = 0;
            // Reading one byte at a time leaves whatever follows the newline in the pipe for the
            // next call. A read of zero bytes means end-of-file: the simulator has exited.
            if (::read(m_nStdout, &ch, 1) != 1) {
                return std::nullopt;
            }
            if (ch == '\n') {
                return strLine;
            }
            strLine += ch;
        }
    }

    // Sends a signal to the running simulator.
    bool Signal(int nSignal) const { return m_pid > 0 && ::kill(m_pid, nSignal) == 0; }

    // Exit status after SIGTERM (-1 if it had to be killed or was not running).
    int Stop() {
        // Covers a simulator that was never started, or one already stopped; the destructor's call
        // after an explicit Stop lands here.
        if (m_pid <= 0) {
            return -1;
        }
        ::kill(m_pid, SIGTERM);
        int nStatus = 0;
        const auto tDeadline = Clock::now() + 3000ms;
        int nExit = -1;
        for (;;) {
            // WNOHANG, polled every 5 ms, lets the deadline be checked; a blocking waitpid would
            // hang on a simulator that ignores SIGTERM.
            const pid_t pid = ::waitpid(m_pid, &nStatus, WNOHANG);
            if (pid == m_pid) {
                // Death by a signal also gives -1, so 0 means the simulator handled SIGTERM and
                // exited by itself.
                nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
                break;
            }
            // After 3000 ms SIGKILL is sent, and the blocking waitpid then reaps the child so no
            // zombie is left; the result stays -1.
            if (Clock::now() > tDeadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &nStatus, 0);
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
        m_pid = -1;
        if (m_nStdout >= 0) {
            ::close(m_nStdout);
            m_nStdout = -1;
        }
        return nExit;
    }

    // Exit status of a simulator that ends by itself (start-up failure).
    std::optional<int> WaitExit(Millis timeout) {
        const auto tDeadline = Clock::now() + timeout;
        while (Clock::now() < tDeadline) {
            int nStatus = 0;
            // On exit m_pid is cleared, so a later Stop sends no signal to a pid the system may
            // have reused.
            if (::waitpid(m_pid, &nStatus, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
            }
            std::this_thread::sleep_for(5ms);
        }
        // On a timeout m_pid stays set, so Stop or the destructor still ends the child.
        return std::nullopt;
    }

private:
    // -1 means there is no child; Signal and Stop act only on a positive pid.
    pid_t m_pid = -1;
    int m_nStdout = -1;
};

} // namespace simtest
