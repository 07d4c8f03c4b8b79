// One download converts the same whether the program reached the recorder's
// type by a change of type, by a restart as that type, or by the first start
// of a type without a settings file: the correction outside the temperature
// calibration range is the type's setting in each case.
#include "conversion/state/conversion_state.h"
#include "core/model/model_table.h"
#include "core/services/gui_posting.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_object.h"
#include "link/retrieve/retrieve_job.h"
#include "recorder-sim/memory_generator.h"
#include "recorder-sim/recorder_sim.h"
#include "shell/main_frame_state.h"
#include "shell/program_settings.h"
#include "shell/registry_values.h"
#include "sim_link_fixture.h"
#include "support/recorded_log.h"
#include "support/served_recorder.h"

#include <QDir>
#include <QFile>

namespace pelagon::test {
namespace {

constexpr TLoggerType Type = TesselZervaNr;

class CorrectionLimitTest : public SimLinkTest {
protected:
    // The state of a fresh run of the program, up to its main window, with
    // the type the registry stand-in names.
    static void StartProgram(MainFrameState &state)
    {
        ResetProgramState();
        ResetConversionState();
        ASSERT_TRUE(LoadRegistryValues());
        state.CreateBeforeShow({});
        state.CreateAfterShow();
    }

    // Connects to the software recorder, retrieves its memory and converts
    // it with the program as it stands; the .DAT's bytes.
    QByteArray RetrieveAndConvert()
    {
        const QString data = dir_.filePath(QStringLiteral("data"));
        QDir(data).removeRecursively();
        Core().DataDirectory = data;
        sim::TRecorderSim recorder(Type, 57);
        // Temperatures outside the calibration range at measurements 7 and 13.
        recorder.UseRealisticMemory(sim::RealisticProfile(40));
        testing::ServedRecorder served(recorder);
        ResetConnectState();
        Core().CurrentLogger.NotConnected = true;
        Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[Type].BaudRate);
        Link().ComPortNumber = served.Path();
        testing::TRecordedLog log;
        if (ConnectThreadBody(false, log) != ModalResultOk) {
            ADD_FAILURE() << log.Text().toStdString();
            return {};
        }
        TRetrieveParams params;
        if (RetrieveThreadBody(params, log) != ModalResultOk) {
            ADD_FAILURE() << log.Text().toStdString();
            return {};
        }
        CloseRecorderPort();
        served.Stop();
        QFile dat(Link().MeasurementBaseName + QStringLiteral(".DAT"));
        if (!dat.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << dat.fileName().toStdString();
            return {};
        }
        // All but the moment of the conversion, which its first line gives.
        QByteArray bytes = dat.readAll();
        if (bytes.startsWith("#0\tDate-time:"))
            bytes.remove(0, bytes.indexOf('\n') + 1);
        return bytes;
    }
};

TEST_F(CorrectionLimitTest, ADownloadConvertsTheSameAfterATypeChangeAndAfterARestart)
{
    // A run as another type that changes to the recorder's, then closes.
    QByteArray afterChange;
    {
        MainFrameState state;
        StartProgram(state);
        ASSERT_NE(Core().CurrentLogger.GetLoggerType(), Type);
        state.ChangeRecorderType(Type);
        afterChange = RetrieveAndConvert();
        state.SaveOnClose();
    }
    ASSERT_FALSE(afterChange.isEmpty());
    // A new type limits the correction, and the file says so.
    EXPECT_TRUE(afterChange.contains("#33\tLimit Temp. Corr. OTCR:\t1"));
    EXPECT_EQ(IniFile(ProgramSettingsFile(Type)).ReadInteger(QStringLiteral("Conversion"),
                                                             QString::fromLatin1(TemperatureCorrectionSetting), -1),
              TemperatureCorrectionLimit);

    // The next run starts as that type from the registry stand-in.
    QByteArray afterRestart;
    {
        MainFrameState state;
        StartProgram(state);
        ASSERT_EQ(Core().CurrentLogger.GetLoggerType(), Type);
        afterRestart = RetrieveAndConvert();
    }
    EXPECT_EQ(afterRestart, afterChange);

    // A first start as the type, its settings file not yet written.
    ASSERT_TRUE(QFile::remove(ProgramSettingsFile(Type)));
    QByteArray firstStart;
    {
        MainFrameState state;
        StartProgram(state);
        ASSERT_EQ(Core().CurrentLogger.GetLoggerType(), Type);
        firstStart = RetrieveAndConvert();
    }
    EXPECT_EQ(firstStart, afterChange);
}

TEST_F(CorrectionLimitTest, TheTypesSettingRulesAStartAndAChangeOfType)
{
    struct Case {
        const char *Stored; // empty: the key missing
        bool Limit;
        bool None;
    };
    for (const Case &c : {Case{"", true, false}, Case{"0", false, false}, Case{"1", true, false},
                          Case{"2", false, true}, Case{"7", true, false}}) {
        SCOPED_TRACE(c.Stored);
        const auto store = [&c](TLoggerType type) {
            ASSERT_TRUE(EnsureFolder(ProgramSettingsFolder()));
            IniFile settings(ProgramSettingsFile(type));
            settings.EraseSection(QStringLiteral("Conversion"));
            if (*c.Stored)
                settings.WriteString(QStringLiteral("Conversion"), QString::fromLatin1(TemperatureCorrectionSetting),
                                     QString::fromLatin1(c.Stored));
            ASSERT_TRUE(settings.Save());
        };
        store(Type);
        WriteRegistryFile("[Recorder]\r\nNr=" + QByteArray::number(TypeNumber(Type) + 1) + "\r\n");
        MainFrameState started;
        StartProgram(started);
        EXPECT_EQ(Core().LimitTempCorrOTCR, c.Limit);
        EXPECT_EQ(Core().NoTempCorrOTCR, c.None);

        // The same value reached by a change of type.
        Core().LimitTempCorrOTCR = !c.Limit;
        Core().NoTempCorrOTCR = !c.None;
        started.ChangeRecorderType(TesselHulmaNr);
        started.ChangeRecorderType(Type);
        EXPECT_EQ(Core().LimitTempCorrOTCR, c.Limit);
        EXPECT_EQ(Core().NoTempCorrOTCR, c.None);
    }
}

} // namespace
} // namespace pelagon::test
