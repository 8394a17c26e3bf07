/*
 * Runs a UDP link on its own thread around a context shared by the owner and the thread. Start
 * creates the context and launches Run, which binds the socket, resolves the server and reports
 * Ready or Failed through the context's condition variable while Start waits up to its limit. Run
 * then polls the socket and a wake-up pipe, handing datagrams from known server addresses to the
 * sink under deliverMutex. Send resolves the server for each datagram and widens the accepted
 * addresses. StopWithin switches delivery off, wakes the thread through the pipe, and then joins
 * it or, past the limit, detaches it.
 */
#include "link/CZelp2UDPThread.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Stop() waits this long for the thread before leaving it to finish on its own (it can only be
// held up inside the resolver, and it touches nothing of ours afterwards).
constexpr std::chrono::milliseconds STOP_LIMIT{2000};

// 2000 gives "2 seconds", 1000 "1 second", 0 "0 seconds", 1500 "1500 ms".
std::string LimitText(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 == 0) {
        const auto nSeconds = limit.count() / 1000;
        return std::to_string(nSeconds) + (nSeconds == 1 ? " second" : " seconds");
    }
    return std::to_string(limit.count()) + " ms";
}

// Compares only address and port; Run checks the family separately.
bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

} // namespace

// Held by the owner, by Start while it waits and by the thread, so a detached thread keeps its
// descriptors and mutexes alive until it ends.
struct CZelp2UDPThread::CONTEXTSTRUCT {
    enum class EStart { Pending, Ready, Failed };

    std::string strHost;
    std::uint16_t wServerPort = 0;
    std::uint16_t wClientPort = 0;
    Resolver resolver;

    // Written only by Run before bSocketUsable turns true; Send reads it only after seeing that
    // flag, which makes the write visible.
    int nSocket = -1;
    int anWakePipe[2] = {-1, -1};
    // Atomic so LocalPort can read it without the context mutex.
    std::atomic<std::uint16_t> wLocalPort{0};
    std::atomic<bool> bSocketUsable{false};

    std::mutex mutex; // guards everything below
    std::condition_variable cv;
    // Leaves Pending once, to Ready or Failed; Start waits on this.
    EStart eStart = EStart::Pending;
    bool bFinished = false;
    LINKERRORSTRUCT error;
    // Filled by Run from the first resolution and only grown by Send, so an address once accepted
    // stays accepted.
    std::vector<sockaddr_in> servers; // where answers may come from

    std::mutex deliverMutex; // held while the sink runs, so Stop() can fence it off
    DatagramSink sink;
    // Cleared by StopWithin under deliverMutex; after that the sink is not called again.
    bool bDeliver = true;

    // Runs when the last holder lets go, possibly on a detached thread.
    ~CONTEXTSTRUCT() {
        for (const int nFd : {nSocket, anWakePipe[0], anWakePipe[1]}) {
            if (nFd >= 0) {
                ::close(nFd);
            }
        }
    }

    void FinishStart(EStart eResult) {
        std::lock_guard lock(mutex);
        eStart = eResult;
        cv.notify_all();
    }

    // The error is stored before Failed is announced, so Start copies a complete record.
    void FailStart(int nErrno, const std::string& strText) {
        {
            std::lock_guard lock(mutex);
            error.nErrno = nErrno;
            error.bPermission = nErrno == EACCES || nErrno == EPERM;
            error.strText = strText;
        }
        FinishStart(EStart::Failed);
    }

    bool FromServer(const sockaddr_in& source) {
        std::lock_guard lock(mutex);
        return std::any_of(servers.begin(), servers.end(),
                           [&source](const sockaddr_in& server) { return SameEndpoint(server, source); });
    }
};

// An empty resolver is replaced by ResolveIPv4.
CZelp2UDPThread::CZelp2UDPThread(Resolver resolver)
    : m_resolver(resolver ? std::move(resolver) : Resolver(&CZelp2UDPThread::ResolveIPv4)) {}

CZelp2UDPThread::~CZelp2UDPThread() {
    Stop();
}

// Keeps only IPv4 results; the output vector is cleared only after a successful lookup, so a
// failed lookup leaves it untouched, while a lookup without IPv4 entries leaves it empty.
bool CZelp2UDPThread::ResolveIPv4(const std::string& strHost, std::uint16_t wPort,
                                  std::vector<sockaddr_in>& addresses, std::string& strError) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* pResult = nullptr;
    const std::string strPort = std::to_string(wPort);
    const int nStatus = ::getaddrinfo(strHost.c_str(), strPort.c_str(), &hints, &pResult);
    if (nStatus != 0) {
        strError = "Cannot resolve UDP server " + strHost + ": " + ::gai_strerror(nStatus);
        return false;
    }
    addresses.clear();
    for (const addrinfo* p = pResult; p != nullptr; p = p->ai_next) {
        if (p->ai_family == AF_INET && p->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in address{};
            std::memcpy(&address, p->ai_addr, sizeof(address));
            addresses.push_back(address);
        }
    }
    ::freeaddrinfo(pResult);
    if (addresses.empty()) {
        strError = "Cannot resolve UDP server " + strHost + ": no IPv4 address";
        return false;
    }
    return true;
}

// Stop first, so at most one thread runs per object.
bool CZelp2UDPThread::Start(const std::string& strHost, std::uint16_t wServerPort, std::uint16_t wClientPort,
                            DatagramSink sink, std::chrono::milliseconds startLimit, LINKERRORSTRUCT& error) {
    Stop();
    error.Clear();

    auto pContext = std::make_shared<CONTEXTSTRUCT>();
    pContext->strHost = strHost;
    pContext->wServerPort = wServerPort;
    pContext->wClientPort = wClientPort;
    pContext->resolver = m_resolver;
    pContext->sink = std::move(sink);
    // Without the pipe no thread is started and nothing needs stopping.
    if (::pipe2(pContext->anWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        error.nErrno = errno;
        error.strText = std::string("Cannot start the UDP link: ") + std::strerror(errno);
        return false;
    }

    {
        // Context and thread are published together under m_mutex so StopWithin always takes both.
        std::lock_guard lock(m_mutex);
        m_pContext = pContext;
        m_thread = std::thread([pContext] { Run(pContext); });
    }

    bool bReady = false;
    bool bTimedOut = false;
    {
        std::unique_lock lock(pContext->mutex);
        // The predicate makes wait_for false only when the thread is still Pending at the limit,
        // spurious wake-ups included.
        const bool bDecided = pContext->cv.wait_for(
            lock, startLimit, [&pContext] { return pContext->eStart != CONTEXTSTRUCT::EStart::Pending; });
        if (!bDecided) {
            bTimedOut = true;
            error.strText = "The UDP link did not start within " + LimitText(startLimit);
        } else if (pContext->eStart == CONTEXTSTRUCT::EStart::Failed) {
            error = pContext->error;
        } else {
            bReady = true;
        }
    }
    // The thread may still be inside the resolver; StopWithin(0) joins it only if it has already
    // finished and otherwise detaches it.
    if (bTimedOut) {
        // Within the start limit means within it: a thread still stuck in the resolver is left behind.
        StopWithin(std::chrono::milliseconds(0));
    } else if (!bReady) {
        // On Failed the thread calls finish() and returns, so Stop joins it without waiting long.
        Stop(); // the thread has given up and is ending
    }
    return bReady;
}

void CZelp2UDPThread::Run(const std::shared_ptr<CONTEXTSTRUCT>& pContext) {
    CONTEXTSTRUCT& ctx = *pContext;
    auto finish = [&ctx] {
        std::lock_guard lock(ctx.mutex);
        ctx.bFinished = true;
        ctx.cv.notify_all();
    };

    // Non-blocking, so a full send buffer makes Send poll rather than hang.
    ctx.nSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (ctx.nSocket < 0) {
        ctx.FailStart(errno, std::string("Cannot create the UDP socket: ") + std::strerror(errno));
        finish();
        return;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // Client port 0 lets the system choose; getsockname below reads the chosen port, and LocalPort
    // stays 0 if that call fails.
    local.sin_port = htons(ctx.wClientPort);
    if (::bind(ctx.nSocket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        ctx.FailStart(errno, "Cannot use UDP client port " + std::to_string(ctx.wClientPort) + ": " +
                                 std::strerror(errno));
        finish();
        return;
    }
    socklen_t nLocalSize = sizeof(local);
    if (::getsockname(ctx.nSocket, reinterpret_cast<sockaddr*>(&local), &nLocalSize) == 0) {
        ctx.wLocalPort.store(ntohs(local.sin_port));
    }

    std::vector<sockaddr_in> servers;
    std::string strError;
    // Runs after bind, so a slow name lookup is what Start's limit can run out on; a resolver
    // failure carries errno 0.
    if (!ctx.resolver(ctx.strHost, ctx.wServerPort, servers, strError)) {
        ctx.FailStart(0, strError);
        finish();
        return;
    }
    {
        std::lock_guard lock(ctx.mutex);
        ctx.servers = std::move(servers);
    }
    // Set before Ready is announced, so Send works as soon as Start returns true.
    ctx.bSocketUsable.store(true);
    ctx.FinishStart(CONTEXTSTRUCT::EStart::Ready);

    std::array<std::uint8_t, RECEIVE_SIZE> buffer{};
    for (;;) {
        // Rebuilt each turn because poll() writes the revents fields.
        std::array<pollfd, 2> pfds{{{ctx.anWakePipe[0], POLLIN, 0}, {ctx.nSocket, POLLIN, 0}}};
        const int nReady = ::poll(pfds.data(), pfds.size(), -1);
        if (nReady < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // Any event on the wake-up pipe ends the loop, not only POLLIN.
        if (pfds[0].revents != 0) {
            break;
        }
        if (pfds[1].revents == 0) {
            continue;
        }
        sockaddr_in source{};
        socklen_t nSourceSize = sizeof(source);
        // A datagram longer than the buffer is cut to RECEIVE_SIZE bytes by the socket.
        const ssize_t nReceived = ::recvfrom(ctx.nSocket, buffer.data(), buffer.size(), 0,
                                             reinterpret_cast<sockaddr*>(&source), &nSourceSize);
        if (nReceived < 0) {
            // An ICMP "port unreachable" from an earlier send is no reason to give up listening.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED) {
                continue;
            }
            break; // the link is dead; later requests time out
        }
        // Datagrams from any endpoint not in servers are dropped silently.
        if (nSourceSize < sizeof(source) || source.sin_family != AF_INET || !ctx.FromServer(source)) {
            continue;
        }
        // An empty datagram carries nothing, not even a checksum; it is ignored rather than taken
        // as a reason to stop listening.
        if (nReceived == 0) {
            continue;
        }
        // Holding deliverMutex while the sink runs lets StopWithin wait for a sink call in
        // progress before it clears bDeliver.
        std::lock_guard lock(ctx.deliverMutex);
        if (ctx.bDeliver && ctx.sink) {
            ctx.sink(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(nReceived)));
        }
    }
    // Send and IsRunning report false from here on, though the context may still be held.
    ctx.bSocketUsable.store(false);
    finish();
}

// The context is copied under m_mutex so a concurrent stop cannot free it during the send.
bool CZelp2UDPThread::Send(std::span<const std::uint8_t> datagram) {
    std::shared_ptr<CONTEXTSTRUCT> pContext;
    {
        std::lock_guard lock(m_mutex);
        pContext = m_pContext;
    }
    if (!pContext || !pContext->bSocketUsable.load()) {
        return false;
    }
    // Resolved for every datagram, so a server whose name moves to a new address is still reached;
    // answers are then accepted from the new address too.
    std::vector<sockaddr_in> servers;
    std::string strError;
    if (!pContext->resolver(pContext->strHost, pContext->wServerPort, servers, strError)) {
        return false;
    }
    // The first resolved address is the target; every resolved address is added to those accepted.
    const sockaddr_in target = servers.front();
    {
        std::lock_guard lock(pContext->mutex);
        for (const auto& server : servers) {
            const bool bKnown =
                std::any_of(pContext->servers.begin(), pContext->servers.end(),
                            [&server](const sockaddr_in& s) { return SameEndpoint(s, server); });
            if (!bKnown) {
                pContext->servers.push_back(server);
            }
        }
    }
    for (;;) {
        const ssize_t nSent = ::sendto(pContext->nSocket, datagram.data(), datagram.size(), 0,
                                       reinterpret_cast<const sockaddr*>(&target), sizeof(target));
        if (nSent < 0 && errno == EINTR) {
            continue;
        }
        if (nSent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{pContext->nSocket, POLLOUT, 0};
            // Waits up to one second for the socket to take data, then tries again; a second
            // without room fails.
            if (::poll(&pfd, 1, 1000) > 0) {
                continue;
            }
            return false;
        }
        // A datagram sent only in part counts as failed.
        return nSent == static_cast<ssize_t>(datagram.size());
    }
}

void CZelp2UDPThread::Stop() {
    StopWithin(STOP_LIMIT);
}

// Context and thread are moved out under m_mutex, so a second call returns at once and IsRunning
// turns false straight away.
void CZelp2UDPThread::StopWithin(std::chrono::milliseconds limit) {
    std::shared_ptr<CONTEXTSTRUCT> pContext;
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        pContext = std::move(m_pContext);
        thread = std::move(m_thread);
    }
    if (!pContext) {
        return;
    }
    {
        // Waits for any running sink call to return; once bDeliver is false no datagram is
        // delivered.
        std::lock_guard lock(pContext->deliverMutex);
        pContext->bDeliver = false;
    }
    // The pipe is non-blocking; if it is full, the thread already has a wake-up waiting.
    const std::uint8_t byWake = 1;
    (void)!::write(pContext->anWakePipe[1], &byWake, 1);
    bool bFinished = false;
    {
        std::unique_lock lock(pContext->mutex);
        bFinished = pContext->cv.wait_for(lock, limit, [&pContext] { return pContext->bFinished; });
    }
    // Joined when it has finished within the limit, detached otherwise.
    if (thread.joinable()) {
        if (bFinished) {
            thread.join();
        } else {
            thread.detach(); // it holds its own reference to the context and will not call the sink
        }
    }
}

bool CZelp2UDPThread::IsRunning() const {
    std::lock_guard lock(m_mutex);
    return m_pContext && m_pContext->bSocketUsable.load();
}

// 0 when no link has been started or while the thread has not yet read its port.
std::uint16_t CZelp2UDPThread::LocalPort() const {
    std::lock_guard lock(m_mutex);
    return m_pContext ? m_pContext->wLocalPort.load() : 0;
}
