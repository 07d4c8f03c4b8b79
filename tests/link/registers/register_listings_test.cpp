/*
 * Tests the register listings written from recorder image files: the .MET, .MRT, .MDR and .RDR
 * listings, and the .DMD comparison of a .MED against its .MDD. A stub main window loads the files
 * into the images the listings read from. The fixture makes a recorder type current, writes
 * register files of chosen values into a temporary directory, and reads the output back as lines
 * or compares it with hand-written listings. The checks cover line counts, column padding, bank
 * separators, header lines and mismatch counts, and whether the register name table is emptied
 * after a listing.
 */
#include "core/state/core_state.h"
#include "core/fresh_state.h"
#include "core/state/link_state.h"
#include "core/services/main_window_services.h"
#include "core/model/model_table.h"
#include "core/model/recorder_type_change.h"
#include "link/registers/register_listings.h"
#include "link/registers/register_map.h"
#include "support/recording_services.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace pelagon {
namespace {

// The main window's loaders as the listings rely on them: the register file
// into ListingImage, accepted at the type's full length or the older length
// of its type (setting or clearing the old-image flag); the .MRD into the
// receive buffer, accepted at any length.
class FileLoadingMainWindow : public TRecordingMainWindow {
public:
    // At most as many bytes as ListingImage holds are read, so a longer file is cut short and an
    // empty image takes nothing. The number of bytes read then decides success.
    bool LoadListingImage(const QString &fileName) override
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        CoreState &core = Core();
        const QByteArray bytes = file.read(static_cast<qint64>(core.ListingImage.size()));
        // Only the bytes read are copied, so registers past them keep whatever an earlier image
        // left there.
        std::copy(bytes.begin(), bytes.end(), core.ListingImage.data());
        const TLoggerType type = core.CurrentLogger.GetLoggerType();
        const int count = static_cast<int>(bytes.size());
        if (count == RecorderTypes[type].RIDLength) {
            OldFlag(type) = false;
            return true;
        }
        if (count == OlderLength(type)) {
            OldFlag(type) = true;
            return true;
        }
        return false;
    }

    // Reading stops at the receive buffer's size, so a 349-register file loaded into a 50-register
    // buffer yields 50 registers, and bytes past a shorter file keep their earlier values.
    bool LoadMrdFile(const QString &fileName) override
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        RegisterImage &buffer = Link().ReceiveBuffer;
        const QByteArray bytes = file.read(static_cast<qint64>(buffer.size()));
        std::copy(bytes.begin(), bytes.end(), buffer.data());
        return true;
    }

private:
    // -1 can never equal a byte count, so types without an older length accept only their full
    // length.
    static int OlderLength(TLoggerType type)
    {
        switch (type) {
        case VostrelQVnr:
            return 397;
        case TesselCTDNr:
        case TesselLogicCTDNr:
            return 475;
        case TesselMagneticNr:
            return 575;
        case TesselHeartNr:
        case TesselSarvoHRTnr:
            return 200;
        default:
            return -1;
        }
    }

    // The flag is returned by reference so the loader can set it; types without a flag get a
    // function-local static that no test reads.
    static bool &OldFlag(TLoggerType type)
    {
        static bool none;
        CoreState &core = Core();
        switch (type) {
        case VostrelQVnr:
            return core.OldImageQV;
        case TesselCTDNr:
        case TesselLogicCTDNr:
            return core.OldImageCTD;
        case TesselMagneticNr:
            return core.OldImageMagnetic;
        case TesselHeartNr:
        case TesselSarvoHRTnr:
            return core.OldImageHeart;
        default:
            return none;
        }
    }
};

class RegisterListingFiles : public FreshState {
protected:
    void SetUp() override
    {
        FreshState::SetUp();
        ResetRegisterListingState();
        SetMainWindowServices(std::make_unique<FileLoadingMainWindow>());
        // The current logger is rebuilt over every type in AllLoggerTypes before any test picks
        // one.
        Core().CurrentLogger = TCurrentLogger(RArrayOfLoggerType(AllLoggerTypes.begin(), AllLoggerTypes.end()));
        ASSERT_TRUE(dir_.isValid());
    }

    void TearDown() override
    {
        ResetRegisterListingState();
        FreshState::TearDown();
    }

    static void UseType(TLoggerType type, int firmware)
    {
        ChangeRecorderType(type, false);
        Core().CurrentLogger.FirmwareVersion = static_cast<std::uint8_t>(firmware);
    }

    QString Path(const QString &name) const { return dir_.filePath(name); }

    // A register file of count registers, register r holding value(r).
    void WriteImage(const QString &name, int count, const std::function<int(int)> &value) const
    {
        // Register numbers start at 1, so the file's first byte is register 1; with OrviValue,
        // register 7 holds 7 * 37 % 256 = 259 % 256 = 3.
        QByteArray bytes;
        for (int reg = 1; reg <= count; ++reg)
            bytes.append(static_cast<char>(value(reg)));
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray Read(const QString &name) const
    {
        QFile file(Path(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    QList<QByteArray> Lines(const QString &name) const
    {
        // Splitting on \n and dropping a trailing \r lets lines compare without CRLF endings; a
        // final newline leaves one empty piece, which is removed.
        QList<QByteArray> lines = Read(name).split('\n');
        for (QByteArray &line : lines)
            if (line.endsWith('\r'))
                line.chop(1);
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    static QByteArray Fixture(const QString &name, const QString &listingPath)
    {
        QFile file(QStringLiteral(PELAGON_FIXTURES_DIR "/link/") + name);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // The hand-written listings hold a {listing} placeholder where the listing writes its own
        // path, and that placeholder is filled with the temporary path before the comparison.
        return file.readAll().replace("{listing}", listingPath.toLatin1());
    }

    QTemporaryDir dir_;
};

int OrviValue(int reg)
{
    return reg * 37 % 256;
}

TEST_F(RegisterListingFiles, MetListingOfAnOrviIsTheHandWrittenListing)
{
    UseType(VostrelOrviNr, 21);
    Core().OrviGen22 = false;
    WriteImage("T1234.MED", 209, OrviValue);

    EXPECT_TRUE(WriteMetListing(Path("T1234.MED")));

    // The listing is written beside the .MED with the .MET extension and compared byte for byte
    // with the hand-written one.
    EXPECT_EQ(Read("T1234.MET"), Fixture("orvi.MET", Path("T1234.MET")));
    EXPECT_TRUE(RegisterListings().RegisterNames.empty());
}

TEST_F(RegisterListingFiles, MrtListingOfAHulmaHrtIsTheHandWrittenListing)
{
    UseType(TesselHeartNr, 15);
    WriteImage("UHL1234.MRD", 114, [](int reg) { return reg * 11 % 256; });

    // The .MED path is passed while the .MRD was written, so the listing finds its RAM file and
    // its output file from the shared base name.
    EXPECT_TRUE(WriteMrtListing(Path("UHL1234.MED")));

    EXPECT_EQ(Read("UHL1234.MRT"), Fixture("hulma-hrt.MRT", Path("UHL1234.MRT")));
    EXPECT_TRUE(RegisterListings().RegisterNames.empty());
}

TEST_F(RegisterListingFiles, RegisterLinesPutNamesAfterTheNumberWithTheirPadding)
{
    UseType(TesselSarvoNr, 20);
    WriteImage("M1.MED", 319, [](int reg) { return reg == 9 ? 23 : reg == 47 ? 2 : 0; });

    ASSERT_TRUE(WriteMetListing(Path("M1.MED")));

    const QList<QByteArray> lines = Lines("M1.MET");
    // Eight header lines, one line per register and two closing lines: 8 + 319 + 2 = 329.
    ASSERT_EQ(lines.size(), 8 + 319 + 2);
    EXPECT_EQ(lines[8 + 8], "   9    SW_VER       23");
    EXPECT_EQ(lines[8 + 46], "   47   RUN_STAT     2");
    // Names start at column 8 for one- and two-digit registers and at column 9 from register 100,
    // so the name column shifts with the width of the number.
    EXPECT_EQ(lines[8 + 98].indexOf("5_NCNT0"), 8);
    EXPECT_EQ(lines[8 + 99].indexOf("5_NCNT1"), 9);
    EXPECT_EQ(lines[8 + 114], "   115   1_ISP    0");
}

TEST_F(RegisterListingFiles, MetListingNeedsItsRegisterFile)
{
    UseType(TesselSarvoNr, 20);

    EXPECT_FALSE(WriteMetListing(Path("M1.MED")));

    EXPECT_FALSE(QFile::exists(Path("M1.MET")));
    // When the register file is missing, the name table stays loaded.
    EXPECT_EQ(RegisterListings().RegisterNames.size(), 320u);
}

TEST_F(RegisterListingFiles, MetListingThatCannotBeWrittenIsReportedAndReleasesTheNames)
{
    UseType(TesselSarvoNr, 20);
    WriteImage("M1.MED", 319, [](int) { return 1; });
    // A directory with the listing's name means the listing cannot be opened for writing.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("M1.MET"));

    EXPECT_FALSE(WriteMetListing(Path("M1.MED")));
    EXPECT_TRUE(RegisterListings().RegisterNames.empty());
}

TEST_F(RegisterListingFiles, MdrListingReplacesAnOlderOne)
{
    UseType(TesselSarvoNr, 20);
    WriteImage("M1.MDD", 319, [](int reg) { return reg % 7; });
    QFile older(Path("M1.MDR"));
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    // The older file is longer than the new listing, so the exact line count shows that none of it
    // is left behind.
    older.write(QByteArray(5000, 'x'));
    older.close();

    WriteMdrListing(Path("M1.MED"));

    const QList<QByteArray> lines = Lines("M1.MDR");
    ASSERT_EQ(lines.size(), 8 + 319 + 2);
    EXPECT_EQ(lines[2], "   Filename: " + Path("M1.MDR").toLatin1());
    // Register 319 holds 319 % 7 = 4.
    EXPECT_EQ(lines[8 + 318], "   319   PTR_C5_9    4");
    EXPECT_EQ(lines.last(), "\f");
    EXPECT_TRUE(RegisterListings().RegisterNames.empty());
}

TEST_F(RegisterListingFiles, RdrListingIsHeadedBySequenceAndTime)
{
    const TDateTime now = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    const QByteArray time = FormatDateTime(u"ddddd tt", now).toLatin1();
    struct Case {
        std::uint16_t Seq;
        bool Start;
        QList<QByteArray> Head;
    };
    // The header depends on the sequence and the start flag: a started sequence shows its number
    // and SNMS time, an unstarted one its last known number and creation time, and sequence 0
    // shows only the creation time.
    const Case cases[] = {
        {7, true, {"   Sequence number: 7", "   SNMS Time: " + time}},
        {3, false, {"   Last known sequence number: 3", "   Creation Time: " + time}},
        {0, false, {"   Creation Time: " + time}},
    };
    UseType(TesselSarvoNr, 20);
    WriteImage("M1.RDD", 319, [](int) { return 0; });
    for (const Case &c : cases) {
        WriteRdrListing(Path("M1.MED"), c.Seq, c.Start, now);
        const QList<QByteArray> lines = Lines("M1.RDR");
        QList<QByteArray> expected{"", "", "   Filename: " + Path("M1.RDR").toLatin1()};
        expected += c.Head;
        expected += QList<QByteArray>{"", "", "   Reg.   Function    Value", "   ---------------------------",
                                      "   1    SubTYPE      0"};
        ASSERT_GE(lines.size(), expected.size());
        EXPECT_EQ(lines.mid(0, expected.size()), expected) << c.Seq;
        // One line is subtracted because the expected list already holds register 1's line.
        EXPECT_EQ(lines.size(), expected.size() - 1 + 319 + 2);
    }
}

class ImageComparison : public RegisterListingFiles {
protected:
    // A sarvo's .MDD and a .MED that differs from it in the given registers.
    void WriteSarvoImages(std::initializer_list<int> differing)
    {
        UseType(TesselSarvoNr, 20);
        WriteImage("M1.MDD", 319, [](int reg) { return reg % 200; });
        // Differing registers hold 250, a value no .MDD register can hold, since the .MDD stores
        // reg % 200.
        WriteImage("M1.MED", 319, [&](int reg) {
            return std::find(differing.begin(), differing.end(), reg) != differing.end() ? 250 : reg % 200;
        });
    }
};

TEST_F(ImageComparison, DifferencesOutsideTheComparedRangesWriteNoFile)
{
    // None of these registers lies in the compared ranges, so nothing is listed and the earlier
    // .DMD is left untouched.
    WriteSarvoImages({16, 60, 133, 136, 139});
    QFile earlier(Path("M1.DMD"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier comparison");
    earlier.close();
    // A stale count shows that the comparison resets it even when it has nothing to report.
    RegisterListings().MedMddMismatchCount = 9;

    WriteDmdComparison(Path("M1.MED"));

    EXPECT_EQ(RegisterListings().MedMddMismatchCount, 0);
    EXPECT_EQ(Read("M1.DMD"), "earlier comparison");
}

TEST_F(ImageComparison, DifferencesInTheComparedRangesAreCountedAndListed)
{
    // Register 16 lies outside the compared ranges, so 4 of the 5 are listed; register 319 shows
    // 119 in the MDD column, since 319 % 200 = 119.
    WriteSarvoImages({3, 16, 132, 140, 319});

    WriteDmdComparison(Path("M1.MED"));

    EXPECT_EQ(RegisterListings().MedMddMismatchCount, 4);
    const QByteArray dmd = Path("M1.DMD").toLatin1();
    EXPECT_EQ(Read("M1.DMD"), "\r\n\r\n   Filename: " + dmd
                                  + "\r\n\r\n\r\n\r\n"
                                    "   Error Reg.   Function    MED   MDD\r\n"
                                    "   ----------------------------------\r\n"
                                    "   3    PSN          250    3\r\n"
                                    "   132   DAC2_H       250    132\r\n"
                                    "   140   TEMP_C0_0    250    140\r\n"
                                    "   319   PTR_C5_9    250    119\r\n"
                                    "   ---------------------------\r\n"
                                    "   Number of Errors: 4\r\n"
                                    "\f\r\n");
    EXPECT_TRUE(RegisterListings().RegisterNames.empty());
    // The .MED stays in ListingImage and the .MDD in CompareImage after the comparison.
    EXPECT_EQ(Core().ListingImage[3], 250);
    EXPECT_EQ(Core().CompareImage[3], 3);
}

TEST_F(ImageComparison, MissingMddLeavesTheCountAtZero)
{
    UseType(TesselSarvoNr, 20);
    WriteImage("M1.MED", 319, [](int) { return 1; });
    RegisterListings().MedMddMismatchCount = 5;

    WriteDmdComparison(Path("M1.MED"));

    EXPECT_EQ(RegisterListings().MedMddMismatchCount, 0);
    EXPECT_FALSE(QFile::exists(Path("M1.DMD")));
}

TEST_F(ImageComparison, ClassicTypesCompareTheirStartRegisters)
{
    UseType(VostrelJXnr, 2);
    WriteImage("O1.MDD", 475, [](int) { return 0; });
    // Registers 55, 81 and 89 differ, but only one of them falls in the start registers compared
    // for this type.
    WriteImage("O1.MED", 475, [](int reg) { return reg == 55 || reg == 81 || reg == 89 ? 1 : 0; });

    WriteDmdComparison(Path("O1.MED"));

    EXPECT_EQ(RegisterListings().MedMddMismatchCount, 1);
}

TEST_F(ImageComparison, OverlappingRangesCountARegisterOnce)
{
    UseType(TesselHeartNr, 15);
    WriteImage("U1.MDD", 231, [](int) { return 0; });
    // Register 100 lies in two compared ranges, yet it is counted and listed once.
    WriteImage("U1.MED", 231, [](int reg) { return reg == 100 ? 1 : 0; });

    WriteDmdComparison(Path("U1.MED"));

    EXPECT_EQ(RegisterListings().MedMddMismatchCount, 1);
    EXPECT_EQ(Lines("U1.DMD").count("   100   5_N1         1    0"), 1);
}

TEST_F(RegisterListingFiles, OlderCtdImageIsListedAndComparedAtItsOwnLength)
{
    UseType(TesselCTDNr, 15);
    WriteImage("S1.MED", 475, [](int reg) { return reg % 100; });
    // Registers hold reg % 100, so register 475 holds 75; the .MDD differs only at 475, the last
    // register of the older CTD length.
    WriteImage("S1.MDD", 475, [](int reg) { return reg == 475 ? 1 : reg % 100; });

    ASSERT_TRUE(WriteMetListing(Path("S1.MED")));
    const QList<QByteArray> lines = Lines("S1.MET");
    EXPECT_EQ(lines.size(), 8 + 475 + 2);
    EXPECT_EQ(lines[8 + 474], "   475   STR1_C1_5    75");

    WriteDmdComparison(Path("S1.MED"));
    EXPECT_EQ(RegisterListings().MedMddMismatchCount, 1);
}

TEST_F(RegisterListingFiles, ShortImageIsListedWithoutWhatAnEarlierImageLeft)
{
    // The logic CTD accepts the older 475-register image although its length
    // stays 731: the listing stops where the file ends.
    UseType(TesselLogicCTDNr, 6);
    // The 0xEE fill marks what an earlier image left, so any line showing 238 would mean the
    // listing ran past the 475 bytes loaded.
    Core().ListingImage.fill(0xEE);
    WriteImage("K1.MED", 475, [](int) { return 7; });

    ASSERT_TRUE(WriteMetListing(Path("K1.MED")));

    const QList<QByteArray> lines = Lines("K1.MET");
    EXPECT_EQ(lines.size(), 8 + 475 + 2);
    for (const QByteArray &line : lines)
        EXPECT_FALSE(line.endsWith("    238")) << line.constData(); // 0xEE is what the earlier image left
}

TEST_F(RegisterListingFiles, ComparisonCoversOnlyRegistersBothFilesHeld)
{
    UseType(TesselLogicCTDNr, 6);
    // Registers 476 to 731 of CompareImage keep 0xEE because the .MDD is shorter, and they are not
    // compared, so no mismatch is counted.
    Core().CompareImage.fill(0xEE);
    WriteImage("K1.MDD", 475, [](int) { return 7; });
    WriteImage("K1.MED", 731, [](int) { return 7; });

    WriteDmdComparison(Path("K1.MED"));

    EXPECT_EQ(RegisterListings().MedMddMismatchCount, 0);
    EXPECT_FALSE(QFile::exists(Path("K1.DMD")));
}

TEST_F(RegisterListingFiles, ListingOfAnUnsizedImageListsNothing)
{
    UseType(TesselSarvoNr, 20);
    Core().ListingImage.clear();
    WriteImage("M1.MED", 319, [](int) { return 7; });

    EXPECT_FALSE(WriteMetListing(Path("M1.MED"))); // the loader takes nothing into an empty image
    // A 50-register receive buffer caps the .MRD read at 50 registers, giving 8 + 50 + 1 + 1 = 60
    // lines.
    Link().ReceiveBuffer = RegisterImage(50);
    WriteImage("M1.MRD", 349, [](int) { return 7; });
    ASSERT_TRUE(WriteMrtListing(Path("M1.MED")));
    EXPECT_EQ(Lines("M1.MRT").size(), 8 + 50 + 1 + 1);
}

TEST_F(RegisterListingFiles, MrtListingOfATesselLineTypeIsSplitIntoBanks)
{
    UseType(TesselSarvoNr, 16);
    WriteImage("M1.MRD", 349, [](int) { return 5; });

    ASSERT_TRUE(WriteMrtListing(Path("M1.MED")));

    const QList<QByteArray> lines = Lines("M1.MRT");
    const QByteArray separator = "   - - - - - - - - - - - - - -";
    // indexOf finds the first match, so each line looked up here must appear only once.
    auto after = [&](const QByteArray &line) { return lines.indexOf(line) + 1; };
    // Eight header lines, 349 registers, 4 separators, 2 bank headings and a closing rule.
    ASSERT_EQ(lines.size(), 8 + 349 + 4 + 2 + 1);
    EXPECT_EQ(lines[7], "   ---------------------------");
    EXPECT_EQ(lines[8 + 6], "   7      PORTC         5");
    EXPECT_EQ(lines[after("   31     ADCON0        5")], separator);
    EXPECT_EQ(lines[after("   42     R_MCNTM       5")], "   43     R_MCNTS       5");
    EXPECT_EQ(lines[after("   67     I2RWADR       5")], separator);
    EXPECT_EQ(lines[after("   127    LCount        5")], "   - - - - - BANK 1 - - - - - - - - -");
    EXPECT_EQ(lines[after("   - - - - - BANK 1 - - - - - - - - -")], "   128    OPTION_REG    5");
    EXPECT_EQ(lines[after("   158    ADCON1        5")], separator);
    EXPECT_EQ(lines[after("   238    --------      5")], "   - - - - - BANK 2 - - - - - - - - -");
    EXPECT_EQ(lines[after("   269    ------        5")], separator);
    EXPECT_EQ(lines[after("   120    -------       5")], "   121    CRC_H         5");
    EXPECT_EQ(lines.last(), "   ---------------------------");
}

TEST_F(RegisterListingFiles, ShortMrdIsListedToItsEnd)
{
    UseType(TesselSarvoNr, 16);
    // The 0xEE fill checks that a 100-register file is listed only up to register 100.
    Link().ReceiveBuffer.fill(0xEE);
    WriteImage("M1.MRD", 100, [](int) { return 5; });

    ASSERT_TRUE(WriteMrtListing(Path("M1.MED")));

    const QList<QByteArray> lines = Lines("M1.MRT");
    // The header, 100 registers, the two separators reached before register 100 (after registers
    // 31 and 67), and the closing rule.
    EXPECT_EQ(lines.size(), 8 + 100 + 2 + 1);
    EXPECT_EQ(lines[lines.size() - 2], "   100    RX2    5");
}

TEST_F(RegisterListingFiles, MrtListingOfAVostrelTdHasNoBanks)
{
    UseType(VostrelTDNr, 3);
    WriteImage("D1.MRD", 456, [](int) { return 0; });

    ASSERT_TRUE(WriteMrtListing(Path("D1.MED")));

    const QList<QByteArray> lines = Lines("D1.MRT");
    // No bank lines here: 8 header lines, 456 registers and one closing line.
    EXPECT_EQ(lines.size(), 8 + 456 + 1);
    EXPECT_EQ(lines[8 + 12], "   13     Data[  1]    0");
    EXPECT_EQ(lines[8 + 323], "   324    Flag_Vostre    0");
}

TEST_F(RegisterListingFiles, MrtListingNeedsItsRamFile)
{
    UseType(TesselSarvoNr, 16);

    // Without its .MRD the listing fails and writes no .MRT.
    EXPECT_FALSE(WriteMrtListing(Path("M1.MED")));
    EXPECT_FALSE(QFile::exists(Path("M1.MRT")));
}

} // namespace
} // namespace pelagon
