// The link's response operations on a receive list filled by hand: what the transaction engine
// sees of an answer, and what it removes.

#include "link/CZelp2.h"
#include "link/EZelp2Operation.h"
#include "link/Zelp2Frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int PORT = CZelp2::INVALID_PORT; // the response operations never touch the port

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

constexpr int OP_INTERVAL = Zelp2OperationNumber(EZelp2Operation::GetSamplingInterval);

} // namespace

TEST(Zelp2TakeResponse, ReportsTheNewestFrameOfTheTidAndLeavesItInTheList) {
    CZelp2 link;
    std::uint32_t dwStatus = 99;
    std::size_t nLength = 99;
    link.TakeResponse(PORT, OP_INTERVAL, 7, &dwStatus, &nLength, nullptr);
    EXPECT_EQ(dwStatus, zelp2::STATUS_NONE);
    EXPECT_EQ(nLength, 0u);

    link.InsertFrame(Answer(7, zelp2::FLAG_HLD));
    link.InsertFrame(Answer(8, zelp2::FLAG_REJ));
    Zelp2Frame answer = Answer(7, zelp2::FLAG_RSP, {0, 0, 0x0E, 0x10});
    answer.reserved = 0x05; // the status word carries the reserved byte too
    Zelp2FillCrcs(answer);
    link.InsertFrame(answer);

    link.TakeResponse(PORT, OP_INTERVAL, 7, &dwStatus, &nLength, nullptr);
    EXPECT_EQ(dwStatus, Status(zelp2::FLAG_RSP) + 5);
    EXPECT_EQ(nLength, 4u);
    EXPECT_EQ(link.ReceiveListSize(), 3u);

    // With a destination the payload arrives in host order, sized to the frame.
    Bytes destination(64, 0xEE);
    link.TakeResponse(PORT, OP_INTERVAL, 7, &dwStatus, &nLength, &destination);
    ASSERT_EQ(destination.size(), 4u);
    std::uint32_t dwInterval = 0;
    std::memcpy(&dwInterval, destination.data(), 4);
    EXPECT_EQ(dwInterval, 3600u);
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

        std::uint32_t dwStatus = 0;
        std::size_t nLength = 0;
        Bytes destination;
        link.TakeResponse(PORT, OP_INTERVAL, 3, &dwStatus, &nLength, &destination);
        EXPECT_EQ(dwStatus, zelp2::STATUS_CRC_ERROR);
        EXPECT_EQ(nLength, 3u);
        EXPECT_TRUE(destination.empty());
    }
}

TEST(Zelp2TakeResponse, DiscardAndFinishWorkOnOneTid) {
    CZelp2 link;
    link.InsertFrame(Answer(5, zelp2::FLAG_HLD));
    link.InsertFrame(Answer(5, zelp2::FLAG_HLD));
    link.InsertFrame(Answer(6, zelp2::FLAG_HLD));
    link.InsertFrame(Answer(5, zelp2::FLAG_RSP));

    link.DiscardFrames(PORT, 5, Status(zelp2::FLAG_HLD));
    EXPECT_EQ(link.ReceiveListSize(), 2u); // the other TID's hold and the final answer stay

    link.FinishTransaction(PORT, 5);
    EXPECT_EQ(link.ReceiveListSize(), 1u);
    EXPECT_FALSE(link.IsTidIgnored(5)); // it had its answer

    link.FinishTransaction(PORT, 9);
    EXPECT_TRUE(link.IsTidIgnored(9)); // nothing came: a late answer is dropped
    link.InsertFrame(Answer(9, zelp2::FLAG_RSP));
    EXPECT_EQ(link.ReceiveListSize(), 1u);
}
