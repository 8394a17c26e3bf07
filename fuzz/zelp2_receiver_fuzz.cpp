// libFuzzer target: arbitrary serial bytes through the receiver and frame delivery. Besides memory
// errors it checks that every delivered frame respects the receiver's promises and that a decoded
// frame survives re-encoding in both wire forms.

#include "link/CZelp2Receiver.h"
#include "link/Zelp2Frame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

void Require(bool bCondition) {
    if (!bCondition) {
        std::abort();
    }
}

bool SameFrame(const Zelp2Frame& a, const Zelp2Frame& b) {
    return a.lead == b.lead && a.oem == b.oem && a.address == b.address && a.reserved == b.reserved &&
           a.flags == b.flags && a.tid == b.tid && a.headerCrc == b.headerCrc && a.length == b.length &&
           a.payload == b.payload && a.dataCrc == b.dataCrc;
}

void CheckDelivered(std::span<const std::uint8_t> bytes) {
    Require(bytes.size() >= zelp2::HEADER_SIZE && bytes.size() <= zelp2::MAX_UNSTUFFED);
    Require(bytes[0] == 0x00);
    Require(!(bytes[4] == 0x00 && bytes[5] == zelp2::FLAG_REQ));

    const auto frame = Zelp2DecodeFrame(bytes);
    if (!frame) {
        return;
    }
    Require(frame->payload.size() == frame->length);
    (void)Zelp2CheckCrcs(*frame);

    // The serial form must come back through a fresh receiver as the same frame.
    std::vector<Zelp2Frame> again;
    CZelp2Receiver receiver({[&again](std::span<const std::uint8_t> b) {
                                 const auto f = Zelp2DecodeFrame(b);
                                 Require(f.has_value());
                                 again.push_back(*f);
                             },
                             {},
                             {}});
    const std::vector<std::uint8_t> serial = Zelp2EncodeSerial(*frame);
    Require(serial.size() == Zelp2SerialSize(*frame));
    receiver.Feed(serial);
    Require(again.size() == 1 && SameFrame(again[0], *frame));

    // The datagram minus its checksum byte decodes to the same frame.
    const std::vector<std::uint8_t> udp = Zelp2EncodeUdp(*frame);
    const auto fromUdp = Zelp2DecodeFrame(std::span(udp).first(udp.size() - 1));
    Require(fromUdp.has_value() && SameFrame(*fromUdp, *frame));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);

    // The same bytes as a UDP datagram: decode must never read past its input.
    if (!input.empty()) {
        (void)Zelp2DecodeFrame(input.first(input.size() - 1));
    }

    // Feed in two chunks split by the first byte, so chunk boundaries are explored too.
    CZelp2Receiver receiver({CheckDelivered, [](std::uint8_t) {}, [] {}});
    const std::size_t nSplit = input.empty() ? 0 : input[0] % (input.size() + 1);
    receiver.Feed(input.first(nSplit));
    receiver.Feed(input.subspan(nSplit));
    Require(receiver.Position() <= zelp2::MAX_UNSTUFFED);
    return 0;
}
