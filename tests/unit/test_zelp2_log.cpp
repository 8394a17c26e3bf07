/*
 * Checks how CZelp2Log formats and posts frame lines, how it gathers probe text bytes into
 * indented lines, and how CLogStream builds one line from streamed values. MakeFrame sets the
 * length from the payload but computes no CRCs, since only formatting matters here. Frame lines
 * need both a target and the frame switch of SetTarget; collected text needs only a target.
 */
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CLineCollector.h"
#include "link/CLogStream.h"
#include "link/CZelp2Log.h"

namespace {

Zelp2Frame MakeFrame(std::uint8_t flags, std::uint16_t tid, std::uint16_t address, std::uint8_t oem,
                     std::vector<std::uint8_t> payload) {
    Zelp2Frame frame;
    frame.flags = flags;
    frame.tid = tid;
    frame.address = address;
    frame.oem = oem;
    frame.length = static_cast<std::uint16_t>(payload.size());
    frame.payload = std::move(payload);
    return frame;
}

void Feed(CZelp2Log& log, const std::string& text) {
    for (char c : text) {
        log.CollectTextByte(static_cast<std::uint8_t>(c));
    }
}

} // namespace

// A line lists the name of each set flag bit, the TID in five decimal digits, the address and OEM
// in lowercase hex, and the length padded to three after a space. Each payload byte follows as a
// space and two uppercase hex digits. Bit 0x40 adds no name.
TEST(Zelp2Log, FrameLines) {
    using namespace zelp2;
    const struct {
        Zelp2Frame frame;
        const char* szExpected;
    } cases[] = {
        {MakeFrame(FLAG_REQ, 7, 0xFFFF, 0xFF, {0x73}), "  ZELP2 REQ TID:00007,ADR:ffff,OEM:ff   1: 73"},
        {MakeFrame(FLAG_RSP | FLAG_SET, 65535, 0x00AB, 0x05, {}),
         "  ZELP2 RSP SET TID:65535,ADR:00ab,OEM:05   0:"},
        {MakeFrame(0xFF, 0, 0x1234, 0x00, {0x00, 0xAB, 0x0F}),
         "  ZELP2 REQ RSP HLD REJ BSY SET UNS TID:00000,ADR:1234,OEM:00   3: 00 AB 0F"},
        {MakeFrame(0x40, 12345, 0, 0xA0, {}), "  ZELP2 TID:12345,ADR:0000,OEM:a0   0:"}, // no name for 0x40
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CZelp2Log::FormatFrameLine(c.frame), c.szExpected);
    }

    // A 2048-byte payload is not cut: the length fills its field and each byte adds three
    // characters.
    const Zelp2Frame big = MakeFrame(FLAG_RSP, 1, 1, 1, std::vector<std::uint8_t>(2048, 0xEE));
    const std::string strBig = CZelp2Log::FormatFrameLine(big);
    EXPECT_NE(strBig.find("OEM:01 2048: EE EE"), std::string::npos);
    EXPECT_EQ(strBig.size(), std::string("  ZELP2 RSP TID:00001,ADR:0001,OEM:01 2048:").size() + 2048 * 3);
}

TEST(Zelp2Log, FramesPostedOnlyWithTargetAndSwitch) {
    const Zelp2Frame frame = MakeFrame(zelp2::FLAG_REQ, 7, 0xFFFF, 0xFF, {0x73});
    CLineCollector target;
    CZelp2Log log;
    log.LogFrame(frame); // no target yet

    log.SetTarget(&target, false);
    log.LogFrame(frame);
    EXPECT_TRUE(target.Lines().empty());

    log.SetTarget(&target, true);
    log.LogFrame(frame);
    ASSERT_EQ(target.Lines().size(), 1u);
    EXPECT_EQ(target.Lines()[0], "  ZELP2 REQ TID:00007,ADR:ffff,OEM:ff   1: 73");

    log.SetTarget(nullptr, true);
    log.LogFrame(frame);
    log.PostLine("x");
    log.PostFlush();
    EXPECT_EQ(target.Lines().size(), 1u);
    EXPECT_EQ(target.Flushes(), 0);
}

// At 256 characters a line is posted at once, so 300 bytes give one full line and 44 bytes held
// until FlushText.
TEST(Zelp2Log, ProbeTextSplitAtLineEndsAnd256) {
    CLineCollector target;
    CZelp2Log log;
    log.SetTarget(&target, false); // text is logged even with frame logging off

    Feed(log, std::string(300, 'x'));
    ASSERT_EQ(target.Lines().size(), 1u);
    EXPECT_EQ(target.Lines()[0], "  " + std::string(256, 'x'));
    EXPECT_TRUE(log.HasCollectedText());
    log.FlushText();
    ASSERT_EQ(target.Lines().size(), 2u);
    EXPECT_EQ(target.Lines()[1], "  " + std::string(44, 'x'));
    EXPECT_FALSE(log.HasCollectedText());
    log.FlushText(); // nothing collected: nothing posted
    EXPECT_EQ(target.Lines().size(), 2u);

    target.Clear();
    // CR, LF and NUL each end a line, and empty lines are skipped; the LF right after a full
    // 256-character line ends no extra line.
    Feed(log, std::string("ab\r\n\r\ncd") + '\0' + "ef\n" + std::string(256, 'y') + "\n");
    EXPECT_EQ(target.Lines(),
              (std::vector<std::string>{"  ab", "  cd", "  ef", "  " + std::string(256, 'y')}));
    EXPECT_FALSE(log.HasCollectedText());
}

// Bytes fed without a target are not kept, and a byte fed after the target is removed throws away
// what had been collected for the old target.
TEST(Zelp2Log, NoTextWithoutTarget) {
    CLineCollector target;
    CZelp2Log log;
    Feed(log, "before the log\r\n partial");
    EXPECT_FALSE(log.HasCollectedText());

    log.SetTarget(&target, true);
    Feed(log, "old");
    log.SetTarget(nullptr, true);
    Feed(log, "z"); // drops what was collected for a target that is gone
    log.SetTarget(&target, true);
    log.FlushText();
    Feed(log, "new\n");
    EXPECT_EQ(target.Lines(), (std::vector<std::string>{"  new"}));
}

TEST(Zelp2Log, PostLineAndFlushPassThrough) {
    CLineCollector target;
    CZelp2Log log;
    log.SetTarget(&target, false, true);
    EXPECT_TRUE(log.LogsSdi12());
    log.PostLine("  SDI-12 0XA!");
    log.PostLine("");
    log.PostFlush();
    EXPECT_EQ(target.Lines(), (std::vector<std::string>{"  SDI-12 0XA!", ""}));
    EXPECT_EQ(target.Flushes(), 1);
}

// Flush without a target drops the text; with a target it posts one line and starts the next line
// empty, with decimal output again.
TEST(LogStream, FlushPostsOneLineAndStartsOver) {
    CLineCollector target;
    CLogStream stream;
    stream << "discarded " << 1;
    stream.Flush(); // no target registered

    stream.SetTarget(&target);
    stream << "Battery " << std::uint8_t{7} << ' ' << 12.5 << " V, mask 0x" << std::hex << 255;
    stream.Flush();
    stream << "next " << 255 << std::string(" end");
    stream.Flush();
    EXPECT_EQ(target.Lines(), (std::vector<std::string>{"Battery 7 12.5 V, mask 0xff", "next 255 end"}));
    EXPECT_EQ(stream.Text(), "");
}
