/*
 * Tests the writers of the correction tables that a reconversion adds next to its data file: the
 * pressure range file (.PRD) and the pressure (.PTR) and conductivity (.CTR) temperature tables.
 * Each test works in a fresh temporary directory whose data file is S1234_5.DAT. A table is
 * written either alone, through a FileWriter that must be committed, or together with the others
 * into a TConversionFiles set that is committed as a whole. Read and Lines then check the written
 * bytes, which must end every line in CR LF.
 */
#include "conversion/files/correction_tables.h"

#include "conversion/result_files/conversion_files.h"
#include "conversion_fixture.h"
#include "core/model/logger_type.h"
#include "core/util/kelvara_utils.h"
#include "platform/file_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace pelagon {
namespace {

class CorrectionTables : public ConversionTest {
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        // Points the recording main window at S1234_5.DAT inside the temporary directory, the same
        // stem that Name and Read build their paths on.
        InstallRecordingMainWindow().SetDataFileName(dir_.filePath(QStringLiteral("S1234_5.DAT")));
    }

    QString Name(const char *extension) const
    {
        return dir_.filePath(QStringLiteral("S1234_5") + QLatin1String(extension));
    }

    // One table written alone into its file.
    template <typename Write>
    void WriteTable(const char *extension, Write write)
    {
        FileWriter file;
        ASSERT_TRUE(file.open(Name(extension)));
        write(file);
        ASSERT_TRUE(file.commit()) << file.errorText().toStdString();
    }

    // The tables a reconversion adds to its results, moved into place.
    bool WriteReconversionTables(const QString &dataFile)
    {
        TConversionFiles files;
        // WriteCorrectionTables only fills the set; the tables reach their final names through
        // Commit, whose result the tests check.
        WriteCorrectionTables(files, dataFile);
        return files.Commit();
    }

    QByteArray Read(const char *extension) const
    {
        QFile file(dir_.filePath(QStringLiteral("S1234_5") + QLatin1String(extension)));
        // The string "missing" stands for a file that cannot be opened, so an empty file can still
        // be told apart from an absent one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    }

    static QList<QByteArray> Lines(const QByteArray &bytes)
    {
        // Splitting on LF leaves an empty last element only when the bytes end in LF. Each
        // remaining line must then end in CR, which is chopped off. Empty input yields no lines.
        QList<QByteArray> lines = bytes.split('\n');
        EXPECT_EQ(lines.takeLast(), QByteArray()) << "the last line ends with CR LF";
        for (QByteArray &line : lines) {
            EXPECT_TRUE(line.endsWith('\r'));
            line.chop(1);
        }
        return lines;
    }

    QTemporaryDir dir_;
};

TEST_F(CorrectionTables, PressureRangeFileRunsTheRawCountThroughItsRange)
{
    Core().Calibration.PressureReference[0] = 2048.4L;
    // 2048.4 rounds to a reference count of 2048, which is 0x800.
    ASSERT_EQ(PressureRangeReferenceCount(), 2048);
    WriteTable(".PRD", [](FileWriter &file) { WritePressureRangeFile(file, PressureRangeReferenceCount()); });

    const QList<QByteArray> lines = Lines(Read(".PRD"));
    // One three-line record per count from 1 to 4095: 4095 × 3 = 12285 lines.
    ASSERT_EQ(lines.size(), 12285);
    // A record is the reference's low byte, then the count's low byte, then the count's upper
    // nibble in the high four bits OR-ed with the reference's upper bits. Count 1 gives 0, 1 and
    // 0x08 = 8.
    EXPECT_EQ(lines.mid(0, 3), (QList<QByteArray>{"0", "1", "8"}));
    // Count 4095 = 0xFFF gives 0, 255 and 0xF0 | 0x08 = 248.
    EXPECT_EQ(lines.mid(12282, 3), (QList<QByteArray>{"0", "255", "248"}));
    // Record 256 is the first whose count needs the upper nibble.
    EXPECT_EQ(lines.mid(255 * 3, 3), (QList<QByteArray>{"0", "0", "24"}));
}

TEST_F(CorrectionTables, ReferenceCountRoundsHalvesToEven)
{
    struct Case {
        long double C0;
        std::uint16_t Expected;
    };
    // 2048.5 and 2049.5 go to their even neighbours, 2048 and 2050; 2047.6 simply rounds to the
    // nearest, 2048.
    for (const Case c : {Case{2048.5L, 2048}, Case{2049.5L, 2050}, Case{2047.6L, 2048}}) {
        Core().Calibration.PressureReference[0] = c.C0;
        EXPECT_EQ(PressureRangeReferenceCount(), c.Expected) << static_cast<double>(c.C0);
    }
}

TEST_F(CorrectionTables, ReferenceAboveTwelveBitsSetsTheUpperBitsAsTheyAre)
{
    // 0x1234: low byte 0x34, and 0x12 OR-ed into every third line.
    WriteTable(".PRD", [](FileWriter &file) { WritePressureRangeFile(file, 0x1234); });
    const QList<QByteArray> lines = Lines(Read(".PRD"));
    // Count 1 has a zero upper nibble, so its third line is 0x12 = 18 alone.
    EXPECT_EQ(lines.mid(0, 3), (QList<QByteArray>{"52", "1", "18"}));
    EXPECT_EQ(lines.mid(12282, 3), (QList<QByteArray>{"52", "255", QByteArray::number(0xF0 | 0x12)}));
}

TEST_F(CorrectionTables, PressureTableWithoutCompensationIsZeroEverywhere)
{
    Core().Calibration.PressureReference[0] = 2048;
    WriteTable(".PTR", [](FileWriter &file) { WritePressureTempCorrectionTable(file); });
    const QList<QByteArray> lines = Lines(Read(".PTR"));
    // One line per whole degree from -5 to 45 °C gives 51 lines, with 0 °C at index 5.
    ASSERT_EQ(lines.size(), 51);
    EXPECT_EQ(lines.front(), "-5\t0");
    EXPECT_EQ(lines[5], "0\t0");
    EXPECT_EQ(lines.back(), "45\t0");
}

TEST_F(CorrectionTables, ConductivityTableHasOneColumnPerCompensationSet)
{
    // K1(T) = 2.5 T, K2(T) = -T²/2: ties go to the even neighbour.
    TCalibrationSets &sets = Core().Calibration;
    // The constants 1000 and 3000 leave no trace in the columns, as the expected values show.
    sets.ConductivityCompensation1 = {1000, 2.5L};
    sets.ConductivityCompensation2 = {3000, 0, -0.5L};
    WriteTable(".CTR", [](FileWriter &file) { WriteConductivityTempCorrectionTable(file); });
    const QList<QByteArray> lines = Lines(Read(".CTR"));
    ASSERT_EQ(lines.size(), 51);
    EXPECT_EQ(lines[0], "-5\t-12\t-12");  // -12.5 and -12.5
    // -0.5 rounds to the even 0, which is printed without a sign.
    EXPECT_EQ(lines[4], "-1\t-2\t0");     // -2.5 and -0.5
    EXPECT_EQ(lines[6], "1\t2\t0");       // 2.5 and -0.5
    EXPECT_EQ(lines[8], "3\t8\t-4");      // 7.5 and -4.5
    EXPECT_EQ(lines[50], "45\t112\t-1012"); // 112.5 and -1012.5
}

TEST_F(CorrectionTables, ReconversionWritesTheFilesOfTheRecorderType)
{
    struct Case {
        TLoggerType Type;
        bool Pressure;
        bool Conductivity;
    };
    for (const Case c : {Case{TesselCTDNr, true, true}, Case{TesselLogicCTDNr, true, true},
                         Case{TesselSarvoFNr, true, false}, Case{VostrelOrviNr, false, false}}) {
        // The previous case's files are removed first, so each check sees only this case's writes.
        for (const char *ext : {".PRD", ".PTR", ".CTR"})
            QFile::remove(dir_.filePath(QStringLiteral("S1234_5") + QLatin1String(ext)));
        Core().CurrentLogger.Model = c.Type;
        EXPECT_TRUE(WriteReconversionTables(dir_.filePath(QStringLiteral("S1234_5.DAT"))));
        EXPECT_EQ(Read(".PRD") != "missing", c.Pressure) << TypeNumber(c.Type);
        EXPECT_EQ(Read(".PTR") != "missing", c.Pressure) << TypeNumber(c.Type);
        EXPECT_EQ(Read(".CTR") != "missing", c.Conductivity) << TypeNumber(c.Type);
    }
}

TEST_F(CorrectionTables, RecorderWithoutPressureLeavesOlderTablesAlone)
{
    QFile old(dir_.filePath(QStringLiteral("S1234_5.PTR")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("kept");
    old.close();
    // A recorder without pressure leaves the existing .PTR untouched, and the commit still
    // succeeds.
    Core().CurrentLogger.Model = VostrelOrviNr;
    EXPECT_TRUE(WriteReconversionTables(dir_.filePath(QStringLiteral("S1234_5.DAT"))));
    EXPECT_EQ(Read(".PTR"), "kept");
}

TEST_F(CorrectionTables, SecondWriteReplacesTheFileWhole)
{
    Core().CurrentLogger.Model = TesselSarvoFNr;
    // The two writes differ in the temperature coefficient; the file's last line must hold the
    // second write's zero entry.
    Core().Calibration.PressureReference = {2048, 1};
    ASSERT_TRUE(WriteReconversionTables(dir_.filePath(QStringLiteral("S1234_5.DAT"))));
    Core().Calibration.PressureReference = {2048};
    ASSERT_TRUE(WriteReconversionTables(dir_.filePath(QStringLiteral("S1234_5.DAT"))));
    EXPECT_EQ(Lines(Read(".PTR")).back(), "45\t0");
}

// The tables belong to the results of their reconversion: one that cannot be
// created stops the set, named, and no table of it is left behind.
TEST_F(CorrectionTables, ATableThatCannotBeCreatedNamesItselfAndLeavesNone)
{
    Core().CurrentLogger.Model = TesselCTDNr;
    // A folder at the .PTR table's path makes creating that table fail.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("S1234_5.PTR")));
    TConversionFiles files;
    try {
        WriteCorrectionTables(files, dir_.filePath(QStringLiteral("S1234_5.DAT")));
        ADD_FAILURE() << "a table that cannot be created throws";
    } catch (const EKelvaraError &error) {
        EXPECT_TRUE(error.Message().contains(Name(".PTR"))) << error.Message().toStdString();
    }
    // CloseAll drops the set's open files. The listing of files, hidden ones included, must then
    // be empty, so neither a finished nor a temporary table is left. The folder itself is not a
    // file and is not listed.
    files.CloseAll();
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
} // namespace pelagon
