// The sound files of a sound recorder's conversion belong to its result set:
// they replace the older ones only when the whole conversion lands.
#include "conversion_pass_fixture.h"
#include "conversion/result_files/conversion_files.h"
#include "core/services/event_log.h"
#include "core/images/interval_flags.h"
#include "platform/open_file_limit.h"
#include "platform/write_fault.h"
#include "support/file_handles.h"
#include "support/folder_digest.h"
#include "support/logged_boxes.h"

#include <QDir>

#include <sys/resource.h>

namespace pelagon {
namespace {

using test::FolderDigest;

// An echo-sounder recorder whose every measurement after the first records
// one segment: the download is a triple, then per measurement the status
// and 400 sample bytes.
class SoundPassTest : public ConversionPassTest {
protected:
    void SetUp() override
    {
        ConversionPassTest::SetUp();
        UseRecorder(TesselKovraNr, 1);
        // Interval row 1 active, a sound record every measurement (the row's
        // own byte, at 68 in this firmware's layout).
        RegisterImage &mid = Core().MidImage;
        mid[66] = 0x08;
        mid[68] = 1;
        DecodeIntervalFlags(mid);
        ASSERT_TRUE(Core().IntervalFlags[0].Active);
        ASSERT_EQ(Core().IntervalFlags[0].PerIntervalByte, 1);
    }

    // measurements segments whose samples all read sample.
    void WriteSoundDad(int measurements, int sample)
    {
        Values values = Triple(2000, 1000);
        for (int m = 0; m < measurements; ++m) {
            values.push_back(201);
            for (int i = 0; i < 200; ++i)
                values.insert(values.end(), {sample % 256, sample / 256});
        }
        WriteDad(values);
    }

    QString SoundFile(const char *name) const { return dir.filePath(QStringLiteral("3/SSD/") + QLatin1String(name)); }
};

TEST_F(SoundPassTest, ALandedConversionLeavesEachMeasurementsSoundFiles)
{
    WriteSoundDad(3, 7);
    ASSERT_TRUE(Convert()) << (Messages.empty() ? "" : Messages.back().Text.toStdString());
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("3/SSD"))).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"2_1_R.SFS", "2_R.SSC", "2_R.SSD", "3_1_R.SFS", "3_R.SSC", "3_R.SSD", "4_1_R.SFS",
                           "4_R.SSC", "4_R.SSD"}));
    QFile sfs(SoundFile("3_1_R.SFS"));
    ASSERT_TRUE(sfs.open(QIODevice::ReadOnly));
    EXPECT_EQ(sfs.readAll(), "400\r\n 9.25600251763268E-0004\r\n\r\n" + QByteArray("7\r\n").repeated(200));
}

// A second conversion that fails, in its pass or when its files are to take
// their names, leaves the sound files of the first as they were, beside the
// results they belong to, and no temporary file.
TEST_F(SoundPassTest, AConversionThatFailsLeavesTheOlderSoundFiles)
{
    WriteSoundDad(3, 7);
    ASSERT_TRUE(Convert());
    struct Case {
        const char *Name;
        std::optional<TWriteFault> Fault;
        bool FolderForTheLastIndex;
        QString Text;
        QString Caption;
    };
    // A retrieval's download stays, to be converted later.
    const QString kept = RetrievedDownloadKeptText(Path("DAD"));
    const Case cases[] = {
        {"the last measurement's index cannot be created", std::nullopt, true,
         "Cannot create " + SoundFile("4_R.SSC") + ": Filename refers to a directory\rTerminating conversion!",
         "Conversion Error"},
        {"the results' name is held",
         TWriteFault{.NameEnd = QStringLiteral("R.DAT"), .Error = EBUSY, .Step = TFaultStep::Rename}, false,
         "Cannot save file \"" + Path("DAT") + "\": Device or resource busy\rNo result file was replaced.\r" + kept,
         "File handle error"},
        {"a sound file's disk is full", TWriteFault{.NameEnd = QStringLiteral("3_1_R.SFS")}, false,
         "Cannot write file \"" + SoundFile("3_1_R.SFS") + "\": No space left on device\rNo result file was replaced.\r" +
             kept,
         "File handle error"},
    };
    WriteSoundDad(3, 9);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.FolderForTheLastIndex) {
            QFile::remove(SoundFile("4_R.SSC"));
            ASSERT_TRUE(QDir().mkpath(SoundFile("4_R.SSC")));
        }
        const QStringList before = FolderDigest(dir.path());
        Messages.clear();
        {
            SetWriteFault(c.Fault);
            EXPECT_FALSE(Convert());
            SetWriteFault(std::nullopt);
        }
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Text, c.Text);
        EXPECT_EQ(Messages[0].Caption, c.Caption);
        EXPECT_EQ(FolderDigest(dir.path()), before);
        if (c.FolderForTheLastIndex) {
            ASSERT_TRUE(QDir(SoundFile("4_R.SSC")).removeRecursively());
        }
    }
}

// A set of more files than the limit on open files lets the program hold
// (a full echo-sounder memory under a low hard limit) stops at the file that
// finds no handle, named with the system's reason; the box and the log line
// come with handles to spare, and the older sound files and results stay.
TEST_F(SoundPassTest, ASetLargerThanTheLimitOnOpenFilesIsRefusedNamingTheFile)
{
    WriteSoundDad(3, 7);
    ASSERT_TRUE(Convert());
    WriteSoundDad(9, 9);
    const QStringList before = FolderDigest(dir.path());
    // Room for the download, the results and two measurements' sound files:
    // the fourth measurement's segment file finds none.
    constexpr int Room = 12;
    test::LoggedBoxes told;
    bool converted = true;
    {
        const test::ScopedFreeHandleRun run(KeptFreeHandles + Room + 1);
        test::ScopedOpenFileLimit limit(static_cast<rlim_t>(run.Start() + KeptFreeHandles + Room));
        ASSERT_TRUE(limit.Set());
        converted = Convert();
    }
    EXPECT_FALSE(converted);
    const QString text = "Cannot create " + SoundFile("4_1_R.SFS") + ": Too many open files\rTerminating conversion!";
    const std::vector<test::LoggedBoxes::Box> boxes = told.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text.toStdString(), text.toStdString());
    EXPECT_EQ(boxes[0].Caption, "Conversion Error");
    EXPECT_EQ(boxes[0].FreeHandles, 8) << "handles left when the box came up";
    EXPECT_EQ(told.NewLogLines().join(u'|').toStdString(),
              ("Conversion failed: " + LogLineText(text)).toStdString());
    EXPECT_EQ(FolderDigest(dir.path()), before);
}

// A set of more files than the system's usual soft limit on open files lets
// a process hold (1024; a full echo-sounder memory gives about 1900 sound
// files) lands in the program as it starts: here the limit scaled down to
// 256 and 120 measurements' 360 sound files, to keep the test short.
TEST_F(SoundPassTest, ASetOfMoreFilesThanTheSoftLimitOnOpenFilesLands)
{
    rlimit system{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &system), 0);
    if (system.rlim_max < 1024)
        GTEST_SKIP() << "the hard limit on open files is " << system.rlim_max;
    rlimit usual = system;
    usual.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &usual), 0);
    RaiseOpenFileLimit();
    const int measurements = 120;
    WriteSoundDad(measurements, 7);
    const bool converted = Convert();
    ::setrlimit(RLIMIT_NOFILE, &system);
    EXPECT_TRUE(converted) << (Messages.empty() ? "" : Messages.back().Text.toStdString());
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("3/SSD"))).entryList(QDir::Files | QDir::Hidden).size(),
              3 * measurements);
}

} // namespace
} // namespace pelagon
