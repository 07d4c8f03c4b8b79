// The connection's choices that do not need a recorder on the line: where the
// recorder's files go, which EEPROM sizes an Orvi may report, which
// calibration report a type gets, and the calibration-range flags.
#include "link/connect/connect_sequence.h"

#include "core/images/calibration_values.h"
#include "core/images/rid_ranges.h"
#include "core/util/application_title.h"
#include "link/decoding/calibration_check.h"
#include "link/exchange/recorder_identification.h"
#include "link/link_fixture.h"
#include "support/recorder_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace pelagon {
namespace {

// Resets the RID decoding state before and after each test, around the link fixture's own set-up
// and tear-down. Decoder findings from one test therefore do not reach the next.
class ConnectHelpersTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        ResetRidDecoding();
    }
    void TearDown() override
    {
        ResetRidDecoding();
        LinkTest::TearDown();
    }
};

// One row: the user-directory and sub-folder choices, the named user path, and the expected
// folder.
struct FolderCase {
    const char *Name;
    bool UserDirectory;
    bool SubFolder;
    QString UserPath;
    QString Expected; // "%1" the recorder ID
};

TEST_F(ConnectHelpersTest, TheRecorderFolderFollowsTheUsersDirectoryChoice)
{
    // With the user directory and a sub-folder, the folder is the user path plus the ID. Without
    // the sub-folder it is the user path with its trailing slash dropped. With no user path named,
    // or without the user directory, it is the data directory plus the ID.
    const std::vector<FolderCase> cases{
        {"data directory", false, true, QStringLiteral("/home/u/mine"), QStringLiteral("/data/type/%1")},
        {"data directory without sub-folder", false, false, QStringLiteral("/home/u/mine"),
         QStringLiteral("/data/type/%1")},
        {"user directory with sub-folder", true, true, QStringLiteral("/home/u/mine/"),
         QStringLiteral("/home/u/mine/%1")},
        {"user directory itself", true, false, QStringLiteral("/home/u/mine/"), QStringLiteral("/home/u/mine")},
        {"user directory never named", true, false, QString(), QStringLiteral("/data/type/%1")},
    };
    for (const FolderCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case sets up the recorder afresh and takes its ID from serial 1234, so the expected
        // path can put that ID in place of %1.
        test::UseRecorder(TesselZervaNr, 14);
        Core().CurrentLogger.SetSerial(1234);
        Core().CurrentLogger.UpdateRecorderID();
        const QString id = Core().CurrentLogger.RecorderID;
        ASSERT_FALSE(id.isEmpty());
        Core().DataDirectory = QStringLiteral("/data/type/");
        Core().CurrentLogger.UserDirectory = c.UserDirectory;
        Core().UserSubDir = c.SubFolder;
        mainWindow->SetUserDataDirectory(c.UserPath);
        EXPECT_EQ(RecorderFolderPath(), c.Expected.arg(id));
    }
}

struct EepromCase {
    std::uint8_t Firmware;
    std::uint8_t Register11;
    bool Known;
};

TEST_F(ConnectHelpersTest, AnOrviReportsOnlyTheEepromSizesOfItsGeneration)
{
    const std::vector<EepromCase> cases{
        // The generation of firmware 12 to 14: 7 standard, 15 large.
        {12, 7, true},  {12, 15, true},  {14, 23, false}, {13, 0, false},
        // From firmware 15: 15 standard, 23 and 31 large.
        {15, 15, true}, {16, 23, true},  {17, 31, true},  {15, 7, false}, {22, 31, true}, {25, 7, false},
        {22, 11, false},
        // Older firmware and the versions between the generations have no choice.
        {10, 3, true},  {19, 99, true},
    };
    for (const EepromCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "firmware " << int(c.Firmware) << " register 11 " << int(c.Register11));
        test::UseRecorder(VostrelOrviNr, c.Firmware);
        SetVostrelOrviGenerationFlags();
        Core().RidImage[11] = c.Register11;
        // For example, firmware 12 with 15 is known, while firmware 14 with 23 falls outside its
        // generation's sizes and is not.
        EXPECT_EQ(OrviEepromSizeKnown(Core().RidImage), c.Known);
    }
    // Register 11 means something else on other recorders.
    test::UseRecorder(TesselZervaNr, 14);
    Core().RidImage[11] = 99;
    EXPECT_TRUE(OrviEepromSizeKnown(Core().RidImage));
}

struct ReportCase {
    TLoggerType Type;
    std::uint8_t Firmware;
    const char *Marker; // a line only that report has
};

TEST_F(ConnectHelpersTest, EachTypeGetsTheCalibrationReportOfItsConstants)
{
    // Lines that single out a report: the Ti Paine constants and the load cell constants. A
    // "general" report has neither.
    const QString tiPaine = QStringLiteral("\tPaine pressure conversion constants");
    const QString loadCell = QStringLiteral("\tLCbin to load(kg) conversion constants");
    const std::vector<ReportCase> cases{
        {VostrelJXnr, 1, "Ti"},
        {VostrelQVnr, 2, "Ti"},
        {VostrelQVnr, 1, "general"},
        {VostrelLCnr, 1, "load cell"},
        {TesselZervaNr, 14, "general"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const ReportCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << TypeNumber(c.Type) << " firmware " << int(c.Firmware));
        test::UseRecorder(c.Type, c.Firmware);
        // The file is named by type number, 'v' and firmware, so type 12 firmware 14 writes
        // "12v14.RCI". Writing it also leaves a ".CAT" of the same name beside it.
        const QString rci = dir.filePath(QString::number(TypeNumber(c.Type)) + u'v' +
                                         QString::number(c.Firmware) + QStringLiteral(".RCI"));
        ASSERT_TRUE(WriteConnectCalibrationReport(rci));
        EXPECT_TRUE(QFile::exists(dir.filePath(QString::number(TypeNumber(c.Type)) + u'v' +
                                               QString::number(c.Firmware) + QStringLiteral(".CAT"))));
        QFile file(rci);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(file.readAll());
        const QString marker = QString::fromLatin1(c.Marker);
        // Each report must contain its own marker line and not the other's.
        EXPECT_EQ(text.contains(tiPaine), marker == QStringLiteral("Ti"));
        EXPECT_EQ(text.contains(loadCell), marker == QStringLiteral("load cell"));
    }
}

TEST_F(ConnectHelpersTest, RangeFlagsTakeWhatTheDecodersFoundSinceTheCheck)
{
    test::UseRecorder(TesselZervaNr, 14);
    // Both flags start out opposite to what the decoders report, so the check must overwrite them
    // rather than keep them.
    Core().CalibrationRangesFoundInRid = false;
    Core().CalibrationRangesFoundInBackup = true;
    RidDecoding().Temperature.FoundInRid = true;
    RidDecoding().Pressure.FoundInRid = true;
    RidDecoding().Temperature.FoundInBackup = true;
    // Temperature and pressure were both found in the RID, so the RID flag turns true. Pressure
    // was not found in the backup, so the backup flag turns false although it started true.
    CheckCalibrationRangeFlags();
    EXPECT_TRUE(Core().CalibrationRangesFoundInRid);
    // The backup image lacks the pressure range.
    EXPECT_FALSE(Core().CalibrationRangesFoundInBackup);
}

// An image file that cannot be stored is reported by name, once, and the
// step says it failed; what stood there before is left alone.
TEST_F(ConnectHelpersTest, AnImageThatCannotBeWrittenIsReportedToTheUser)
{
    struct ImageCase {
        const char *Extension;
        bool (*Write)();
    };
    // Each write function paired with the extension of the file it stores.
    const std::vector<ImageCase> cases{
        {".RID", &WriteRidFile},
        {".MID", &WriteMidFile},
        {".MED", &WriteMedFile},
        {".MRD", &WriteMrdFile},
    };
    for (const ImageCase &c : cases) {
        SCOPED_TRACE(c.Extension);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        UseType(TesselZervaNr);
        const QString base = dir.filePath(QStringLiteral("12Z0057"));
        // The connect state's and the link's base names both point into the temporary folder, so
        // each write function aims there.
        ConnectState().RecorderBaseName = base;
        Link().MeasurementBaseName = base;
        const QString path = base + QString::fromLatin1(c.Extension);
        ASSERT_TRUE(QDir().mkdir(path)); // a folder in the way: the write must fail
        // Boxes from earlier cases are cleared so the single box counted belongs to this write.
        ClearBoxes();

        EXPECT_FALSE(c.Write());
        // Events are processed before reading, so a box raised through the event loop is counted
        // too.
        QCoreApplication::processEvents();
        const std::vector<Box> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1U);
        // The path appears with native separators.
        EXPECT_TRUE(boxes[0].Text.contains(QDir::toNativeSeparators(path))) << boxes[0].Text.toStdString();
        EXPECT_EQ(boxes[0].Caption, ApplicationTitle());
        EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONERROR);
        // The folder that blocked the write is still there afterwards.
        EXPECT_TRUE(QFileInfo(path).isDir());
    }
}

} // namespace
} // namespace pelagon
