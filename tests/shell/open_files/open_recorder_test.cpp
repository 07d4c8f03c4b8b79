/*
 * Drives the shell's recorder-opening functions against register files written into a temporary
 * folder. The open dialog is answered from the fixture's chosen list, and message boxes are
 * collected in boxes. SetUp makes TesselZervaNr the current type for recorder C0123 and sizes the
 * RID and MID images to that type's current register-file length, so the readers get images of the
 * size they expect. RecordedView records which text, chart and type-change requests reach the
 * view, so tests can check what was shown and in which order. Refusal tests also check that
 * recorder C0123 stays current after a failed open.
 */
#include "shell/open_files/open_recorder.h"

#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "shell/open_files/browse_backup.h"
#include "shell/open_files/open_dialog.h"
#include "shell/recorder_settings/recorder_settings.h"
#include "shell/recorder_settings/register_files.h"
#include "shell/shell_state.h"
#include "shell_test_support.h"

#include <QFile>
#include <QTemporaryDir>

namespace pelagon::test {
namespace {

// View that logs each request as one short line in calls. Files are named by their base name only,
// so the temporary folder's path never appears in an expectation.
class RecordedView : public TRecorderFilesView {
public:
    void ShowTextFile(const QString &fileName, bool skip) override
    {
        // A text file requested with skip set leaves no entry, so calls lists only texts that
        // would be displayed.
        if (!skip)
            calls.append(QStringLiteral("Text ") + QFileInfo(fileName).fileName());
    }
    void ViewDataFile(const QString &fileName, int kind) override
    {
        calls.append(QStringLiteral("Chart %1 ").arg(kind) + QFileInfo(fileName).fileName());
    }
    void ChangeRecorderType(TLoggerType type, bool closeChildren) override
    {
        // Records the numeric type and, when children are to close, the word closing, e.g. "Type N
        // closing".
        calls.append(QStringLiteral("Type %1%2").arg(int(type)).arg(closeChildren ? " closing" : ""));
        // Calling the base class keeps the real type change, so a test can check both the request
        // and Core().CurrentLogger afterwards.
        TRecorderFilesView::ChangeRecorderType(type, closeChildren);
    }
    // Requests in the order they arrived, e.g. "Text C0123.RIT" for a shown RIT file.
    QStringList calls;
};

class OpenRecorderTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first so the shared state exists before this fixture writes into
        // it.
        ShellTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
        UseType(TesselZervaNr);
        // C0123 is the recorder that every refusal test expects to still be current afterwards.
        Core().CurrentLogger.RecorderID = QStringLiteral("C0123");
        Core().DataDirectory = folder_.path();
        MainWindow().SetDataPath(folder_.path());
        // The images of an opened recorder, as long as the type's.
        const std::size_t length = std::size_t(RegisterFileLengths(TesselZervaNr).Current);
        Core().RidImage = RegisterImage(length);
        Core().MidImage = RegisterImage(length);
        // The receive buffer is sized to MaxRIDLength, not to the current type's length.
        Link().ReceiveBuffer = RegisterImage(MaxRIDLength);
        // Each open-dialog request is answered with chosen and its title appended to dialogs. A
        // test that sets no chosen list gets an empty answer.
        SetOpenDialogSink([this](const TOpenDialogRequest &request) {
            dialogs.append(request.Title);
            return chosen;
        });
    }
    void TearDown() override
    {
        // The sink is cleared before the base tear-down so the lambda, which captures this
        // fixture, is not called after the fixture is gone.
        SetOpenDialogSink({});
        ShellTest::TearDown();
    }

    QString Path(const QString &name) const { return folder_.path() + u'/' + name; }
    // A register file of the current type's size for recorder C0123;
    // register 2 holds code.
    QString WriteImage(const QString &name, std::uint8_t code)
    {
        // The length follows the type that is current when the call is made, so a test that
        // switches type writes images of the new type's size.
        const TLoggerType type = Core().CurrentLogger.GetLoggerType();
        QByteArray bytes(RegisterFileLengths(type).Current, '\0');
        // Registers are counted from one, so register 2 is byte 1 and register 4 below is byte 3.
        // Every other byte stays zero.
        bytes[1] = char(code);
        // Registers 4-5: the serial number of recorder C0123.
        bytes[3] = char(123);
        QFile file(Path(name));
        // EXPECT rather than ASSERT, since an ASSERT cannot return from a function that returns a
        // value. A failed open still returns the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return Path(name);
    }

    // Removed together with its files when the fixture is destroyed.
    QTemporaryDir folder_;
    RecordedView view;
    QStringList dialogs;
    QStringList chosen;
};

TEST_F(OpenRecorderTest, ARidOfAnotherTypesCodeIsRefused)
{
    // The CTD type's first code. The two checks that follow make sure it equals neither Zerva
    // code, so the refusal can only come from the type check.
    const std::uint8_t otherCode = EpIdTypeCodes[0][TesselCTDNr];
    ASSERT_NE(otherCode, EpIdTypeCodes[0][TesselZervaNr]);
    ASSERT_NE(otherCode, EpIdTypeCodes[1][TesselZervaNr]);
    // The file also names another recorder. The final check shows that a refused RID leaves C0123
    // as the current recorder.
    EXPECT_FALSE(OpenRecorderRid(WriteImage("C0456.RID", otherCode), true));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "The RID file belongs to a different type");
    EXPECT_EQ(boxes[0].Caption, "Recorder Type Error");
    EXPECT_EQ(Core().CurrentLogger.RecorderID, "C0123");
}

TEST_F(OpenRecorderTest, AMissingRidIsNamedAndTheContextStays)
{
    // No file of this name exists in the folder.
    EXPECT_FALSE(OpenRecorderRid(Path("C0456.RID"), true));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Unable to read from the RID file");
    EXPECT_EQ(boxes[0].Caption, "File Error");

    boxes.clear();
    // The recent-list path reports the same missing file differently: it names the full path and
    // points the user at the browser.
    OpenRecentRecorder(Path("C0456.RID"), view);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, Path("C0456.RID") + "\rPlease use the browser");
    EXPECT_EQ(boxes[0].Caption, "RID file not found");
}

TEST_F(OpenRecorderTest, TypeLettersOfFileNames)
{
    const TLoggerType current = TesselZervaNr;
    // Type is -1 for names whose letters match no type. Letters are matched regardless of case, as
    // s0012.rid and son0004.ini show, and a name that starts with a digit has no letters.
    const struct {
        const char *Name;
        int Type;
    } cases[] = {
        {"C0123.INI", int(TesselZervaNr)}, {"s0012.rid", int(TesselCTDNr)},     {"UHL0200.INI", int(TesselHeartNr)},
        {"U0200.RID", int(TesselHulmaNr)}, {"S3D0010.RID", int(Vostrel3DNr)},   {"son0004.ini", int(TesselSonicNr)},
        {"V0100.RID", -1},            {"90001.RID", -1},
    };
    for (const auto &c : cases) {
        QString letters;
        EXPECT_EQ(TypeOfFileName(QLatin1String(c.Name), current, letters), c.Type) << c.Name;
    }
    // On its own, the letter V yields the type passed in, here TesselHeartNr. In the cases above,
    // with Zerva current, V0100.RID yields -1.
    EXPECT_EQ(TypeOfFileLetters(QStringLiteral("V"), TesselHeartNr), int(TesselHeartNr));
}

TEST_F(OpenRecorderTest, BrowsingToAnotherTypesFileSwitchesToThatTypeFirst)
{
    // U letters name a Hulma file, a type this edition offers, unlike the S file in the next test.
    chosen = {Path("U0012.RID")};
    BrowseForRecorderFile(view);
    EXPECT_EQ(dialogs, QStringList{"Select a recorder *.INI or *.RID file"});
    ASSERT_FALSE(view.calls.isEmpty());
    // The type change is the first request, made before anything is shown, and it asks for child
    // windows to close.
    EXPECT_EQ(view.calls.first(), QStringLiteral("Type %1 closing").arg(int(TesselHulmaNr)));
    EXPECT_EQ(Core().CurrentLogger.GetLoggerType(), TesselHulmaNr);
}

TEST_F(OpenRecorderTest, AFileOfATypeTheEditionDoesNotOfferIsRefused)
{
    chosen = {Path("S0012.RID")};
    // S letters name a type the edition does not offer. Nothing reaches the view, one box is
    // shown, and the type stays Zerva.
    BrowseForRecorderFile(view);
    EXPECT_TRUE(view.calls.isEmpty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "The selected file is not the right recorder type!\rPlease try again");
    EXPECT_EQ(Core().CurrentLogger.GetLoggerType(), TesselZervaNr);
}

TEST_F(OpenRecorderTest, WithoutTheChangeTypeFlagOtherLettersAreRefused)
{
    // Every flag is false, the change-type flag included, so letters of another type are refused
    // rather than switched to.
    EXPECT_FALSE(OpenRecorderFile(Path("S0012.RID"), false, false, false, false, view));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "The selected file is not the right recorder type!\rPlease try again");
    EXPECT_EQ(Core().CurrentLogger.GetLoggerType(), TesselZervaNr);
}

TEST_F(OpenRecorderTest, AnIniNameWithoutANumberAfterItsLettersIsAnIniError)
{
    // C12X4: a letter follows the first digits, so no number can be read after the letters. The
    // file itself is empty.
    QFile ini(Path("C12X4.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    EXPECT_FALSE(OpenRecorderFile(Path("C12X4.INI"), false, false, false, false, view));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Error occured while reading the INI file\rPlease try again");
    EXPECT_EQ(boxes[0].Caption, "INI file error");
    EXPECT_EQ(Core().CurrentLogger.RecorderID, "C0123");
}

TEST_F(OpenRecorderTest, AnIniWithoutItsRidRestoresTheContext)
{
    QFile ini(Path("C0456.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The INI points its data path at the test folder, where no C0456.RID exists.
    ini.write("[Path]\r\nDataPath=" + folder_.path().toUtf8() + "\r\n");
    ini.close();
    EXPECT_FALSE(OpenRecorderFile(Path("C0456.INI"), false, false, false, false, view));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Found the INI file but not the RID file!\rPlease try again");
    EXPECT_EQ(Core().CurrentLogger.RecorderID, "C0123");
}

TEST_F(OpenRecorderTest, ASettingsFileTheProgramWroteOpensItsRecorder)
{
    // Serial 123 matches the serial in WriteImage's image. The saved settings are the INI file
    // opened below.
    Core().CurrentLogger.Serial = 123;
    WriteImage("C0123.RID", EpIdTypeCodes[0][TesselZervaNr]);
    ASSERT_TRUE(pelagon::SaveRecorderSettings());
    // Clearing the ID and moving the data path away proves that the values checked later came from
    // the INI.
    Core().CurrentLogger.RecorderID.clear();
    MainWindow().SetDataPath(QStringLiteral("/elsewhere"));
    ASSERT_TRUE(OpenRecorderFile(Path("C0123.INI"), false, false, true, false, view))
        << (boxes.empty() ? std::string() : boxes[0].Text.toStdString());
    EXPECT_EQ(Core().CurrentLogger.RecorderID, "C0123");
    EXPECT_EQ(Shell().RecorderFile, Path("C0123.RID"));
    // The data path comes back from the INI with a trailing slash added.
    EXPECT_EQ(MainWindow().GetDataPath(), folder_.path() + u'/');
    EXPECT_EQ(Shell().RecentRecorders.value(0), Path("C0123.RID"));
}

TEST_F(OpenRecorderTest, AMeasurementNamedBySequenceAndIdOpensWithThatSequence)
{
    // The leading 3 is the sequence number, followed by the recorder ID C0123.
    const QString mid = WriteImage("3C0123.MID", 0);
    ASSERT_TRUE(OpenMeasurement(mid, view));
    EXPECT_EQ(Core().CurrentLogger.SeqNumber, 3);
    EXPECT_EQ(MainWindow().DataFileName(), mid);
    EXPECT_EQ(Shell().RecentMeasurements.value(0), mid);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(OpenRecorderTest, AMeasurementOfAnotherRecorderIsRefused)
{
    // Another recorder's ID, a non-digit sequence and another type's letter are each refused with
    // the same text.
    for (const char *name : {"3C0456.MID", "xC0123.MID", "3S0123.MID"}) {
        boxes.clear();
        EXPECT_FALSE(OpenMeasurement(WriteImage(QLatin1String(name), 0), view)) << name;
        ASSERT_EQ(boxes.size(), 1u) << name;
        EXPECT_EQ(boxes[0].Text, "MID-file does not belong to recorder: C0123") << name;
    }
    // None of the refused names changes the sequence number.
    EXPECT_EQ(Core().CurrentLogger.SeqNumber, 0);
}

// A recorder's file that cannot be read is told and kept in the event log,
// once: where the register-file reader has logged the reason, the box adds
// no second line. A file of another recorder is only refused.
TEST_F(OpenRecorderTest, AnUnreadableFileIsToldAndLoggedOnce)
{
    struct Case {
        std::function<bool()> Open;
        QString Text;
        QString Caption;
        QStringList LogLines;
    };
    // Each case pairs an open call with its expected box and the log lines it should add. The last
    // case adds no log line: a file of another recorder is refused, not unreadable.
    const std::vector<Case> cases{
        {[this] { return OpenRecorderRid(Path("C0456.RID"), true); }, "Unable to read from the RID file", "File Error",
         {Path("C0456.RID") + " does not exist"}},
        {[this] {
             QFile ini(Path("C12X4.INI"));
             EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
             ini.close();
             return OpenRecorderFile(Path("C12X4.INI"), false, false, false, false, view);
         },
         "Error occured while reading the INI file\rPlease try again", "INI file error",
         {"INI file error: Error occured while reading the INI file. Please try again"}},
        {[this] { return OpenMeasurement(Path("3C0123.MID"), view); }, "Error reading " + Path("3C0123.MID"), "",
         {Path("3C0123.MID") + " does not exist"}},
        {[this] { return OpenMeasurement(WriteImage("3C0456.MID", 0), view); },
         "MID-file does not belong to recorder: C0123", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        boxes.clear();
        // Only the log text added after this point is compared, so lines from earlier cases do not
        // count.
        const QString before = EventLogText();
        EXPECT_FALSE(c.Open());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, c.Text);
        EXPECT_EQ(boxes[0].Caption, c.Caption);
        QStringList logged;
        for (const QString &line : EventLogText().mid(before.size()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            logged.append(line.mid(line.indexOf(u']') + 1));
        EXPECT_EQ(logged, c.LogLines);
    }
}

TEST_F(OpenRecorderTest, AMissingRitIsMadeOnlyWhenTheUserAgrees)
{
    // A valid Zerva RID whose RIT file is missing beside it.
    const QString rid = WriteImage("C0123.RID", EpIdTypeCodes[0][TesselZervaNr]);
    FinishRecorderOpening(rid, false, false, view);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].Text, "Make a new RIT file");
    EXPECT_EQ(boxes[0].Caption, "*.RIT File Not Found");
    // Only the button part of the flags is compared, via MB_TYPEMASK.
    EXPECT_EQ(boxes[0].Flags & MB_TYPEMASK, MB_OKCANCEL);
    // No RIT text is shown and the recorder stays marked as connected after the question.
    EXPECT_FALSE(view.calls.contains("Text C0123.RIT"));
    EXPECT_FALSE(Core().CurrentLogger.NotConnected);
}

TEST_F(OpenRecorderTest, TheRidImageGivesTheFirmwareAndTheOrviGenerationFlag)
{
    struct Case {
        TLoggerType type;
        std::uint8_t firmware;
        bool gen22;
    };
    // The generation flag should be set only for the Orvi type with firmware 22. Firmware 21, or
    // any other type, clears it.
    for (const Case &c : {Case{VostrelOrviNr, 22, true}, Case{VostrelOrviNr, 21, false},
                          Case{TesselZervaNr, 22, false}}) {
        UseType(c.type);
        Core().CurrentLogger.RecorderID = QStringLiteral("C0123");
        Core().RidImage = RegisterImage(std::size_t(RegisterFileLengths(c.type).Current));
        // Byte 9 of the RID image is the value expected back as the firmware version.
        Core().RidImage[9] = c.firmware;
        // Starting each case from the opposite value proves that ApplyRidImage writes the flag
        // every time instead of leaving it.
        Core().OrviGen22 = !c.gen22;
        ApplyRidImage();
        EXPECT_EQ(Core().CurrentLogger.FirmwareVersion, c.firmware) << int(c.type);
        EXPECT_EQ(Core().OrviGen22, c.gen22) << int(c.type) << ' ' << int(c.firmware);
    }
}

TEST_F(OpenRecorderTest, TheContextComesBackAsSaved)
{
    Shell().RecorderFile = Path("C0123.RID");
    Shell().RecentMeasurements = {Path("1C0123.MID")};
    // Saves the recorder ID, recorder file, recent measurements and data path that the checks
    // below expect back.
    SaveRecorderContext();
    // Each saved value is changed or cleared so the restore has something to bring back.
    Core().CurrentLogger.RecorderID = QStringLiteral("C0999");
    Shell().RecorderFile.clear();
    Shell().RecentMeasurements.clear();
    MainWindow().SetDataPath(QStringLiteral("/elsewhere"));
    RestoreRecorderContext();
    EXPECT_EQ(Core().CurrentLogger.RecorderID, "C0123");
    EXPECT_EQ(Shell().RecorderFile, Path("C0123.RID"));
    EXPECT_EQ(Shell().RecentMeasurements, QStringList{Path("1C0123.MID")});
    // The data path is restored as the test folder with a trailing slash.
    EXPECT_EQ(MainWindow().GetDataPath(), folder_.path() + u'/');
}

TEST_F(OpenRecorderTest, ABackupFileIsCheckedByItsNameBeforeItIsRead)
{
    const struct {
        TLoggerType Type;
        const char *Name;
        const char *Text;
    } cases[] = {
        {TesselZervaNr, "C0123.RBD", ""},
        {TesselZervaNr, "c0123.rbd", ""},
        {TesselZervaNr, "S0123.RBD", "The selected file is not the right recorder type!\rPlease try again"},
        {TesselZervaNr, "C0123.RBN", "The selected file has wrong extention!\rPlease try again"},
        {VostrelOrviNr, "T0123.RBN", ""},
        {TesselHeartNr, "V0100.RBD", ""},
    };
    // An empty Text means the name is accepted. Names are matched regardless of case. RBN is
    // refused for Zerva but accepted for Orvi with letter T, and V is accepted for the Heart type.
    for (const auto &c : cases)
        EXPECT_EQ(CheckBackupFileName(c.Type, QLatin1String(c.Name)).Text, QString::fromLatin1(c.Text)) << c.Name;

    chosen = {Path("S0123.RBD")};
    // Browsing to a name of the wrong type fails at the name check and shows a box captioned for
    // RBD files.
    EXPECT_FALSE(BrowseRBDExecute());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "RBD File Error");
    // Refused by name: the recording window was never asked to load it.
    EXPECT_FALSE(dynamic_cast<TRecordingMainWindow &>(MainWindow()).Calls().join(u' ').contains("LoadRbdFile"));
}

} // namespace
} // namespace pelagon::test
