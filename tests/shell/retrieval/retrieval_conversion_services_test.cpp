// The conversion the program gives the retrieval, for the GPS recorder:
// its own conversion, then the .CIT with what that conversion found.
#include "shell/conversion_services.h"

#include "conversion/state/conversion_state.h"
#include "core/model/model_table.h"
#include "core/state/core_state.h"
#include "platform/extended_codec.h"
#include "shell_test_support.h"

#include <QFile>
#include <QTemporaryDir>

namespace pelagon::test {
namespace {

class RetrievalConversionTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ResetConversionState();
        InstallConversionServices();
    }
    void TearDown() override
    {
        SetConversionServices(nullptr);
        ResetConversionState();
        ShellTest::TearDown();
    }

    // A GPS recorder's image: begun 31.12.99 12:00:00, hourly, linear
    // temperature and pressure constants.
    static RegisterImage GpsImage()
    {
        RegisterImage image(2400);
        image[18] = 31;
        image[19] = 12;
        image[20] = 99;
        image[23] = 12;
        image[67] = 1;
        image[71] = 100;
        for (RegisterImage::Register r = 115; r <= 128; ++r)
            image[r] = 1;
        const TRec &row = RecorderTypes[TesselGPSNr];
        for (const RegisterImage::Register at : {row.CalibOffset1, row.CalibOffset2}) {
            const auto slope = EncodeExtended(0.01L);
            for (std::size_t k = 0; k < ExtendedSize; ++k)
                image[at + static_cast<RegisterImage::Register>(ExtendedSize + k)] = slope[k];
        }
        return image;
    }
};

TEST_F(RetrievalConversionTest, AGpsDownloadIsConvertedByItsOwnConversionAndReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CoreState &core = Core();
    core.CurrentLogger.Model = TesselGPSNr;
    core.CurrentLogger.FirmwareVersion = 10;
    core.CurrentLogger.SeqNumber = 3;
    core.CurrentLogger.Serial = 1234;
    core.CurrentLogger.RecorderID = QStringLiteral("G1234");
    core.MidImage = GpsImage();
    core.RidImage = GpsImage();
    const QString dad = dir.filePath(QStringLiteral("3G1234.DAD"));
    QFile file(dad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("10\r\n20\r\n17\r\n11\r\n21\r\n17\r\n");
    file.close();
    IConversionServices &services = ConversionServices();

    ASSERT_TRUE(services.ConvertRetrievedData(dad));
    QString error;
    ASSERT_TRUE(services.WriteRetrievalConversionReport(dad, error)) << error.toStdString();

    QFile dat(dir.filePath(QStringLiteral("3G1234.DAT")));
    ASSERT_TRUE(dat.open(QIODevice::ReadOnly));
    const QByteArray rows = dat.readAll();
    EXPECT_TRUE(rows.contains("\r\n1\t"));
    EXPECT_TRUE(rows.contains("\r\n2\t"));
    EXPECT_EQ(Conversion().GpsTotals.Converted, 2);
    QFile cit(dir.filePath(QStringLiteral("3G1234.CIT")));
    ASSERT_TRUE(cit.open(QIODevice::ReadOnly));
    EXPECT_TRUE(cit.readAll().startsWith("\tFilename: " + cit.fileName().toUtf8() + "\r\n"));
    // No value fell outside a range: the summary shows nothing.
    services.ShowRetrievalOutOfRangeSummary();
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace pelagon::test
