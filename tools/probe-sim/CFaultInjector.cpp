#include "CFaultInjector.h"

CFaultInjector::CFaultInjector(const FAULTSETTINGSSTRUCT& settings)
    : m_settings(settings), m_random(settings.dwSeed) {}

double CFaultInjector::Uniform() {
    // Built by hand from the 32-bit output: the library's distributions may differ between
    // implementations, this does not.
    return static_cast<double>(m_random()) / 4294967296.0;
}

bool CFaultInjector::TakeAnswerSlot() {
    if (m_settings.nMuteAfter >= 0 && m_nAnswered >= m_settings.nMuteAfter) {
        return false;
    }
    ++m_nAnswered;
    return true;
}

bool CFaultInjector::TakeBusy(std::span<const std::uint8_t> payload) {
    if (m_settings.nBusy <= 0) {
        return false;
    }
    if (m_busyTries.size() > 4096) {
        m_busyTries.clear(); // requests that were never repeated; do not let them pile up
    }
    const std::vector<std::uint8_t> key(payload.begin(), payload.end());
    int& nTries = m_busyTries[key];
    if (nTries < m_settings.nBusy) {
        ++nTries;
        return true;
    }
    m_busyTries.erase(key);
    return false;
}

bool CFaultInjector::DrawDrop() {
    return Uniform() < m_settings.fDropRate;
}

bool CFaultInjector::DrawCorrupt() {
    // The draw is made even when the count decides, so the random sequence stays the same.
    const bool bDrawn = Uniform() < m_settings.fCorruptRate;
    if (m_nCorrupted < m_settings.nCorruptFirst) {
        ++m_nCorrupted;
        return true;
    }
    return bDrawn;
}

bool CFaultInjector::TakeCorruptCommand(const std::string& strCommand) {
    const auto it = m_settings.corruptCommands.find(strCommand);
    if (strCommand.empty() || it == m_settings.corruptCommands.end() || it->second == 0) {
        return false;
    }
    if (it->second > 0) {
        --it->second;
    }
    return true;
}

void CFaultInjector::CorruptCrc(Zelp2Frame& frame) {
    // Header CRC bytes 0 and 1, data CRC bytes 2 and 3 (only with a payload).
    const std::uint32_t nChoices = frame.length != 0 ? 4 : 2;
    const auto nChoice = static_cast<std::uint32_t>(m_random() % nChoices);
    const auto wMask = static_cast<std::uint16_t>((nChoice % 2 == 0) ? 0xFF00 : 0x00FF);
    if (nChoice < 2) {
        frame.headerCrc = static_cast<std::uint16_t>(frame.headerCrc ^ wMask);
    } else {
        frame.dataCrc = static_cast<std::uint16_t>(frame.dataCrc ^ wMask);
    }
}
