// The link's answer operations on a receive list filled by hand: what the transaction engine sees
// of an answer (status and bytes together, as received), and what it removes.

#include "link/CZelp2.h"
#include "link/Zelp2Frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Zelp2Frame Answer(std::uint16_t wTid, std::uint8_t byFlags, Bytes payload = {}) {
    Zelp2Frame frame;
    frame.address = 0x0042;
    frame.flags = byFlags;
    frame.tid = wTid;
    frame.payload = std::move(payload);
    Zelp2FillCrcs(frame);
    return frame;
}

constexpr std::uint32_t Status(std::uint8_t byFlags) {
    return std::uint32_t{byFlags} << 8;
}

} // namespace

TEST(Zelp2TakeResponse, ReportsTheNewestFrameOfTheTidAndLeavesItInTheList) {
    CZelp2 link;
    CZelp2::ANSWERSTRUCT answer = link.PeekAnswer(7);
    EXPECT_EQ(answer.dwStatus, zelp2::STATUS_NONE);
    EXPECT_EQ(answer.nLength, 0u);
    EXPECT_TRUE(answer.abyPayload.empty());

    link.InsertFrame(Answer(7, zelp2::FLAG_HLD));
    link.InsertFrame(Answer(8, zelp2::FLAG_REJ));
    Zelp2Frame frame = Answer(7, zelp2::FLAG_RSP, {0, 0, 0x0E, 0x10});
    frame.reserved = 0x05; // the status word carries the reserved byte too
    Zelp2FillCrcs(frame);
    link.InsertFrame(frame);

    // Status and bytes come together, as received: the byte order is the engine's business.
    answer = link.PeekAnswer(7);
    EXPECT_EQ(answer.dwStatus, Status(zelp2::FLAG_RSP) + 5);
    EXPECT_EQ(answer.nLength, 4u);
    EXPECT_EQ(answer.abyPayload, (Bytes{0, 0, 0x0E, 0x10}));
    EXPECT_EQ(answer.wAddress, 0x0042);
    EXPECT_EQ(link.ReceiveListSize(), 3u);
}

TEST(Zelp2TakeResponse, BadCrcGivesTheCorruptStatusAndNoPayload) {
    struct Case {
        const char* szName;
        bool bHeader;
    };
    for (const Case c : {Case{"header CRC", true}, Case{"data CRC", false}}) {
        SCOPED_TRACE(c.szName);
        CZelp2 link;
        Zelp2Frame frame = Answer(3, zelp2::FLAG_RSP, {1, 2, 3});
        (c.bHeader ? frame.headerCrc : frame.dataCrc) ^= 0x0100;
        link.InsertFrame(frame);

        const CZelp2::ANSWERSTRUCT answer = link.PeekAnswer(3);
        EXPECT_EQ(answer.dwStatus, zelp2::STATUS_CRC_ERROR);
        EXPECT_EQ(answer.nLength, 3u);
        EXPECT_TRUE(answer.abyPayload.empty());
    }
}

TEST(Zelp2TakeResponse, DiscardAndFinishWorkOnOneTid) {
    CZelp2 link;
    link.InsertFrame(Answer(5, zelp2::FLAG_HLD));
    link.InsertFrame(Answer(5, zelp2::FLAG_HLD));
    link.InsertFrame(Answer(6, zelp2::FLAG_HLD));
    link.InsertFrame(Answer(5, zelp2::FLAG_RSP));

    link.DiscardFrames(5, Status(zelp2::FLAG_HLD));
    EXPECT_EQ(link.ReceiveListSize(), 2u); // the other TID's hold and the final answer stay

    link.FinishTransaction(5);
    EXPECT_EQ(link.ReceiveListSize(), 1u);
    EXPECT_FALSE(link.IsTidIgnored(5)); // it had its answer

    link.FinishTransaction(9);
    EXPECT_TRUE(link.IsTidIgnored(9)); // nothing came: a late answer is dropped
    link.InsertFrame(Answer(9, zelp2::FLAG_RSP));
    EXPECT_EQ(link.ReceiveListSize(), 1u);
}
