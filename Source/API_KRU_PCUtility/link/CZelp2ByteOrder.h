#pragma once

// Puts the wider fields of a response payload into host order, as the command table row of the
// operation the answer belongs to says. Only fields that lie wholly inside an answer of the expected length
// are touched; anything shorter or of another shape is handed over as received, and the decoders then refuse
// it.

#include <cstdint>
#include <span>

struct ZELP2COMMANDSTRUCT;

class CZelp2ByteOrder {
public:
    // In place. Unknown operations and operations whose answer has no wider fields are left alone.
    static void FixUp(int nOperation, std::span<std::uint8_t> payload);
    static void FixUp(const ZELP2COMMANDSTRUCT& command, std::span<std::uint8_t> payload);
};
