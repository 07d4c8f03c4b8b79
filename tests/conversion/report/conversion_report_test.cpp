#include "conversion/report/conversion_report.h"

#include "conversion/state/conversion_state.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/application_title.h"
#include "link/decoding/rid_ranges.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using test::UseRecorder;

class ConversionReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCoreState();
        ResetLinkState();
        ResetConversionState();
        ResetRidDecoding();
        InstallRecordingMainWindow();
        InstallRecordingSequenceServices();
        SetApplicationTitle(QStringLiteral("Pelagon 4.00"));
        UseRecorder(TesselSarvoNr, 5);
        Core().CurrentLogger.RecorderID = QStringLiteral("S0815");
        Link().FirmwareVersionText = QStringLiteral("5");
        Link().LinkBaudRate = 9600;
        facts_.InitiationTime = EncodeDateTime(2024, 3, 5, 10, 20, 30, 0);
        facts_.StartTime = EncodeDateTime(2024, 3, 6, 0, 0, 0, 0);
        facts_.Now = EncodeDateTime(2024, 4, 2, 9, 15, 0, 0);
    }
    void TearDown() override
    {
        SetApplicationTitle(QString());
        ResetCoreState();
        ResetLinkState();
        ResetConversionState();
        ResetRidDecoding();
    }

    QStringList Lines() const
    {
        return ConversionReport(QStringLiteral("D:/data/S0815.CIT"), flags_, records_, facts_).Lines();
    }
    bool Has(const QString &line) const { return Lines().contains(line); }
    bool HasPrefix(const QString &prefix) const
    {
        for (const QString &line : Lines())
            if (line.startsWith(prefix))
                return true;
        return false;
    }

    TConversionReportFlags flags_;
    TConversionReportRecords records_;
    TConversionRunFacts facts_;
};

TEST_F(ConversionReportTest, Dump)
{
    for (const QString &l : Lines())
        std::printf("[%s]\n", qPrintable(l));
}

} // namespace
} // namespace pelagon
