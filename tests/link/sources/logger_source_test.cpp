/*
 * Tests CreateLoggerSource against scripted replies. A source built from a command byte, a reply
 * length and an acknowledge flag writes the command, followed by U when the flag is set. Read then
 * returns the reply bytes that follow the echo, or nothing when fewer arrive.
 */
#include "link/sources/logger_source.h"

#include "link_fixture.h"

namespace pelagon {
namespace {

class LoggerSourceTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        UseType(TesselZervaNr);
        OpenPort();
    }
};

TEST_F(LoggerSourceTest, WithoutAcknowledgeTheReplyFollowsTheEcho)
{
    Answer(Replies({{0x31, 7, 8, 9}}));
    const auto source = CreateLoggerSource(0x31, 3, false);
    EXPECT_EQ(source->Read(), (Bytes{7, 8, 9}));
    EXPECT_EQ(Written(), Bytes{0x31});
}

TEST_F(LoggerSourceTest, WithAcknowledgeTheReplyComesAfterU)
{
    Answer(Replies({{0x31}, {7, 8}}));
    const auto source = CreateLoggerSource(0x31, 2, true);
    EXPECT_EQ(source->Read(), (Bytes{7, 8}));
    EXPECT_EQ(Written(), (Bytes{0x31, 0x55}));
}

TEST_F(LoggerSourceTest, FailedExchangeGivesNothing)
{
    // Only one of three expected bytes arrives, and after that no reply comes at all; both reads
    // come back empty.
    Answer(Replies({{0x31, 7}}));
    EXPECT_TRUE(CreateLoggerSource(0x31, 3, false)->Read().empty());
    Answer(Replies({}));
    EXPECT_TRUE(CreateLoggerSource(0x31, 3, true)->Read().empty());
}

} // namespace
} // namespace pelagon
