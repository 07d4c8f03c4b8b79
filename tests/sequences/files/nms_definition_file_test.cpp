/*
 * Tests how measurement-sequence definitions are saved to and loaded from INI files, how the
 * template list is read and written, and how a definition is decoded from the recorder's MID
 * register image. The NmsFiles fixture points the definition directory and template list file into
 * a temporary folder, and Path, Bytes and Put read and write files there. Filled gives a record
 * with every kept field set to a distinct value. KeptFor predicts which of its sections survive a
 * round trip for a given type, the rest coming back as in an empty record. Other tests feed the
 * readers hand-written INI text, faulty files and refused writes, checking clamping, defaults, the
 * boxes shown and that files are not written over.
 */
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/services/event_log.h"
#include "platform/utf8_text.h"
#include "platform/write_fault.h"
#include "sequences/files/nms_definition_file.h"
#include "sequences/templates/template_dialogs.h"
#include "sequences_fixture.h"
#include "support/box_recorder.h"
#include "support/recorder_setup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <vector>

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;

// Types named by raw index: 0 is a two-interval type, 23 one with row sections, and 4 one whose
// image decoding depends on firmware, as the tests below use them.
constexpr auto Type0 = static_cast<TLoggerType>(0);
constexpr auto Type4 = static_cast<TLoggerType>(4);
constexpr auto Type23 = static_cast<TLoggerType>(23);

class NmsFiles : public SequencesTest {
protected:
    // The base setup runs first; the directory and template list are then pointed into the
    // temporary folder, so definitions and template lists written here land in it.
    void SetUp() override
    {
        SequencesTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        Sequences().NmsDirectory = dir_.path();
        Sequences().TemplateListFile = dir_.filePath(QStringLiteral("Templets.INI"));
    }
    // A definition file is its base name plus ".INI" in that folder, so "MST1" becomes MST1.INI.
    QString Path(const QString &base) const { return dir_.filePath(base + QStringLiteral(".INI")); }
    QByteArray Bytes(const QString &path) const
    {
        QFile file(path);
        // An unreadable file compares as "<missing>" rather than as empty, so a vanished file
        // cannot match expected bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void Put(const QString &path, const QByteArray &bytes) const
    {
        QFile file(path);
        // A failed ASSERT here only leaves Put, not the calling test body.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir_;
};

// A record with a value in every field a file keeps.
TNmsFileRecord Filled()
{
    TNmsFileRecord r;
    r.NmsFileMultiInterval = 1;
    r.NmsFileInterval = {2, 3, 4, 1, 9};
    r.NmsFileInterval1 = {1, 2, 3, 400};
    r.NmsFileInterval2 = {4, 5, 6, 700};
    for (std::uint16_t k = 0; k < 7; ++k) {
        // Row k carries distinct times and exactly one of the seven flags (DB5 on row 0, Dsb on 1,
        // up to DB15 on 6), so a flag read back under the wrong row or key shows.
        r.NmsFileRows[k] = TIntervalRow{.Dh = k, .Dm = std::uint16_t(k + 10), .Ds = std::uint16_t(k + 20),
                                        .Dn = std::uint16_t(k + 100), .Dg = std::uint16_t(k + 3),
                                        .Dsb = k == 1, .Drf = k == 2, .Dbl = k == 3, .Dacc = k == 4,
                                        .DB10 = k == 5, .DB15 = k == 6, .DB5 = k == 0};
        // Different moduli keep the primary and GPS arrays from matching each other, so swapped
        // sections are caught.
        r.NmsFilePrimary[k] = k % 3;
        r.NmsFileGps.MgpsPrimary[k] = k % 2;
        r.NmsFileGps.MgpsSpecial[k] = k % 3;
        r.NmsFileGps.MgpsAfterGood[k] = (k + 1) % 3;
    }
    for (std::uint8_t k = 0; k < 14; ++k)
        r.NmsFileSequence[k] = std::uint8_t(k % 7 + 1);
    r.NmsFileGps.Good = 2;
    r.NmsFileGps.AfterGood = 1;
    r.NmsFileGps.DoSpecial = 2;
    r.NmsFileGps.Primary = false;
    r.NmsFileGps.Correction = {1, 2, 3, 4};
    r.NmsFileGps.SpecialInterval = {1, 2, 3, 44};
    r.NmsFileGps.Position = {0, 1, 45, 170, 2};
    return r;
}

// What a type keeps of a record: its own sections, the rest as read by default.
TNmsFileRecord KeptFor(TLoggerType type, const TNmsFileRecord &saved, const TNmsFileRecord &before)
{
    TNmsFileRecord kept = saved;
    // Interval1 and Interval2 survive only for ClassicVostrelTypes, rows, primaries and sequence
    // only for TesselLineTypes, and the GPS block only for TesselGPSNr; any other section comes
    // back as in before.
    if (!ClassicVostrelTypes[type]) {
        kept.NmsFileInterval1 = before.NmsFileInterval1;
        kept.NmsFileInterval2 = before.NmsFileInterval2;
    }
    if (!TesselLineTypes[type]) {
        kept.NmsFileRows = before.NmsFileRows;
        kept.NmsFilePrimary = before.NmsFilePrimary;
        kept.NmsFileSequence = before.NmsFileSequence;
    }
    if (type != TesselGPSNr)
        kept.NmsFileGps = before.NmsFileGps;
    return kept;
}

TEST_F(NmsFiles, TemplateRoundTripDropsOnlyTheStartSeconds)
{
    // Runs the round trip for four types, each checked against what KeptFor keeps for it.
    for (const TLoggerType type : {Type0, Type4, TesselGPSNr, Type23}) {
        SCOPED_TRACE(int(type));
        UseRecorder(type, 1);
        NmsTemplateName() = QStringLiteral("MST1");
        NmsFileDescription() = QStringLiteral("my sequence");
        const TNmsFileRecord saved = Filled();
        Sequences().Nms.File = saved;
        // Saved with a start of 7:08:59, the load returns 7:08:00, so only whole minutes are kept.
        ASSERT_TRUE(SaveNmsDefinitionFile(NmsTemplateKind, EncodeDateTime(2024, 5, 6, 7, 8, 59, 0)));
        // Saving fills in the model name from the recorder type table; the load brings it back
        // together with the type as model index.
        const QString modelName = Sequences().Nms.File.NmsFileModelName;
        EXPECT_EQ(modelName, Utf8ToQString(RecorderTypes[type].ModelName));

        // A default record is put in place before the read, so sections a type does not read stay
        // at its values.
        const TNmsFileRecord before;
        Sequences().Nms.File = before;
        NmsFileDescription().clear();
        TDateTime start;
        ASSERT_TRUE(LoadNmsDefinitionFile(start));
        EXPECT_EQ(start, EncodeDateTime(2024, 5, 6, 7, 8, 0, 0));
        EXPECT_EQ(NmsFileDescription(), "my sequence");
        TNmsFileRecord expected = KeptFor(type, saved, before);
        expected.NmsFileModelName = modelName;
        expected.NmsFileModelIndex = int(type);
        EXPECT_EQ(Sequences().Nms.File, expected);
        QFile::remove(Path(QStringLiteral("MST1")));
    }
}

// Keys ignore case: the blink flag is one key, written once, and read
// whichever way it is spelled.
TEST_F(NmsFiles, BlinkFlagIsOneKey)
{
    UseRecorder(Type23, 1);
    IniFile ini;
    WriteNmsDefinition(ini, Filled(), TDateTime(45000), Type23);
    // Lowering the whole text and counting "\ndbl4=" finds row 4's blink key once, whatever case
    // the writer used.
    EXPECT_EQ(ini.ToText().toLower().count(QStringLiteral("\ndbl4=")), 1);

    TNmsFileRecord record;
    TDateTime start;
    // Row keys are numbered from 1: Dbl1 sets row 0 and DBL2 row 1, in either spelling.
    ASSERT_TRUE(ReadNmsDefinition(IniFile::FromText(u"[MI]\nDbl1=1\n"), record, start, Type23));
    EXPECT_TRUE(record.NmsFileRows[0].Dbl);
    ASSERT_TRUE(ReadNmsDefinition(IniFile::FromText(u"[MI]\nDBL2=1\n"), record, start, Type23));
    EXPECT_TRUE(record.NmsFileRows[1].Dbl);
}

TEST_F(NmsFiles, MissingFileGivesTheReaderDefaultsAndIsLeftEmpty)
{
    UseRecorder(TesselGPSNr, 1);
    // Set so the default GPS correction can be seen to come from the sequence settings.
    SequenceSettings().GpsCorrection = {5, 6, 7, 8};
    // The built-in default name has no file in the fresh folder; loading it creates --------.INI,
    // gives reader defaults and puts the start at 23:50 today.
    NmsTemplateName() = QString::fromUtf16(NmsBuiltInDefaultName);
    TDateTime start;
    ASSERT_TRUE(LoadNmsDefinitionFile(start));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("--------"))));
    EXPECT_EQ(start.value, std::floor(Now().value) + EncodeTime(23, 50, 0, 0).value);

    const TNmsFileRecord &r = Sequences().Nms.File;
    EXPECT_EQ(NmsFileDescription(), "Default");
    EXPECT_EQ(r.NmsFileModelIndex, int(TesselGPSNr));
    EXPECT_EQ(r.NmsFileMultiInterval, 0);
    EXPECT_EQ(r.NmsFileInterval, (std::array<std::uint16_t, 5>{0, 1, 0, 0, 0}));
    for (const TIntervalRow &row : r.NmsFileRows)
        EXPECT_EQ(row, (TIntervalRow{.Dm = 1, .Dn = 10000}));
    EXPECT_EQ(r.NmsFileSequence, (TIntervalSequence{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(r.NmsFileGps.Primary);
    EXPECT_EQ(r.NmsFileGps.Correction, (std::array<std::uint16_t, 4>{5, 6, 7, 8}));
    EXPECT_EQ(r.NmsFileGps.SpecialInterval, (std::array<std::uint16_t, 4>{0, 1, 0, 1}));
    EXPECT_EQ(r.NmsFileGps.Position, (TGpsOptionBlock{1, 0, 60, 20, 3}));
    // The start-up position keeps its own format code.
    EXPECT_EQ(SequenceSettings().GpsPosition[4], 0);

    // For a two-interval type the missing file gives both intervals as 0, 1, 0, 65000.
    UseRecorder(Type0, 1);
    ASSERT_TRUE(LoadNmsDefinitionFile(start));
    EXPECT_EQ(Sequences().Nms.File.NmsFileInterval1, (std::array<std::uint16_t, 4>{0, 1, 0, 65000}));
    EXPECT_EQ(Sequences().Nms.File.NmsFileInterval2, (std::array<std::uint16_t, 4>{0, 1, 0, 65000}));
}

// A file written for a two-interval recorder, read for a Tessel one: its
// PTNr names type 0, but the sections read are type 23's.
TEST_F(NmsFiles, SectionsFollowTheCurrentTypeNotThePTNr)
{
    IniFile ini;
    WriteNmsDefinition(ini, Filled(), TDateTime(45000), Type0);
    // A file written for type 0 has no MI section.
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("MI")));
    TNmsFileRecord record;
    TDateTime start;
    // Read as type 23, the model index 0 comes from the file's PTNr, Interval1 is not read and
    // stays zero, and the rows, lacking MI, take the defaults Dm 1 and Dn 10000.
    ASSERT_TRUE(ReadNmsDefinition(ini, record, start, Type23));
    EXPECT_EQ(record.NmsFileModelIndex, 0);
    EXPECT_EQ(record.NmsFileInterval1, (std::array<std::uint16_t, 4>{}));
    EXPECT_EQ(record.NmsFileRows[0], (TIntervalRow{.Dm = 1, .Dn = 10000}));
}

TEST_F(NmsFiles, BadNumbersTakeTheDefaultOrAreClamped)
{
    struct Case {
        const char16_t *Line;
        int Expected;
        std::function<int(const TNmsFileRecord &)> Value;
    };
    // Makes a reader of one row-0 field through a member pointer; key suffix 1 addresses row 0.
    auto row0 = [](std::uint16_t TIntervalRow::*f) {
        return [f](const TNmsFileRecord &r) { return int(r.NmsFileRows[0].*f); };
    };
    // Out-of-range numbers clamp to the nearest bound (Dn 70000 to 65535, Dm 75 to 59, DIS 9 to 7,
    // Prim 5 to 2, IM 7 to 1), zero Dn or DIS rises to 1, and text that is no number takes the
    // field's default (Dn 10000, DIS 1, m 1).
    const std::vector<Case> cases = {
        {u"[MI]\nDn1=70000", 65535, row0(&TIntervalRow::Dn)},
        {u"[MI]\nDn1=0", 1, row0(&TIntervalRow::Dn)},
        {u"[MI]\nDn1=many", 10000, row0(&TIntervalRow::Dn)},
        {u"[MI]\nDm1=-5", 0, row0(&TIntervalRow::Dm)},
        {u"[MI]\nDm1=75", 59, row0(&TIntervalRow::Dm)},
        {u"[MI]\nDh1=1000", 99, row0(&TIntervalRow::Dh)},
        {u"[MI]\nDg1=300", 255, row0(&TIntervalRow::Dg)},
        {u"[MI]\nDIS1=9", 7, [](const TNmsFileRecord &r) { return int(r.NmsFileSequence[0]); }},
        {u"[MI]\nDIS1=0", 1, [](const TNmsFileRecord &r) { return int(r.NmsFileSequence[0]); }},
        {u"[MI]\nDIS1=x", 1, [](const TNmsFileRecord &r) { return int(r.NmsFileSequence[0]); }},
        {u"[MI]\nPrim1=5", 2, [](const TNmsFileRecord &r) { return int(r.NmsFilePrimary[0]); }},
        {u"[I]\nSecondary=999", 255, [](const TNmsFileRecord &r) { return int(r.NmsFileInterval[4]); }},
        {u"[I]\nm=x", 1, [](const TNmsFileRecord &r) { return int(r.NmsFileInterval[1]); }},
        {u"[Gen]\nIM=7", 1, [](const TNmsFileRecord &r) { return int(r.NmsFileMultiInterval); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Line).toStdString());
        TNmsFileRecord record;
        TDateTime start;
        ASSERT_TRUE(ReadNmsDefinition(IniFile::FromText(c.Line), record, start, Type23));
        EXPECT_EQ(c.Value(record), c.Expected);
    }
}

// A start that cannot be a time of day: the file and key are named and the
// record and start stay as they were.
TEST_F(NmsFiles, BadStartHourOrMinuteKeepsThePreviousRecord)
{
    UseRecorder(Type23, 1);
    const struct {
        const char *Text;
        const char *Key;
    } cases[] = {{"SHour=24", "SHour"}, {"SHour=x", "SHour"}, {"SMin=60", "SMin"}, {"SMin=-1", "SMin"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        NmsTemplateName() = QStringLiteral("Bad");
        // The file also sets h=5 under [I], so an unchanged record shows nothing of a rejected
        // file was applied.
        Put(Path(QStringLiteral("Bad")), QByteArray("[I]\r\nh=5\r\n[Start]\r\n") + c.Text + "\r\n");
        Sequences().Nms.File = Filled();
        // A sentinel start that a rejected load must leave untouched.
        TDateTime start(123.5);
        BoxRecorder boxes;
        EXPECT_FALSE(LoadNmsDefinitionFile(start));
        EXPECT_EQ(start.value, 123.5);
        EXPECT_EQ(Sequences().Nms.File, Filled());
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_TRUE(boxes.Texts()[0].contains(Path(QStringLiteral("Bad"))));
        EXPECT_TRUE(boxes.Texts()[0].contains(QString::fromLatin1(c.Key)));
    }
}

// A definition file the disk refuses is told in a box naming the file and
// the reason, and logged; the file stays as it was. Reading it still gives
// the definition; saving it fails.
TEST_F(NmsFiles, AFileTheDiskRefusesIsToldAndLogged)
{
    UseRecorder(Type23, 1);
    NmsTemplateName() = QStringLiteral("Full");
    const QString path = Path(QStringLiteral("Full"));
    Put(path, "[Start]\r\nSHour=5\r\n");
    const QString told =
        QStringLiteral("Cannot write file \"") + QDir::toNativeSeparators(path) + QStringLiteral("\": No space left on device");
    // Counts log entries carrying the expected text, or -1 when the log cannot be opened;
    // comparing with max(before, 0) + 2 copes with a log that did not exist before.
    const auto loggedTimes = [&told] {
        QFile log(EventLog::LogPath());
        return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()).count(QStringLiteral("File error: ") + told)
                                             : -1;
    };
    const qsizetype loggedBefore = loggedTimes();
    // Writes to Full.INI fail while fault lives, and the expected text reports them as no space
    // left on the device.
    const ScopedWriteFault fault({QStringLiteral("Full.INI")});
    BoxRecorder boxes;
    TDateTime start;
    // Loading still succeeds from the file's content; between the load and the save two boxes
    // appear, both with the same write error.
    EXPECT_TRUE(LoadNmsDefinitionFile(start));
    EXPECT_FALSE(SaveNmsDefinitionFile(NmsTemplateKind, start));
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    for (const BoxRecorder::Box &box : boxes.Boxes()) {
        EXPECT_EQ(box.Text, told);
        EXPECT_EQ(box.Caption, QStringLiteral("File error"));
        EXPECT_EQ(box.Flags & MB_ICONMASK, MB_ICONERROR);
    }
    // The refused writes leave the original bytes.
    EXPECT_EQ(Bytes(path), "[Start]\r\nSHour=5\r\n");
    EXPECT_EQ(loggedTimes(), std::max<qsizetype>(loggedBefore, 0) + 2);
}

// A definition file or template list that is there but cannot be read is
// told with its reason, never taken for a missing one, and never written
// over: a save would replace what it could not read. A definition read so
// keeps the previous record and start.
TEST_F(NmsFiles, AFileThatCannotBeReadIsToldAndNeverWrittenOver)
{
    UseRecorder(Type23, 1);
    NmsTemplateName() = QStringLiteral("Big");
    // Too large for a settings file: there, but no settings reader takes it.
    const QByteArray big = QByteArray("[Start]\r\nSHour=5\r\n") + QByteArray(4 * 1024 * 1024, ';');
    struct Case {
        const char *what;
        QString path;
        std::function<void()> run;
    };
    // Each case writes the oversized file at its path, runs one operation and expects exactly one
    // box giving the read reason, with the file unchanged.
    const std::vector<Case> cases{
        {"reading a definition", Path(QStringLiteral("Big")),
         [] {
             Sequences().Nms.File = Filled();
             TDateTime start(123.5);
             EXPECT_FALSE(LoadNmsDefinitionFile(start));
             EXPECT_EQ(start.value, 123.5);
             EXPECT_EQ(Sequences().Nms.File, Filled());
         }},
        {"saving a definition", Path(QStringLiteral("Big")),
         [] { EXPECT_FALSE(SaveNmsDefinitionFile(NmsTemplateKind, TDateTime(45000))); }},
        {"appending to the template list", Sequences().TemplateListFile, [] { EXPECT_FALSE(SaveTemplateList(true)); }},
        {"rewriting the template list", Sequences().TemplateListFile,
         [] {
             Sequences().Templates = {{QStringLiteral("MST1")}, {QStringLiteral("one")}, {}, {}, 0, 1, true};
             EXPECT_FALSE(SaveTemplateList(false));
         }},
        {"reading the template list", Sequences().TemplateListFile,
         [] {
             // Templates cleared so a false Read shows the failed load did not mark the list as
             // read.
             Sequences().Templates = {};
             EXPECT_FALSE(LoadTemplateList());
             EXPECT_FALSE(Sequences().Templates.Read);
         }},
        // The only box is the one that says why: not "There are no templates listed".
        {"choosing a template", Sequences().TemplateListFile,
         [] {
             // The chooser must not be reached, since the list it would show could not be read.
             EXPECT_FALSE(SelectTemplate([](TTemplateListState &) {
                 ADD_FAILURE() << "no list to choose from";
                 return true;
             }));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.path, big);
        BoxRecorder boxes;
        c.run();
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Cannot read file \"") + c.path +
                                                      QStringLiteral("\". It is larger than 4194304 bytes, too "
                                                                     "large for a settings file.")});
        for (const BoxRecorder::Box &box : boxes.Boxes()) {
            EXPECT_EQ(box.Caption, QStringLiteral("File error"));
            EXPECT_EQ(box.Flags & MB_ICONMASK, MB_ICONERROR);
        }
        EXPECT_TRUE(Bytes(c.path) == big);
    }
}

TEST_F(NmsFiles, NamesThatAreNoPlainBaseNameAreRefused)
{
    // A parent path, an empty name and a name with a backslash are refused by both load and save,
    // with two boxes in all.
    for (const QString &name : {QStringLiteral("../x"), QStringLiteral(""), QStringLiteral("a\\b")}) {
        NmsTemplateName() = name;
        BoxRecorder boxes;
        TDateTime start;
        EXPECT_FALSE(LoadNmsDefinitionFile(start));
        EXPECT_FALSE(SaveNmsDefinitionFile(NmsTemplateKind, start));
        EXPECT_EQ(boxes.Texts().size(), 2u);
    }
}

TEST_F(NmsFiles, ProgramWrittenFilesCarryTheirDescriptions)
{
    // UseRecorder returns the logger, whose RecorderID and SeqNumber appear in the descriptions.
    TCurrentLogger &logger = UseRecorder(Type23, 1);
    logger.RecorderID = QStringLiteral("V1234");
    logger.SeqNumber = 17;
    const struct {
        int Kind;
        const char *Base;
        const char *Desc;
    } cases[] = {
        {NmsRecorderKind, "MS-RID", "Selected Recorder V1234 MS-definition"},
        {NmsMeasurementKind, "MS-MID", "Selected measurement sequence nr. 17 for Recoder V1234"},
        {NmsOnlineKind, "MS-ONL", "On line Recorder V1234 MS-definition"},
    };
    for (const auto &c : cases) {
        // Each kind writes its own base name with a description built from the recorder ID and,
        // for a measurement, the sequence number; PTNr holds 24 for type 23.
        ASSERT_TRUE(SaveNmsDefinitionFile(c.Kind, TDateTime(45000)));
        const IniFile ini(Path(QString::fromLatin1(c.Base)));
        EXPECT_EQ(ini.ReadString(QStringLiteral("Gen"), QStringLiteral("Desc"), QString()), c.Desc);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Gen"), QStringLiteral("PTNr"), 0), 24);
    }
}

// ---- Template list ----

TEST_F(NmsFiles, AppendingBeforeTheListWasReadCountsTheFile)
{
    // The list file has 2 entries and index 1 but was never loaded; appending writes the new entry
    // under number 2, counts it as the third and leaves the index alone.
    Put(Sequences().TemplateListFile, "[Count]\r\nIndex=1\r\nNumber=2\r\n");
    NmsTemplateName() = QStringLiteral("MST9");
    NmsFileDescription() = QStringLiteral("third");
    Sequences().Nms.File.NmsFileMultiInterval = 1;
    Sequences().Nms.File.NmsFileModelName = QStringLiteral("Tessel V");
    ASSERT_TRUE(SaveTemplateList(true));
    const IniFile ini(Sequences().TemplateListFile);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Templates"), QStringLiteral("2 Name"), QString()), "MST9");
    EXPECT_EQ(ini.ReadString(QStringLiteral("Templates"), QStringLiteral("2 Desc"), QString()), "third");
    // MultiInterval 1 is listed as "Multible Intervals", with the model name under PRT.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Templates"), QStringLiteral("2 IT"), QString()), "Multible Intervals");
    EXPECT_EQ(ini.ReadString(QStringLiteral("Templates"), QStringLiteral("2 PRT"), QString()), "Tessel V");
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Count"), QStringLiteral("Number"), 0), 3);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Count"), QStringLiteral("Index"), 0), 1);
}

TEST_F(NmsFiles, TemplateCountIsCappedAndTheIndexKeptInsideTheList)
{
    const struct {
        const char16_t *Text;
        int Count;
        int Index;
    } cases[] = {
        {u"[Count]\nNumber=2000000000\nIndex=5", MaxTemplateCount, 5},
        {u"[Count]\nNumber=3\nIndex=7", 3, 2},
        {u"[Count]\nNumber=3\nIndex=-2", 3, 0},
        {u"[Count]\nNumber=-4\nIndex=1", 0, 0},
        {u"[Count]\nNumber=x", 0, 0},
    };
    // The count is capped at MaxTemplateCount, an index past the end goes to the last entry (7 of
    // 3 to 2), a negative one to 0, and a negative or non-numeric count gives an empty list; the
    // name list is sized to the count.
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Text).toStdString());
        const TTemplateList list = ReadTemplateList(IniFile::FromText(c.Text));
        EXPECT_EQ(list.Count, c.Count);
        EXPECT_EQ(list.Index, c.Index);
        EXPECT_EQ(list.Names.size(), c.Count);
    }
}

// ---- Measurement image ----

class ImageDefinition : public NmsFiles {
protected:
    // Replaces the MID image with a new 256-register one on each call, so registers set for an
    // earlier case do not carry over.
    static RegisterImage &Image()
    {
        RegisterImage &image = Core().MidImage;
        image = RegisterImage(256);
        return image;
    }
};

TEST_F(ImageDefinition, RowsDecodePerFirmwareClass)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        std::uint8_t Flags;
        TIntervalRow Expected;
    };
    // Row 1's registers: 67, 68 = 125 (0x7D, 0x00), 69 = 9, 70 = 4, count 300.
    const Case cases[] = {
        {Type23, 1, 0x01, {.Ds = 125, .Dn = 300, .Dg = 4}},
        {Type23, 1, 0x02, {.Dh = 2, .Dm = 5, .Dn = 300, .Dg = 4}},
        {Type23, 1, 0x04, {.Dh = 125, .Dn = 300, .Dg = 4}},
        {Type4, 11, 0x00, {.Dh = 2, .Dm = 5, .Ds = 4, .Dn = 300, .Dg = 9}},
        {Type4, 10, 0x00, {.Dh = 125, .Dm = 9, .Ds = 4, .Dn = 300, .Dg = 0}},
    };
    // For type 23, flag 0x01 reads 125 as seconds, 0x02 as minutes split into 2 h 5 min, and 0x04
    // as hours. Type 4 at firmware 11 splits it the same way, taking Ds from 70 and Dg from 69,
    // while firmware 10 keeps 125 as hours, moves 69 and 70 to Dm and Ds, and leaves Dg 0.
    for (const Case &c : cases) {
        // One trace number per case, e.g. type 23, firmware 1, flags 2 gives 23012.
        SCOPED_TRACE(int(c.Type) * 1000 + c.Firmware * 10 + c.Flags);
        UseRecorder(c.Type, c.Firmware);
        RegisterImage &image = Image();
        image[66] = c.Flags;
        image[67] = 125;
        image[68] = 0;
        image[69] = 9;
        image[70] = 4;
        // The count 300 is stored low byte first: 44, then 1.
        image[71] = 300 % 256;
        image[72] = 300 / 256;
        TNmsFileRecord record;
        DecodeImageNmsDefinition(false, record);
        EXPECT_EQ(record.NmsFileRows[0], c.Expected);
        // The single-interval fields follow row 0: Interval[0] takes its hours and Interval[4] its
        // Dg.
        EXPECT_EQ(record.NmsFileInterval[0], c.Expected.Dh);
        EXPECT_EQ(record.NmsFileInterval[4], c.Expected.Dg);
    }
}

TEST_F(ImageDefinition, PrimaryFlagsAndTheIntervalMode)
{
    UseRecorder(Type23, 1);
    RegisterImage &image = Image();
    // Flag registers sit 7 apart, one per row: 0x08 gives primary 1, 0x18 gives 2 and 0x10 alone
    // gives 0.
    image[66] = 0x08;
    image[66 + 7] = 0x18;
    image[66 + 14] = 0x10;
    // With sequence registers 115 to 128 all 3 the record is single-interval (0) and Interval[3]
    // reads 1; changing only the last to 4 makes it 1.
    for (int k = 1; k <= 14; ++k)
        image[114 + k] = 3;
    TNmsFileRecord record;
    DecodeImageNmsDefinition(false, record);
    EXPECT_EQ(record.NmsFilePrimary[0], 1);
    EXPECT_EQ(record.NmsFilePrimary[1], 2);
    EXPECT_EQ(record.NmsFilePrimary[2], 0);
    EXPECT_EQ(record.NmsFileInterval[3], 1);
    EXPECT_EQ(record.NmsFileMultiInterval, 0);
    image[114 + 14] = 4;
    DecodeImageNmsDefinition(false, record);
    EXPECT_EQ(record.NmsFileMultiInterval, 1);
}

// Below the start-date firmware the start is the initiation plus the delay,
// moved to a whole minute by 60 - (r65 + r21) unless that sum is 0 or 60.
TEST_F(ImageDefinition, OldStartsAreAlignedToAWholeMinute)
{
    const struct {
        std::uint8_t R21, R65;
        int Hour, Minute, Second;
    } cases[] = {
        {15, 5, 10, 21, 0},  // 10:20:15 + 5 s, then 40 s on
        {50, 20, 10, 21, 0}, // 10:20:50 + 20 s, then 10 s back
        {0, 0, 10, 20, 0},   // already whole
        {30, 30, 10, 21, 0}, // sums to a minute
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.R21 * 100 + c.R65);
        UseRecorder(Type4, 10);
        RegisterImage &image = Image();
        // The image dates to 15 March 2020, 10:20, with register 21 as the seconds and 65 as the
        // delay added to them.
        image[18] = 15;
        image[19] = 3;
        image[20] = 20;
        image[23] = 10;
        image[22] = 20;
        image[21] = c.R21;
        image[65] = c.R65;
        TNmsFileRecord record;
        const TDateTime start = DecodeImageNmsDefinition(false, record);
        EXPECT_NEAR(start.value, EncodeDateTime(2020, 3, 15, c.Hour, c.Minute, c.Second, 0).value, 1e-8);
    }
}

TEST_F(ImageDefinition, ImpossibleDatesAndDelaysAreReplaced)
{
    UseRecorder(Type4, 10);
    RegisterImage &image = Image();
    // 31 February, hour 30 and minute 70 cannot stand; the expected start is midnight today plus 2
    // days plus 12:00, and two boxes report the start date errors.
    image[18] = 31;
    image[19] = 2; // 31 February
    image[20] = 20;
    image[23] = 30; // no hour
    image[62] = 50; // 50 hours: 2 days 2 hours
    image[64] = 70; // no minute
    BoxRecorder boxes;
    TNmsFileRecord record;
    const TDateTime start = DecodeImageNmsDefinition(true, record);
    EXPECT_NEAR(start.value, std::floor(Now().value) + 2 + EncodeTime(12, 0, 0, 0).value, 1e-8);
    EXPECT_EQ(boxes.Texts(), (std::vector<QString>{QStringLiteral("Error in MID start date"),
                                                    QStringLiteral("Error in recorder MID start date")}));

    // A short image reads as zeros and still gives a file.
    Core().MidImage = RegisterImage(10);
    SaveImageNmsDefinition(NmsOnlineKind, false);
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("MS-ONL"))));
}

TEST_F(ImageDefinition, TwoIntervalTypesTakeI1AndI2)
{
    UseRecorder(Type0, 1);
    RegisterImage &image = Image();
    // Registers 67, 69, 70 and 71 fill Interval1 and 75, 77, 78 and 79 fill Interval2; the single
    // interval copies Interval1's first three values, with zeros after.
    image[67] = 1;
    image[69] = 2;
    image[70] = 3;
    image[71] = 4;
    image[75] = 1;
    image[77] = 2;
    image[78] = 3;
    image[79] = 4;
    TNmsFileRecord record;
    DecodeImageNmsDefinition(false, record);
    EXPECT_EQ(record.NmsFileInterval1, (std::array<std::uint16_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(record.NmsFileInterval, (std::array<std::uint16_t, 5>{1, 2, 3, 0, 0}));
    EXPECT_EQ(record.NmsFileMultiInterval, 0);
    // Register 80 set to 1 switches the record to multi-interval.
    image[80] = 1;
    DecodeImageNmsDefinition(false, record);
    EXPECT_EQ(record.NmsFileMultiInterval, 1);
}

} // namespace
} // namespace pelagon
