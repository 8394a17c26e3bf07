#pragma once

// A message poster that keeps what workers post, for tests that run workers without a window.
// Posting may come from any thread; a test may react to a post on the posting thread (to press
// Stop once a value arrived, say).

#include "controller/CMessagePoster.h"
#include "controller/EWindowMessage.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

namespace testsupport {

// One post. Two posts compare equal by id and parameters; the payload is looked at by the test.
struct POSTEDSTRUCT {
    POSTEDSTRUCT() = default;
    // Expected posts are written {id, w, l}, without a payload.
    POSTEDSTRUCT(unsigned nIdIn, std::intptr_t wIn = 0, std::intptr_t lIn = 0,
                 std::shared_ptr<CMessagePayload> payloadIn = nullptr)
        : nId(nIdIn), w(wIn), l(lIn), payload(std::move(payloadIn)) {}

    unsigned nId = 0;
    std::intptr_t w = 0;
    std::intptr_t l = 0;
    std::shared_ptr<CMessagePayload> payload;

    bool operator==(const POSTEDSTRUCT& other) const {
        return nId == other.nId && w == other.w && l == other.l;
    }
};

inline std::ostream& operator<<(std::ostream& os, const POSTEDSTRUCT& posted) {
    return os << "{0x" << std::hex << posted.nId << std::dec << ", " << posted.w << ", " << posted.l << "}";
}

class CRecordingPoster : public CMessagePoster {
public:
    using Reaction = std::function<void(const POSTEDSTRUCT&)>;

    void PostMessage(unsigned nId, std::intptr_t w, std::intptr_t l,
                     std::unique_ptr<CMessagePayload> payload) override {
        POSTEDSTRUCT posted{nId, w, l, std::shared_ptr<CMessagePayload>(std::move(payload))};
        Reaction reaction;
        {
            std::lock_guard lock(m_mutex);
            m_posted.push_back(posted);
            reaction = m_reaction;
        }
        if (reaction)
            reaction(posted);
    }

    // Runs on the posting thread after each post; null stops reacting.
    void React(Reaction reaction) {
        std::lock_guard lock(m_mutex);
        m_reaction = std::move(reaction);
    }

    std::vector<POSTEDSTRUCT> Posted() {
        std::lock_guard lock(m_mutex);
        return m_posted;
    }
    std::vector<POSTEDSTRUCT> All(unsigned nId) {
        std::vector<POSTEDSTRUCT> out;
        for (const POSTEDSTRUCT& posted : Posted())
            if (posted.nId == nId)
                out.push_back(posted);
        return out;
    }
    std::size_t Count(unsigned nId) { return All(nId).size(); }
    std::optional<POSTEDSTRUCT> Last(unsigned nId) {
        auto all = All(nId);
        return all.empty() ? std::nullopt : std::optional<POSTEDSTRUCT>(all.back());
    }
    // The first parameter of every post with this id, in order (the bauds tried, say).
    std::vector<std::intptr_t> Ws(unsigned nId) {
        std::vector<std::intptr_t> out;
        for (const POSTEDSTRUCT& posted : All(nId))
            out.push_back(posted.w);
        return out;
    }
    // Everything but the busy indicator, whose count depends on the probe's pace.
    std::vector<POSTEDSTRUCT> Reports() {
        std::vector<POSTEDSTRUCT> out;
        for (const POSTEDSTRUCT& posted : Posted())
            if (posted.nId != WM_PROBE_BUSY)
                out.push_back(posted);
        return out;
    }
    bool WaitFor(unsigned nId, std::chrono::milliseconds timeout) {
        const auto tDeadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < tDeadline) {
            if (Count(nId) > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_posted.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<POSTEDSTRUCT> m_posted;
    Reaction m_reaction;
};

} // namespace testsupport
