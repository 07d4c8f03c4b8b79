/*
 * Tests the conductivity test conversion and ArcToRbd on files in a temporary directory. The
 * CalibrationRun fixture installs a recording main window, selects the CTD model and writes
 * RUN.SSM naming two recorders. Each test writes the .SCD counts, .SCS bath report and any
 * constants each recorder needs, then runs the conversion. It then reads back the files written
 * next to the run, the tables and captions passed to the sink, and the calls recorded by the
 * window.
 */
#include "conversion/production/conductivity_test_conversion.h"

#include "conversion/production/calibration_files.h"
#include "conversion/production/least_squares.h"
#include "conversion_fixture.h"
#include "core/results/data_table.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace pelagon {
namespace {

class CalibrationRun : public ConversionTest {
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        // The recording window lets the tests check that the summary or list file is shown through
        // ShowTextFile.
        window_ = &InstallRecordingMainWindow();
        Core().CurrentLogger.Model = TesselCTDNr;
        Write(QStringLiteral("RUN.SSM"), RunText({"S0000101", "S0000102"}));
    }

    // Writes twelve header lines, then one item per name numbered from 001 with code C1, in the
    // fixed-width layout that ParseCalibrationRun reads.
    static QByteArray RunText(std::initializer_list<const char *> names)
    {
        QByteArray text;
        for (int i = 1; i <= 12; ++i)
            text += "header\r\n";
        int n = 0;
        for (const char *name : names)
            text += QByteArray::number(++n).rightJustified(3, '0') + "C1  " + name + "  1 2 3 0 0 0 0\r\n";
        return text;
    }

    // A bath at 15 °C whose reference readings were taken at 15 °C.
    static QByteArray BathText()
    {
        const QByteArray label = QByteArray("x").leftJustified(28, ' ');
        // One block whose first value, the bath temperature, and third value, the reading
        // temperature, are both 15; the middle 0 does not matter here.
        return QByteArray(79, '-') + "\r\nheading\r\n" + label + "15\r\n" + label + "0\r\n" + label + "15\r\n";
    }

    void Write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray Read(const QString &name) const
    {
        QFile file(dir_.filePath(name));
        // "missing" marks a file that could not be opened, so tests can assert that a file was not
        // written.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    }

    QString Run() const { return dir_.filePath(QStringLiteral("RUN.SSM")); }

    QTemporaryDir dir_;
    TRecordingMainWindow *window_ = nullptr;
    std::vector<std::unique_ptr<TData>> charts_;
    QStringList captions_;
    // Keeps each table and its caption in the order the conversion hands them over.
    TChartSink sink_ = [this](std::unique_ptr<TData> table, const QString &caption) {
        charts_.push_back(std::move(table));
        captions_ << caption;
    };
};

TEST_F(CalibrationRun, FitWritesTheConstantsTablesAndReportsOfEachRecorder)
{
    for (const char *name : {"S0000101", "S0000102"}) {
        // Standard seawater (the reading 2.0) at counts 1000 and 2000: a flat line.
        Write(QString::fromLatin1(name) + ".SCD", "1 2\r\n1 1 2.0 999\r\n1 1 2.0 1001\r\n1 2 2.0 2000\r\n");
        Write(QString::fromLatin1(name) + ".SCS", BathText());
    }
    // The run was measured on 14 May 2026.
    {
        QFile run(Run());
        ASSERT_TRUE(run.open(QIODevice::ReadWrite));
        // The chart times further down count from the start of this modification date.
        run.setFileTime(QDateTime(QDate(2026, 5, 14), QTime(15, 30)), QFileDevice::FileModificationTime);
    }
    // With fitting on and order 1, the .SCK holds C0 and C1 and every later constant is zero.
    const QString summary = ConductivityTestConversion(Run(), 1, true, sink_);

    EXPECT_EQ(summary, dir_.filePath(QStringLiteral("RUN._KT")));
    // Each point's counts are averaged, so 999 and 1001 give 1000, and written beside the reading.
    EXPECT_EQ(Read(QStringLiteral("S0000101.SCA")), "1000.00000\t2.00000\r\n2000.00000\t2.00000\r\n");
    const QList<QByteArray> sco = Read(QStringLiteral("S0000101.SCO")).split('\n');
    // A reading of 2.0 with the bath at 15 °C is salinity 35, whose conductivity is 42.914.
    EXPECT_TRUE(sco[0].startsWith("42.91400\t1000.00000")) << sco[0].toStdString();
    // Steps of 50 from 1000 to 2000 give 21 lines.
    EXPECT_EQ(Read(QStringLiteral("S0000101.SCI")).count('\n'), 21) << "1000 to 2000 in steps of 50";

    const TCoefficientSet constants = DecodeConstants(Read(QStringLiteral("S0000101.SCK")), QStringLiteral("SCK"));
    EXPECT_NEAR(static_cast<double>(constants[0]), 42.914, 1e-6);
    EXPECT_NEAR(static_cast<double>(constants[1]), 0, 1e-12);
    EXPECT_EQ(constants[2], 0);

    const QList<QByteArray> skt = Read(QStringLiteral("S0000101.SKT")).split('\n');
    // Splitting at '\n' gives C0, C1, the empty line, the error line, and the empty tail after the
    // last newline.
    ASSERT_EQ(skt.size(), 5);
    EXPECT_TRUE(skt[0].startsWith("C0 = 42.914")) << skt[0].toStdString();
    EXPECT_TRUE(skt[1].startsWith("C1 = "));
    EXPECT_EQ(skt[2], "\r");
    EXPECT_TRUE(skt[3].startsWith("Max error = ")) << skt[3].toStdString();
    EXPECT_TRUE(skt[3].contains(" at 42.914"));

    ASSERT_EQ(charts_.size(), 2u);
    EXPECT_EQ(charts_[0]->RowCount(), 2);
    EXPECT_EQ(charts_[0]->ColumnCount(), 3);
    EXPECT_EQ(charts_[0]->OutputFileName(), dir_.filePath(QStringLiteral("S0000101.DAT")));
    EXPECT_NE(Read(QStringLiteral("S0000101.DAT")), "missing");
    EXPECT_TRUE(Read(QStringLiteral("S0000101.DAT")).contains("CondRef"));
    // Each window names its recorder and the fit; the points lie a second
    // apart along the time axis, not all on one instant, from the start of
    // the run's day.
    EXPECT_EQ(captions_, QStringList({"S0000101 - fit (S0000101.SCK)", "S0000102 - fit (S0000102.SCK)"}));
    const auto times = charts_[0]->GetTimes();
    ASSERT_EQ(times.size(), 2u);
    const double day = EncodeDate(2026, 5, 14).value;
    // Point n lies n seconds after the start of the run's day.
    EXPECT_EQ(times[0].value, day + 1.0 / SecsPerDay);
    EXPECT_EQ(times[1].value, day + 2.0 / SecsPerDay);

    const QList<QByteArray> lines = Read(QStringLiteral("RUN._KT")).split('\n');
    // The summary begins with its own path, then a blank line, then the column header.
    EXPECT_EQ(lines[0], summary.toLatin1() + '\r');
    EXPECT_EQ(lines[1], "\r");
    EXPECT_EQ(lines[2], "Item nr.\tMax Cond (abs)\t@Cond\r");
    EXPECT_TRUE(window_->Calls().contains(QStringLiteral("ShowTextFile(%1, false)").arg(summary)));
}

TEST_F(CalibrationRun, WithoutFitTheOldConstantsAreCheckedAndTheSummarySortedByError)
{
    // The old .S11 holds only C0. Against 42.914, the value 42 is off by 0.914 and 42.9 by 0.014.
    const std::pair<const char *, long double> offsets[] = {{"S0000101", 42}, {"S0000102", 42.9L}};
    for (const auto &[name, c0] : offsets) {
        Write(QString::fromLatin1(name) + ".SCD", "1 2\r\n1 1 2.0 1000\r\n1 2 2.0 2000\r\n");
        Write(QString::fromLatin1(name) + ".SCS", BathText());
        Write(QString::fromLatin1(name) + ".S11", EncodeConstants({c0}));
    }
    // Without fitting, order 7 makes the .SKO list C0 to C7 and no .SCK is written.
    ConductivityTestConversion(Run(), 7, false, sink_);

    EXPECT_EQ(Read(QStringLiteral("S0000101.SCK")), "missing");
    EXPECT_EQ(captions_, QStringList({"S0000101 - no fit (S0000101.S11)", "S0000102 - no fit (S0000102.S11)"}));
    const QList<QByteArray> sko = Read(QStringLiteral("S0000101.SKO")).split('\n');
    ASSERT_EQ(sko.size(), 11) << "C0 to C7, an empty line and the error";
    EXPECT_EQ(sko[0], "C0 = 42\r");
    EXPECT_EQ(sko[7], "C7 = 0\r");
    EXPECT_TRUE(sko[9].startsWith("Max error = 0.914")) << sko[9].toStdString();

    const QList<QByteArray> lines = Read(QStringLiteral("RUN._KO")).split('\n');
    ASSERT_GE(lines.size(), 5);
    // The second recorder has the smaller error and is listed before the first.
    EXPECT_TRUE(lines[3].startsWith("2\t0.014")) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].startsWith("1\t0.914")) << lines[4].toStdString();
}

TEST_F(CalibrationRun, SingularFitEndsWithAnErrorAndNoConstants)
{
    // Every point at one count: no curve can be fitted through them.
    Write(QStringLiteral("S0000101.SCD"), "1 4\r\n1 1 2.0 2\r\n1 2 1.9 2\r\n1 3 1.8 2\r\n1 4 1.7 2\r\n");
    Write(QStringLiteral("S0000101.SCS"), BathText());
    try {
        ConductivityTestConversion(Run(), 7, true, sink_);
        ADD_FAILURE() << "no error";
    } catch (const EMathError &error) {
        // The EMathError from GaussJordan reaches the caller, and no constants file is left
        // behind.
        EXPECT_EQ(error.Message(), QStringLiteral("Error in GaussJordan: matrix is singular"));
    }
    EXPECT_EQ(Read(QStringLiteral("S0000101.SCK")), "missing");
}

TEST_F(CalibrationRun, CountsTooFarApartAreRefusedBeforeTheCurveIsBuilt)
{
    // Counts of 0 and 2000000000 are refused with the .SCD path in the message.
    Write(QStringLiteral("S0000101.SCD"), "1 2\r\n1 1 2.0 0\r\n1 2 1.9 2000000000\r\n");
    Write(QStringLiteral("S0000101.SCS"), BathText());
    try {
        ConductivityTestConversion(Run(), 7, true, sink_);
        ADD_FAILURE() << "no error";
    } catch (const EKelvaraError &error) {
        EXPECT_EQ(error.Message(), dir_.filePath(QStringLiteral("S0000101.SCD")) +
                                       QStringLiteral(": the raw counts lie too far apart"));
    }
}

TEST_F(CalibrationRun, NewBackupImagesGetTheConstantsAtRegister530)
{
    QDir(dir_.path()).mkpath(QStringLiteral("RBD"));
    QByteArray old(731, '\x11');
    Write(QStringLiteral("RBD/S101.RBD"), old);
    Write(QStringLiteral("RBD/S102.RBD"), old);
    TCoefficientSet constants{};
    for (std::size_t i = 0; i < constants.size(); ++i)
        constants[i] = static_cast<long double>(i + 1);
    Write(QStringLiteral("S0000101.SCK"), EncodeConstants(constants));
    // S0000102 has no new constants: it is skipped.

    const QString list = ArcToRbd(Run());

    const QByteArray patched = Read(QStringLiteral("RBD_New/S101.RBD"));
    ASSERT_EQ(patched.size(), 731);
    // Register 530 starts at byte offset 529, where the 120 bytes of constants replace the old
    // bytes; everything before and after is kept.
    EXPECT_EQ(patched.left(529), old.left(529));
    EXPECT_EQ(patched.mid(529, 120), EncodeConstants(constants));
    EXPECT_EQ(patched.mid(649), old.mid(649));
    // S0000102 has no .SCK, so no new image is made for it.
    EXPECT_EQ(Read(QStringLiteral("RBD_New/S102.RBD")), "missing");
    EXPECT_EQ(list, dir_.filePath(QStringLiteral("RUN.txt")));
    // The list holds its own path, a blank line, then each image that was written.
    EXPECT_EQ(Read(QStringLiteral("RUN.txt")), list.toLatin1() + "\r\n\r\nS101.RBD\r\n");
    EXPECT_TRUE(window_->Calls().contains(QStringLiteral("ShowTextFile(%1, false)").arg(list)));
}

TEST_F(CalibrationRun, BackupImageTooShortForTheConstantsIsSkipped)
{
    QDir(dir_.path()).mkpath(QStringLiteral("RBD"));
    // 600 bytes end before byte 649, where the constants would end.
    Write(QStringLiteral("RBD/S101.RBD"), QByteArray(600, '\0'));
    Write(QStringLiteral("S0000101.SCK"), EncodeConstants({}));
    ArcToRbd(Run());
    EXPECT_EQ(Read(QStringLiteral("RBD_New/S101.RBD")), "missing");
}

} // namespace
} // namespace pelagon
