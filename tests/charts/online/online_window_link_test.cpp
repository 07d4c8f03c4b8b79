/*
 * Runs the online window logic against a simulated recorder through the link fixture. Each test
 * picks a window kind and a recorder type, opens the port, and opens a window whose RID and MID
 * names sit in a temporary folder. The window builds each poll, the exchange sends it and returns
 * the reply bytes, and Accept turns those bytes into memo lines and .ONL rows. The tests cover the
 * start-up command together with the forced measuring wait, a silent poll recorded as a fault, and
 * a write refused after Close.
 */
#include "charts/online/online_window_logic.h"

#include "conversion/state/conversion_state.h"
#include "link/link_fixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace pelagon {
namespace {

using sim::TRecorderSim;
using sim::TSimFault;

class OnlineWindowLinkTest : public LinkTest {
protected:
    // Conversion state is global, so it is cleared on both sides of each test, and the test stops
    // at once if the temporary folder is missing.
    void SetUp() override
    {
        LinkTest::SetUp();
        ResetConversionState();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        ResetConversionState();
        LinkTest::TearDown();
    }

    // The port must be open before the window is opened. Opening at a fixed stamp creates the
    // window's files before the first poll; if Open fails, the error is reported but the window is
    // still returned so the test can continue.
    std::unique_ptr<TOnlineWindowLogic> Window(TOnlineWindowKind kind, TLoggerType type)
    {
        UseType(type);
        OpenPort();
        auto window = std::make_unique<TOnlineWindowLogic>(kind, dir.filePath(QStringLiteral("VoCTD57.RID")),
                                                           dir.filePath(QStringLiteral("3VoCTD57.MID")));
        QString error;
        EXPECT_TRUE(window->Open(TDateTime(46000.0), error)) << error.toStdString();
        return window;
    }

    QTemporaryDir dir;
    TLinkOnlineWindowExchange exchange;
};

// The VostrelCTD poll carries a 2400 forced wait, which the exchange itself waits out before
// reading. The elapsed time is therefore measured around the Poll call alone, not around the
// start-up command.
TEST_F(OnlineWindowLinkTest, TheVostrelCtdMeasuresBeforeItAnswers)
{
    TRecorderSim recorder(VostrelCTDnr, 57);
    ConnectSim(recorder);
    auto window = Window(TOnlineWindowKind::VostrelCTD, VostrelCTDnr);
    ASSERT_TRUE(window->NeedsStartUpCommand());
    ASSERT_TRUE(exchange.StartUpCommand(window->StartUpWithStatus())) << int(Link().LinkErrorCode);
    const std::int64_t before = Now();
    const TOnlineReply reply = exchange.Poll(window->Poll());
    ASSERT_EQ(reply.size(), 10U) << int(Link().LinkErrorCode);
    EXPECT_GE(Now() - before, 2400) << "the forced wait runs inside the exchange";
    QStringList memo;
    QString error;
    ASSERT_TRUE(window->Accept(reply, TDateTime(46000.0), memo, error));
    // One reply gives exactly one memo line.
    ASSERT_EQ(memo.size(), 1);
    ASSERT_FALSE(recorder.Commands().empty());
    EXPECT_EQ(recorder.Commands().front(), 0x09);
}

// The fault is injected on command 2, the temperature window's poll command. The first poll gets
// no answer, yet Accept still succeeds and writes a fault line.
TEST_F(OnlineWindowLinkTest, ASilentPollIsAFaultAndTheNextOneCounts)
{
    TRecorderSim recorder(TesselSarvoFNr, 57);
    recorder.InjectFault(TSimFault::NoAnswer, 0x02);
    ConnectSim(recorder);
    auto window = Window(TOnlineWindowKind::Temperature, TesselSarvoFNr);
    QStringList memo;
    QString error;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(window->Accept(exchange.Poll(window->Poll()), TDateTime(46000.0), memo, error));
    ASSERT_EQ(memo.size(), 2);
    // Faults and readings are numbered separately, so both the first fault and the first reading
    // carry 1.
    EXPECT_EQ(memo[0], QStringLiteral("1\tCom. Fault."));
    EXPECT_TRUE(memo[1].startsWith(QStringLiteral("1\t\t")));
    EXPECT_TRUE(window->LastSucceeded());
}

// After Close, Accept must fail with the .ONL path in its message, and the row written before
// Close must remain. The .ONL name keeps the MID name's stem 3VoCTD57.
TEST_F(OnlineWindowLinkTest, AFileThatFailsMidRunStopsItNamingTheFile)
{
    TRecorderSim recorder(TesselSarvoFNr, 57);
    ConnectSim(recorder);
    auto window = Window(TOnlineWindowKind::Temperature, TesselSarvoFNr);
    QStringList memo;
    QString error;
    ASSERT_TRUE(window->Accept(exchange.Poll(window->Poll()), TDateTime(46000.0), memo, error));
    window->Close();
    EXPECT_FALSE(window->Accept(exchange.Poll(window->Poll()), TDateTime(46000.0), memo, error));
    EXPECT_EQ(error, QStringLiteral("Cannot write file \"%1\": the file is closed")
                         .arg(dir.filePath(QStringLiteral("3VoCTD57.ONL"))));
    QFile written(dir.filePath(QStringLiteral("3VoCTD57.ONL")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // A row starts after a CR LF with its counter padded to five characters, so this pattern
    // matches exactly one written row.
    EXPECT_EQ(written.readAll().count("\r\n    1\t"), 1) << "the written row stays";
}

} // namespace
} // namespace pelagon
