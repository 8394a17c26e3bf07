/*
 * Starts a program for a test with its standard output and error redirected into pipes, and keeps
 * the read ends nonblocking; Start must be called before anything else. Wait, Running,
 * WaitForOutput, Out and Err all call Drain, which appends whatever the pipes hold to m_strOut and
 * m_strErr, so output is collected only when one of them runs. Wait reaps the child once and
 * caches the result in m_bExited and m_nStatus, which Signal, Running and the destructor check.
 * The destructor kills and reaps a child that has not been reaped yet, then closes both read ends.
 */
#pragma once

// A program started by a test: its standard output and error are read through pipes, it gets an
// environment of its own, and it is always ended (SIGKILL as the last resort) so no test hangs.

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

class CChildProcess {
public:
    CChildProcess() = default;
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;
    ~CChildProcess() {
        // Only a child not yet reaped is killed; the blocking waitpid afterwards reaps it so no
        // zombie is left behind.
        if (m_pid > 0 && !m_bExited) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        CloseFd(m_outFd);
        CloseFd(m_errFd);
    }

    // Starts program with args; env entries override or add variables.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {}) {
        int outPipe[2], errPipe[2];
        // O_CLOEXEC keeps the pipe ends out of the exec'd child; dup2 onto descriptors 1 and 2
        // clears that flag, so those copies stay open.
        if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

        // argv[0] is the program path itself, then the args, ended by the null pointer posix_spawn
        // requires.
        std::vector<std::string> argStore{program};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        std::map<std::string, std::string> vars;
        // Entries without '=' are dropped, and a key in env replaces the inherited value; because
        // vars is a std::map, the child's environment comes out sorted by name.
        for (char** e = environ; *e; ++e) {
            std::string entry(*e);
            const auto eq = entry.find('=');
            if (eq != std::string::npos)
                vars[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& [k, v] : env)
            vars[k] = v;
        std::vector<std::string> envStore;
        for (const auto& [k, v] : vars)
            envStore.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& e : envStore)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        const int rc = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        // The parent closes its write ends so reads hit end-of-file once the child's copies close,
        // and nonblocking read ends keep Drain from stalling.
        posix_spawn_file_actions_destroy(&actions);
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        m_outFd = outPipe[0];
        m_errFd = errPipe[0];
        ::fcntl(m_outFd, F_SETFL, O_NONBLOCK);
        ::fcntl(m_errFd, F_SETFL, O_NONBLOCK);
        return rc == 0;
    }

    // Waits for the exit; returns the exit status (0..255), 128+signal, or -1 on time-out.
    int Wait(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!m_bExited) {
            Drain();
            int status = 0;
            // With WNOHANG, waitpid returns 0 while the child runs, so the loop polls every 10 ms
            // until the child is reaped or the deadline passes.
            const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid) {
                m_bExited = true;
                // For example, exit(3) gives 3, and death by SIGKILL (9) gives 137.
                m_nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A last drain picks up output written just before the exit; later calls return the cached
        // status at once.
        Drain();
        return m_nStatus;
    }

    void Signal(int nSignal) const {
        if (m_pid > 0 && !m_bExited)
            ::kill(m_pid, nSignal);
    }

    bool Running() {
        if (m_bExited)
            return false;
        // A zero time-out makes Wait do a single nonblocking check, so Running also reaps and
        // drains.
        return Wait(std::chrono::milliseconds(0)) == -1;
    }

    // Waits until standard error (or output) contains text.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout, bool bStderr = true) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            Drain();
            // The whole accumulated text is searched, so a match from earlier output also counts.
            if ((bStderr ? m_strErr : m_strOut).find(text) != std::string::npos)
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    const std::string& Out() {
        Drain();
        return m_strOut;
    }
    const std::string& Err() {
        Drain();
        return m_strErr;
    }
    pid_t Pid() const { return m_pid; }

private:
    static void CloseFd(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    void Drain() {
        char buffer[4096];
        // The pair is a copy, but str is a pointer, so appends reach the member strings.
        for (auto [fd, str] : {std::pair{m_outFd, &m_strOut}, std::pair{m_errFd, &m_strErr}}) {
            if (fd < 0)
                continue;
            for (;;) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                // read returns 0 at end-of-file and -1 when a nonblocking pipe is empty; either
                // ends this descriptor's loop.
                if (n <= 0)
                    break;
                str->append(buffer, static_cast<size_t>(n));
            }
        }
    }

    pid_t m_pid = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    bool m_bExited = false;
    int m_nStatus = -1;
    std::string m_strOut;
    std::string m_strErr;
};
