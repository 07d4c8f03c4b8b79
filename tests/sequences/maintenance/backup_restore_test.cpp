#include "maintenance/maintenance_fixture.h"
#include "sequences/maintenance/backup_restore.h"
#include "support/box_recorder.h"

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;

class BackupRestore : public MaintenanceTest {
protected:
    // The backup of the connected recorder, as the menu loads it.
    void LoadBackup() { Core().NewSettingsImage = recorder->Rid(); }

    // A type-0 recorder of the newer generation (serial 600) connected, and
    // the backup of a first-series one (serial 500) loaded for it.
    void ConnectOrviWithFirstSeriesBackup()
    {
        Connect(VostrelOrviNr, 600, 23);
        LoadBackup();
        Core().NewSettingsImage.SetWord(4, 500);
        Core().CurrentLogger.SetSerial(500);
        Core().CurrentLogger.UpdateRecorderID();
        Core().RecorderOnLine = false;
        Core().OldOrviRecorder = false;
        Link().OldRecorderFlag = false;
    }

    static TSeqNrView Answer(int snr, int bl, bool changeLimit = false, int limit = 500)
    {
        return [=](TDefSeqNrForm &form) {
            form.Snr = snr;
            form.Bl = bl;
            form.ChangePLRef = changeLimit;
            form.PLimit = limit;
            return true;
        };
    }
};

TEST_F(BackupRestore, BatteryLifeBecomesTheFraction)
{
    const struct {
        int Bl;
        std::uint8_t R16, R17;
    } cases[] = {{100, 255, 255}, {50, 255, 127}, {1, 143, 2}};
    for (const auto &c : cases) {
        UseRecorder(TesselIrvaNr, 10);
        ASSERT_TRUE(SetBackupSequenceNumber(Answer(7, c.Bl)));
        EXPECT_EQ(Core().NewSettingsImage[16], c.R16) << c.Bl;
        EXPECT_EQ(Core().NewSettingsImage[17], c.R17) << c.Bl;
    }
}

TEST_F(BackupRestore, TheDialogShowsTheBackupsNumber)
{
    UseRecorder(TesselIrvaNr, 10);
    RegisterImage &image = Core().NewSettingsImage;
    image.SetWord(43, 40000);
    TDefSeqNrForm shown;
    EXPECT_TRUE(SetBackupSequenceNumber([&](TDefSeqNrForm &form) {
        shown = form;
        return true;
    }));
    EXPECT_EQ(shown.Lrbd, "Seq. number from RBD file: 40000");
    // A number above 9999 is kept: a lower one would let later starts
    // overwrite earlier sequences' files.
    EXPECT_EQ(shown.Snr, 40000);
    EXPECT_EQ(image.Word(43), 40000);
    EXPECT_FALSE(shown.ChangePLRefVisible);
    EXPECT_EQ(image[45], 1);
}

TEST_F(BackupRestore, CancelLeavesTheImage)
{
    UseRecorder(TesselIrvaNr, 10);
    Core().NewSettingsImage.fill(9);
    const RegisterImage before = Core().NewSettingsImage;
    EXPECT_FALSE(SetBackupSequenceNumber([](TDefSeqNrForm &) { return false; }));
    EXPECT_EQ(Core().NewSettingsImage, before);
}

TEST_F(BackupRestore, PressureLimitAndClockTrimPerType)
{
    const struct {
        TLoggerType Type;
        bool Change;
        std::uint8_t R56;
        std::array<std::uint8_t, 4> Limit; // 324, 325, 60, 32
    } cases[] = {
        {TesselLogicNr, true, 29, {3, 232, 232, 0}},
        {TesselLogicNr, false, 29, {9, 9, 9, 9}},
        {VostrelCTDnr, false, 9, {9, 9, 9, 9}},
    };
    for (const auto &c : cases) {
        UseRecorder(c.Type, 3);
        Core().NewSettingsImage.fill(9);
        TDefSeqNrForm shown;
        ASSERT_TRUE(SetBackupSequenceNumber([&](TDefSeqNrForm &form) {
            shown = form;
            return Answer(1, 100, c.Change, 1000)(form);
        }));
        const RegisterImage &image = Core().NewSettingsImage;
        EXPECT_EQ(image[56], c.R56) << TypeNumber(c.Type);
        EXPECT_EQ((std::array<std::uint8_t, 4>{image[324], image[325], image[60], image[32]}), c.Limit)
            << TypeNumber(c.Type) << c.Change;
        if (c.Change) {
            EXPECT_EQ(image[59], 3);
        } else {
            EXPECT_EQ(image[59], 1) << TypeNumber(c.Type); // the start register at its start value
        }
        // The status register (55) and 57, 58 and 39 cleared for the new run.
        EXPECT_EQ((std::array<std::uint8_t, 4>{image[55], image[57], image[58], image[39]}),
                  (std::array<std::uint8_t, 4>{0, 0, 0, 0}))
            << TypeNumber(c.Type);
        EXPECT_EQ(shown.ChangePLRefVisible, c.Type == TesselLogicNr);
    }
}

TEST_F(BackupRestore, TheBackupGoesIntoTheRecorder)
{
    sim::TRecorderSim &sim = Connect(TesselIrvaNr, 1234, 10);
    LoadBackup();
    Core().RecorderOnLine = false;
    port->Close();
    BoxRecorder boxes;
    ASSERT_TRUE(RestoreRecorderBackup(log, Answer(321, 1)));
    const RegisterImage rid = sim.Rid();
    EXPECT_EQ(rid.Word(43), 321);
    EXPECT_EQ(rid[16], 143);
    EXPECT_EQ(rid[17], 2);
    EXPECT_EQ(rid[45], 1);
    ASSERT_GE(log.Lines.size(), 7);
    EXPECT_EQ(log.Lines.mid(0, 5), (QStringList{"Connecting to recorder..\tOK", "Testing for type..\tOK",
                                                "Retrieving recorder ID..\tOK", "Testing ID..\t\tOK",
                                                "Set new sequence number\tOK"}));
    EXPECT_TRUE(log.Lines[5].startsWith("The CRC number is = \t"));
    EXPECT_EQ(log.Lines[6], "Backup data to recorder..\tOK");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Backup operation");
    EXPECT_EQ(log.Panel, "PowOn");
}

TEST_F(BackupRestore, AWrongTypeCodeEndsWithoutABox)
{
    // A recorder of another type answers the same confirm command.
    Connect(TesselIrvaNr, 1234, 10);
    LoadBackup();
    recorder = std::make_unique<sim::TRecorderSim>(TesselSarvoFNr, 1234, 14);
    Core().RecorderOnLine = false;
    BoxRecorder boxes;
    EXPECT_FALSE(RestoreRecorderBackup(log, Answer(1, 100)));
    ASSERT_FALSE(log.Lines.empty());
    EXPECT_EQ(log.Lines.back(), "Testing for type..\tFault");
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(Sent(0x08));
}

TEST_F(BackupRestore, AnIdMismatchAsksAndCancelStops)
{
    Connect(TesselIrvaNr, 1234, 10);
    LoadBackup();
    Core().CurrentLogger.SetSerial(4321);
    Core().CurrentLogger.UpdateRecorderID();
    Core().RecorderOnLine = false;
    std::vector<QString> captions;
    const TMessageSink previous = SetMessageSink([&](const QString &, const QString &caption, int) {
        captions.push_back(caption);
        return IDCANCEL;
    });
    EXPECT_FALSE(RestoreRecorderBackup(log, Answer(1, 100)));
    SetMessageSink(previous);
    EXPECT_EQ(captions, std::vector<QString>{"Recorder ID error"});
    ASSERT_FALSE(log.Lines.empty());
    EXPECT_EQ(log.Lines.back(), "Testing ID..\t\tFault");
    EXPECT_FALSE(Sent(0x08));
}

// A type-0 backup of the other generation than the recorder's asks whether
// to go on with the backup's command forms. Cancel ends the restore and
// changes neither the identification's flag nor the connect's.
TEST_F(BackupRestore, AnOrviOfTheOtherGenerationAsksAgainAndItsCancelChangesNoFlag)
{
    ConnectOrviWithFirstSeriesBackup();
    std::vector<QString> captions;
    QString question;
    const TMessageSink previous = SetMessageSink([&](const QString &text, const QString &caption, int) {
        captions.push_back(caption);
        question = text;
        return captions.size() == 1 ? IDOK : IDCANCEL;
    });
    EXPECT_FALSE(RestoreRecorderBackup(log, Answer(1, 100)));
    SetMessageSink(previous);
    EXPECT_EQ(captions, (std::vector<QString>{"Recorder ID error", "V1 V.S. V2 type errror"}));
    EXPECT_EQ(question, "If the ID numbers are correct\rcommunication problems will occure\r"
                        "The RBD-ID/Recorder-ID are Old/New types\rThe RBD-ID sets the communication parameters\r"
                        "Continue restoring backup?");
    EXPECT_FALSE(Core().OldOrviRecorder);
    EXPECT_FALSE(Link().OldRecorderFlag);
    EXPECT_FALSE(Sent(0x08));
    EXPECT_FALSE(port->IsOpen());
    EXPECT_EQ(log.Panel, "");
}

// Going on, the backup's ID sets the command forms of its write (the older
// ones, echoed and without the acknowledge, for a backup of the first
// series); the flags of the connected recorder stay as they were.
TEST_F(BackupRestore, AnOrviBackupOfTheOtherGenerationWritesInItsOwnFormsOnly)
{
    ConnectOrviWithFirstSeriesBackup();
    std::vector<QString> captions;
    const TMessageSink previous = SetMessageSink([&](const QString &, const QString &caption, int) {
        captions.push_back(caption);
        // What follows the generation's answer is the write.
        if (captions.size() == 2)
            port->ClearWritten();
        return IDOK;
    });
    RestoreRecorderBackup(log, Answer(1, 100));
    SetMessageSink(previous);
    ASSERT_GE(captions.size(), 2u);
    EXPECT_EQ(captions[1], "V1 V.S. V2 type errror");
    EXPECT_TRUE(log.Lines.contains("Testing ID..\t\tOK"));
    EXPECT_TRUE(Sent(0x08));
    // The command, then the first byte of the image with no "U" between.
    const std::vector<std::uint8_t> &written = port->Written();
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[0], 0x08);
    EXPECT_EQ(written[1], Core().NewSettingsImage[1]);
    EXPECT_NE(written[1], 0x55);
    EXPECT_FALSE(Core().OldOrviRecorder);
    EXPECT_FALSE(Link().OldRecorderFlag);
}

} // namespace
} // namespace pelagon
