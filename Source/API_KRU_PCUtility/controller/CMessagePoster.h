#pragma once

// How workers report: a private message with two parameters, optionally carrying a heap payload
// that the receiver owns. Posting never waits for the window's thread.

#include <cstdint>
#include <memory>

#include "model/CMessagePayload.h"

class CMessagePoster {
public:
    virtual ~CMessagePoster() = default;
    virtual void PostMessage(unsigned nId, std::intptr_t w = 0, std::intptr_t l = 0,
                             std::unique_ptr<CMessagePayload> payload = nullptr) = 0;
};
