/*
 * Implements the test transport with two locks. The delivery lock guards the started and lost
 * state and is held while any link callback runs, so Stop() waits for a running callback to
 * return. The writes lock guards the recorded writes and line events, and WaitForWrite sleeps on
 * its condition variable. Feed, Lose and Quiet run the link's callbacks directly on the caller's
 * thread.
 */
#include "link/CMemoryPipe.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

CMemoryPipe::~CMemoryPipe() {
    Stop();
}

bool CMemoryPipe::Start(Callbacks callbacks, LINKERRORSTRUCT& error) {
    std::lock_guard lock(m_mutexDeliver);
    if (m_nStartErrno != 0) {
        // The failure happens once: the exchange resets the stored errno, so the next Start
        // succeeds.
        error.nErrno = std::exchange(m_nStartErrno, 0);
        error.strText = std::string("Cannot start the memory pipe: ") + std::strerror(error.nErrno);
        errno = error.nErrno;
        return false;
    }
    m_callbacks = std::move(callbacks);
    m_bStarted = true;
    return true;
}

bool CMemoryPipe::Write(std::span<const std::uint8_t> bytes) {
    {
        std::lock_guard lock(m_mutexDeliver);
        if (m_bLost || m_nWriteErrno != 0 || !m_bStarted) {
            // A lost line wins over a forced write failure, and writing before Start or after Stop
            // fails with EBADF.
            errno = m_bLost ? m_nLostErrno : m_nWriteErrno != 0 ? m_nWriteErrno : EBADF;
            return false;
        }
    }
    {
        std::lock_guard lock(m_mutexWrites);
        m_writes.emplace_back(bytes.begin(), bytes.end());
        m_lineEvents.push_back(ELineEvent::Write);
    }
    // The notify comes after the writes lock is released, so woken waiters can take the lock at
    // once.
    m_cvWrites.notify_all();
    return true;
}

void CMemoryPipe::Stop() {
    std::lock_guard lock(m_mutexDeliver);
    m_bStarted = false;
    // The link's functions are cleared under the delivery lock, so this happens only after any
    // running callback has returned.
    m_callbacks = {};
}

bool CMemoryPipe::SetBreak(bool bOn) {
    std::lock_guard lock(m_mutexWrites);
    m_lineEvents.push_back(bOn ? ELineEvent::BreakOn : ELineEvent::BreakOff);
    return true;
}

void CMemoryPipe::FlushInput() {
    // Feeding happens under the delivery lock, so every byte fed before this is with the link now.
    std::lock_guard lockDeliver(m_mutexDeliver);
    std::lock_guard lock(m_mutexWrites);
    m_lineEvents.push_back(ELineEvent::FlushInput);
}

bool CMemoryPipe::Feed(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(m_mutexDeliver);
    if (!m_bStarted || m_bLost) {
        return false;
    }
    if (m_callbacks.onBytes) {
        m_callbacks.onBytes(bytes);
    }
    return true;
}

void CMemoryPipe::Lose(int nErrno) {
    std::lock_guard lock(m_mutexDeliver);
    // onLost runs at most once, and a second Lose keeps the first errno.
    if (m_bLost) {
        return;
    }
    m_bLost = true;
    m_nLostErrno = nErrno;
    // A line lost before Start still makes later writes fail, but no callback reports it.
    if (m_bStarted && m_callbacks.onLost) {
        m_callbacks.onLost(nErrno);
    }
}

void CMemoryPipe::FailWrites(int nErrno) {
    std::lock_guard lock(m_mutexDeliver);
    m_nWriteErrno = nErrno;
}

void CMemoryPipe::Quiet() {
    std::lock_guard lock(m_mutexDeliver);
    if (m_bStarted && m_callbacks.hasPendingText && m_callbacks.hasPendingText() && m_callbacks.onQuiet) {
        m_callbacks.onQuiet();
    }
}

bool CMemoryPipe::IsStarted() const {
    std::lock_guard lock(m_mutexDeliver);
    return m_bStarted;
}

std::vector<CMemoryPipe::Bytes> CMemoryPipe::Writes() const {
    std::lock_guard lock(m_mutexWrites);
    return m_writes;
}

std::size_t CMemoryPipe::WriteCount() const {
    std::lock_guard lock(m_mutexWrites);
    return m_writes.size();
}

std::vector<CMemoryPipe::ELineEvent> CMemoryPipe::LineEvents() const {
    std::lock_guard lock(m_mutexWrites);
    return m_lineEvents;
}

std::optional<CMemoryPipe::Bytes> CMemoryPipe::WaitForWrite(std::size_t nIndex,
                                                            Clock::time_point deadline) const {
    std::unique_lock lock(m_mutexWrites);
    // The predicate handles spurious wakeups: for nIndex 2 it waits until a third write is
    // recorded, and it gives up only at the deadline.
    if (!m_cvWrites.wait_until(lock, deadline, [&] { return m_writes.size() > nIndex; })) {
        return std::nullopt;
    }
    return m_writes[nIndex];
}
