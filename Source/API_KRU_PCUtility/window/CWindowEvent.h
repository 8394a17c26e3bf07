#pragma once

// A worker's message to the window (EWindowMessage ids) as a Qt event; the window hands the
// query messages on to the page that asked. Same shape as the framework's page events.

#include <optional>
#include <string>

#include "controller/CMessagePoster.h"
#include "framework/CPageEvent.h"

class CWindowEvent : public CPageEvent {
public:
    using CPageEvent::CPageEvent;
};

// Log line (text) or, without text, a request to flush the log file.
class CLogLineEvent : public CWindowEvent {
public:
    explicit CLogLineEvent(std::optional<std::string> text);
    const std::optional<std::string>& Text() const { return m_text; }

private:
    std::optional<std::string> m_text;
};
