/*
 * Wraps a log line, or a flush request, as a WM_LOG_LINE window event.
 */
#include "window/CWindowEvent.h"

#include "controller/EWindowMessage.h"

CLogLineEvent::CLogLineEvent(std::optional<std::string> text)
    : CWindowEvent(WM_LOG_LINE, 0, text ? 1 : 0), m_text(std::move(text)) {}
