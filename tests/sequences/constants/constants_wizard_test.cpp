/*
 * Tests the reading of NCT constants files and the wizard step that merges them into a recorder's
 * register image. ParseNctFile reads six floating-point coefficients and then two 16-bit integers,
 * one per line, and throws ENctFile with the file name and line. The Put and Stamp helpers place
 * those values and a date into a RegisterImage. MakeConstantsBackupStep reads <RecorderID>.NCT
 * from a directory, starts from Core().RidImage, writes <RecorderID>.RBN and reports the outcome
 * in a message box.
 */
#include "platform/extended_codec.h"
#include "sequences/constants/constants_wizard.h"
#include "sequences_fixture.h"
#include "support/box_recorder.h"
#include "support/logged_boxes.h"
#include "support/recorder_setup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;

TEST(NctFile, ReadsLinesAndRefusesBadOnes)
{
    // Lines are trimmed, so " 3.25 " reads as 3.25; the integers are decimal, so 2748 = 0x0ABC and
    // 291 = 0x0123.
    const TNctConstants full = ParseNctFile("1.5\n-2e-3\n0\n 3.25 \n4\n5\n2748\n291\n", "A.NCT");
    EXPECT_EQ(full.Coefficients[0], 1.5L);
    EXPECT_EQ(full.Coefficients[3], 3.25L);
    EXPECT_EQ(full.A, 0x0ABC);
    EXPECT_EQ(full.B, 0x0123);
    // With the third argument true a comma serves as the decimal point; without it the same "1,5"
    // is refused, as in the bad cases below.
    EXPECT_EQ(ParseNctFile("1,5\n2\n3\n4\n5\n6\n7\n8", "A.NCT", true).Coefficients[0], 1.5L);

    // A file that ends before an integer's line gives that integer as 0.
    const struct {
        const char *Text;
        std::uint16_t A;
        std::uint16_t B;
    } short_[] = {
        {"1\n2\n3\n4\n5\n6\n", 0, 0},
        {"1\n2\n3\n4\n5\n6", 0, 0},
        {"1\n2\n3\n4\n5\n6\r\n2748\r\n", 2748, 0},
        {"1\n2\n3\n4\n5\n6\n2748", 2748, 0},
    };
    // The six coefficients are always needed, but the two integers may be cut off, with or without
    // a final newline, and CRLF endings read the same as LF.
    for (const auto &c : short_) {
        const TNctConstants read = ParseNctFile(c.Text, "A.NCT");
        EXPECT_EQ(read.Coefficients[5], 6.0L) << c.Text;
        EXPECT_EQ(read.A, c.A) << c.Text;
        EXPECT_EQ(read.B, c.B) << c.Text;
    }

    // Each message names the file as passed and the 1-based line. Infinity and values beyond the
    // long double range count as not numbers, and integers must fit in 16 bits.
    const struct {
        const char *Text;
        const char *Message;
    } bad[] = {
        {"1\nx\n", "A.NCT, line 2: \"x\" is not a number"},
        {"1\n2\n3\n4\n5\ninf\n", "A.NCT, line 6: \"inf\" is not a number"},
        {"1\n2\n3\n4\n5\n1e5000\n", "A.NCT, line 6: \"1e5000\" is not a number"},
        {"1\n2\n3\n4\n5\n6\n65536\n", "A.NCT, line 7: \"65536\" is not a whole number from 0 to 65535"},
        {"1\n2\n3\n4\n5\n6\n7\n-1\n", "A.NCT, line 8: \"-1\" is not a whole number from 0 to 65535"},
        {"1,5\n", "A.NCT, line 1: \"1,5\" is not a number"},
        // A missing coefficient is no 0; an empty line is there and no number.
        {"", "A.NCT, line 1: the line is missing"},
        {"1\n2\n3\n4\n5", "A.NCT, line 6: the line is missing"},
        {"1\n2\n3\n4\n5\n", "A.NCT, line 6: the line is missing"},
        {"1\n2\n3\n4\n5\n6\n7\n\n", "A.NCT, line 8: \"\" is not a whole number from 0 to 65535"},
    };
    // ADD_FAILURE marks a case that parsed when it should have thrown; an exception of any other
    // type escapes and fails the test.
    for (const auto &c : bad) {
        try {
            ParseNctFile(c.Text, "A.NCT");
            ADD_FAILURE() << c.Text;
        } catch (const ENctFile &error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(c.Message));
        }
    }
    // Input one byte longer than MaxNctFileBytes throws ENctFile.
    EXPECT_THROW(ParseNctFile(QByteArray(MaxNctFileBytes + 1, '1'), "A.NCT"), ENctFile);
}

TEST(ConstantsRegisters, PairAndStamp)
{
    // Registers are numbered from 1; the RBN test reads register r at byte r - 1, and 209 is also
    // the RBN file size.
    RegisterImage image(209);
    // For 0x0ABC and 0x0123, register 85 gets A's low byte 0xBC and 87 gets B's low byte 0x23.
    // Register 86 packs both high bytes as 0x1A, with B's 0x01 above A's 0x0A.
    PutConstantPair(image, 0x0ABC, 0x0123);
    EXPECT_EQ(image[85], 0xBC);
    EXPECT_EQ(image[86], 0x1A);
    EXPECT_EQ(image[87], 0x23);
    // Writing zeros also clears the shared register 86, so nothing of the earlier pair is left
    // behind.
    PutConstantPair(image, 0, 0);
    EXPECT_EQ(image[86], 0);

    // The stamp steps register 15: 255 wraps to 0 here, and in the wizard test below the
    // recorder's 4 becomes 5.
    image[15] = 255;
    // The date goes to registers 12 to 14 as day, month and two-digit year, here 13, 12 and 26.
    StampConstantsDate(image, EncodeDate(2026, 12, 13));
    EXPECT_EQ(image[15], 0);
    EXPECT_EQ(image[12], 13);
    EXPECT_EQ(image[13], 12);
    EXPECT_EQ(image[14], 26);
}

TEST(ConstantsRegisters, CoefficientsAreExtendedLittleEndian)
{
    RegisterImage image(209);
    // The six coefficients fill registers 90 to 149 at ten bytes each, so the sixth starts at 90 +
    // 5 x 10 = 140 and register 150 stays at 0.
    PutConstantCoefficients(image, {1.0L, -2.5L, 0, 0, 0, 1e-3L});
    // 1.0: mantissa 0x8000000000000000, exponent 16383.
    const std::array<std::uint8_t, 10> one{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    // Each coefficient is an 80-bit extended value written low byte first, so the two
    // sign-and-exponent bytes come last.
    EXPECT_TRUE(std::equal(one.begin(), one.end(), image.Range(90, 10).begin()));
    // DecodeExtended reads the same layout back; -2.5 and 1e-3 come back equal as long double.
    EXPECT_EQ(DecodeExtended(image.Range(100, 10).data()), -2.5L);
    EXPECT_EQ(DecodeExtended(image.Range(140, 10).data()), 1e-3L);
    EXPECT_EQ(image[150], 0);
}

// The fixture sets up a VostrelOrviNr recorder with serial 1234, so RecorderID names the NCT and
// RBN files. It fills RidImage with 0x11, so copied registers can be told apart from written ones.
class ConstantsWizard : public SequencesTest {
protected:
    void SetUp() override
    {
        SequencesTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        TCurrentLogger &logger = UseRecorder(VostrelOrviNr, 23);
        // The serial is set before RecorderID is updated, and Path builds every file name from
        // RecorderID.
        logger.SetSerial(1234);
        logger.UpdateRecorderID();
        Core().RidImage.fill(0x11);
        // Register 15 starts at 4, so the step to 5 can be seen in the RBN.
        Core().RidImage[15] = 4;
    }
    QString Path(const QString &extension) const
    {
        return QDir(dir_.path()).filePath(Core().CurrentLogger.RecorderID + extension);
    }
    void WriteNct(const QByteArray &text) const
    {
        // The QFile closes when it leaves scope, so the text is on disk before the wizard reads
        // it.
        QFile file(Path(".NCT"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir dir_;
};

TEST_F(ConstantsWizard, TheMergedImageIsKeptAsAnRbn)
{
    WriteNct("1\n2\n3\n4\n5\n6\n2748\n291\n");
    BoxRecorder boxes;
    // The step returns 1 once the RBN is written. The date argument is optional, and the second
    // run below leaves it out.
    EXPECT_EQ(MakeConstantsBackupStep(dir_.path(), EncodeDate(2026, 12, 13)), 1);
    QFile rbn(Path(".RBN"));
    ASSERT_TRUE(rbn.open(QIODevice::ReadOnly));
    const QByteArray bytes = rbn.readAll();
    ASSERT_EQ(bytes.size(), 209);
    // Byte r - 1 of the file holds register r: 85 carries A's low byte, 15 the stepped 4, and 1
    // the 0x11 copied from RidImage.
    EXPECT_EQ(std::uint8_t(bytes[85 - 1]), 0xBC);
    EXPECT_EQ(std::uint8_t(bytes[15 - 1]), 5);
    EXPECT_EQ(std::uint8_t(bytes[1 - 1]), 0x11);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "RID + NCT -> RBN");
    // Lines in box texts are separated by \r.
    EXPECT_EQ(boxes.Texts()[0], "New Constants where inserted into " + Path(".RBN")
                                    + "\rNote the Backup file(RBN) can be use at a later time");
    // A second run starts again from the recorder's image.
    EXPECT_EQ(MakeConstantsBackupStep(dir_.path()), 1);
    // The value is 5 rather than 6, so the first run's RBN was not the starting point.
    EXPECT_EQ(Core().NewSettingsImage[15], 5);
}

TEST_F(ConstantsWizard, NoNctOrABadOneWritesNothing)
{
    BoxRecorder boxes;
    // With no NCT file the step returns 0 and shows a single warning box.
    EXPECT_EQ(MakeConstantsBackupStep(dir_.path()), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "NCT File Error");
    EXPECT_EQ(boxes.Texts()[0], "The NCT file is not found\rPlease put the NCT file in the RBD directory");

    WriteNct("1\n2\nthree\n");
    EXPECT_EQ(MakeConstantsBackupStep(dir_.path()), 0);
    ASSERT_FALSE(boxes.Texts().empty());
    // The box for a parse error carries the ENctFile message with its line.
    EXPECT_TRUE(boxes.Texts().back().contains(", line 3: "));
    EXPECT_FALSE(QFile::exists(Path(".RBN")));

    // Five lines: a coefficient is missing; the box names the file and line.
    WriteNct("1\n2\n3\n4\n5\n");
    EXPECT_EQ(MakeConstantsBackupStep(dir_.path()), 0);
    // The message starts with the full NCT path, because that is the name handed to the parser.
    EXPECT_EQ(boxes.Texts().back(), Path(".NCT") + ", line 6: the line is missing");
    EXPECT_FALSE(QFile::exists(Path(".RBN")));
}

// The NCT file the wizard cannot use is told and kept in the event log in
// the same words.
TEST_F(ConstantsWizard, AnUnusableNctIsLoggedWithTheWordsOfItsBox)
{
    // Flags are the message-box flags. LogLine joins the caption and text with ": ", and each \r
    // in the text becomes ". ".
    struct Case {
        QByteArray Nct; // empty: no file
        QString Text;
        int Flags;
        QString LogLine;
    };
    const std::vector<Case> cases{
        {{}, "The NCT file is not found\rPlease put the NCT file in the RBD directory",
         MB_OK | MB_ICONWARNING | MB_SETFOREGROUND,
         "NCT File Error: The NCT file is not found. Please put the NCT file in the RBD directory"},
        {"1\n2\n3\n4\n5\n", Path(".NCT") + ", line 6: the line is missing", MB_OK | MB_ICONERROR | MB_SETFOREGROUND,
         "NCT File Error: " + Path(".NCT") + ", line 6: the line is missing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        // Each case starts with no NCT file, so the case with empty Nct sees the file missing even
        // after another case wrote one.
        QFile::remove(Path(".NCT"));
        if (!c.Nct.isEmpty())
            WriteNct(c.Nct);
        const test::LoggedBoxes logged;
        EXPECT_EQ(MakeConstantsBackupStep(dir_.path()), 0);
        const std::vector<test::LoggedBoxes::Box> boxes = logged.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, c.Text);
        EXPECT_EQ(boxes[0].Caption, "NCT File Error");
        // A missing file gives a warning icon and an unreadable one an error icon; both boxes come
        // to the foreground.
        EXPECT_EQ(boxes[0].Flags, c.Flags);
        // Only the log lines added since logged was built are compared, and each box adds exactly
        // one.
        EXPECT_EQ(logged.NewLogLines(), QStringList{c.LogLine});
    }
}

TEST_F(ConstantsWizard, SixLinesGiveBothIntegersAsZero)
{
    // With only six lines both integers default to 0, so the step still succeeds and registers 85
    // to 87 are zero.
    WriteNct("1\n2\n3\n4\n5\n6\n");
    BoxRecorder boxes;
    EXPECT_EQ(MakeConstantsBackupStep(dir_.path(), EncodeDate(2026, 12, 13)), 1);
    QFile rbn(Path(".RBN"));
    ASSERT_TRUE(rbn.open(QIODevice::ReadOnly));
    const QByteArray bytes = rbn.readAll();
    ASSERT_EQ(bytes.size(), 209);
    for (const int reg : {85, 86, 87})
        EXPECT_EQ(std::uint8_t(bytes[reg - 1]), 0) << "register " << reg;
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes().back().Caption, "RID + NCT -> RBN");
}

TEST_F(ConstantsWizard, StepsInOrder)
{
    int restored = 0;
    TConstantsWizardParts parts;
    // Each part is a function the wizard calls. Here every part succeeds at once, and Restore
    // counts its calls.
    parts.InsertRecorder = [] { return 1; };
    parts.Connect = [] { return 1; };
    parts.RbdDir = [this] { return dir_.path(); };
    parts.Restore = [&] { return ++restored > 0; };
    // The wizard is a list of five steps, each with a caption and a Run function.
    const std::vector<TConstantsWizardStep> steps = CreateNewConstantsWizard(parts);
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].Caption, "Vostrel orvi Type");
    EXPECT_EQ(steps[3].Caption, "RID + NTC -> RBN");
    EXPECT_EQ(steps[4].Caption, "RBN -> Recorder");
    // Running the last step calls Restore once and returns 1 when Restore reports true.
    EXPECT_EQ(steps[4].Run(), 1);
    EXPECT_EQ(restored, 1);
    // With default-built parts the restore step returns 0.
    EXPECT_EQ(RestoreConstantsBackupStep({}), 0);
}

} // namespace
} // namespace pelagon
