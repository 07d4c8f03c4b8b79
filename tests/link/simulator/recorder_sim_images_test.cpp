#include "core/images/checksums.h"
#include "core/state/core_state.h"
#include "core/fresh_state.h"
#include "core/services/main_window_services.h"
#include "core/model/model_table.h"
#include "core/model/recorder_type_change.h"
#include "link/registers/register_listings.h"
#include "link/registers/register_map.h"
#include "platform/extended_codec.h"
#include "recorder-sim/recorder_sim.h"
#include "recorder-sim/sim_images.h"
#include "support/recording_services.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace pelagon {
namespace {

using sim::TRecorderSim;

class SimImages : public FreshState {};

// Register number of a name in the recorder's information or RAM map; 0 when
// the map lacks it.
int Find(const TRegisterNames &names, const QString &name)
{
    for (std::size_t n = 1; n < names.size(); ++n)
        if (names[n].trimmed() == name)
            return static_cast<int>(n);
    return 0;
}

TRegisterMapVariant VariantOf(const TRecorderSim &recorder)
{
    TRegisterMapVariant variant;
    variant.Type = recorder.Type();
    variant.FirmwareVersion = recorder.FirmwareVersion();
    variant.OrviGen22 = recorder.Type() == VostrelOrviNr && recorder.FirmwareVersion() >= 22;
    variant.BmdOutputEnabled = variant.BadOutputEnabled = recorder.FirmwareVersion() >= 5;
    return variant;
}

TEST_F(SimImages, EveryInformationImageCarriesAValidCrcAndLeavesTheCurrentRecorderAlone)
{
    Core().CurrentLogger.Model = TesselBirdNr;
    Core().CurrentLogger.FirmwareVersion = 3;
    for (const TLoggerType type : AllLoggerTypes) {
        if (RecorderTypes[type].RIDLength == 0)
            continue;
        SCOPED_TRACE(testing::Message() << "type " << int(type));
        const TRecorderSim recorder(type, 0x1234);
        EXPECT_EQ(Core().CurrentLogger.Model, TesselBirdNr);
        EXPECT_EQ(Core().CurrentLogger.FirmwareVersion, 3);

        RegisterImage rid = recorder.Rid();
        const std::uint16_t stored = rid.Word(RecorderTypes[type].CRCPosition);
        Core().CurrentLogger.Model = type;
        Core().CurrentLogger.FirmwareVersion = recorder.FirmwareVersion();
        EXPECT_EQ(CalcRegisterImageCRC(rid, type), stored);
        Core().CurrentLogger.Model = TesselBirdNr;
        Core().CurrentLogger.FirmwareVersion = 3;
    }
}

TEST_F(SimImages, KeyRegistersCarryTheRecordersFactsWhereverTheLayoutPutsThem)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        const char *IntervalFlags; // the name of interval 1's flag register
    };
    const Case cases[] = {
        {VostrelOrviNr, 23, "1_ITC"}, {VostrelQVnr, 3, "1_ITC"},    {TesselSarvoNr, 20, "1_ITCV"},
        {TesselHulmaNr, 19, "1_ITCV"}, {TesselHeartNr, 15, "1_ITCV"}, {VostrelCTDnr, 6, "1_ITCV"},
        {PTQuorvanNr, 1, "1_ITCV"},    {TarnelTxNr, 2, "1_ITCV"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.Type));
        const TRecorderSim recorder(c.Type, 0x1234, c.Firmware);
        const RegisterImage rid = recorder.Rid();
        const TRegisterNames names = InformationRegisterNames(VariantOf(recorder));
        auto value = [&](const char *name) {
            const int n = Find(names, QString::fromLatin1(name));
            EXPECT_NE(n, 0) << name;
            return n == 0 ? -1 : int(rid[n]);
        };
        EXPECT_EQ(value("ITEM_0"), 0x34);
        EXPECT_EQ(value("ITEM_1"), 0x12);
        EXPECT_EQ(value("SW_VER"), c.Firmware);
        EXPECT_EQ(rid.Word(16), 65535) << "a full battery";
        EXPECT_EQ(value("I_DATE_D"), 1);
        EXPECT_EQ(value("I_DATE_M"), 5);
        EXPECT_EQ(value("I_DATE_Y"), 24);
        EXPECT_EQ(value("I_Time_h"), 10);
        EXPECT_EQ(rid.Word(43), 12) << "the sequence number";
        EXPECT_EQ(value("PSSM"), 0) << "measuring";
        EXPECT_EQ(value("RUN_STAT"), 7);
        EXPECT_EQ(value(c.IntervalFlags), 0x08) << "interval 1 active";
        EXPECT_EQ(value("C_NUM"), 2);
    }
}

TEST_F(SimImages, TheFirstIntervalReadsTenMinutesInEachFirmwareGeneration)
{
    // Below the new firmware hours, minutes and seconds; from it a minutes
    // word; with the interval flags a seconds word. Count 1000 throughout.
    const TRecorderSim old(TesselHulmaNr, 1, 10);
    EXPECT_EQ(old.Rid().Word(67), 0);
    EXPECT_EQ(old.Rid()[69], 10);
    const TRecorderSim newer(TesselHulmaNr, 1, 19);
    EXPECT_EQ(newer.Rid().Word(67), 10);
    const TRecorderSim flagged(TesselHeartNr, 1, 15);
    EXPECT_EQ(flagged.Rid().Word(67), 600);
    for (const TRecorderSim *recorder : {&old, &newer, &flagged}) {
        EXPECT_EQ(recorder->Rid().Word(71), 1000);
        EXPECT_EQ(recorder->Rid()[115], 1) << "the sequence runs interval 1";
    }
}

TEST_F(SimImages, StartDateOrStartDelayPutTheStartAtNoon)
{
    const TRecorderSim dated(TesselHulmaNr, 1, 19); // from its start-date firmware
    const RegisterImage rid = dated.Rid();
    EXPECT_EQ((std::vector<int>{rid[24], rid[25], rid[26], rid[27], rid[28], rid[29]}),
              (std::vector<int>{24, 5, 1, 12, 0, 0}));
    const TRecorderSim delayed(TesselSarvoNr, 1, 20); // hours word and minutes
    EXPECT_EQ(delayed.Rid().Word(62), 1);
    EXPECT_EQ(delayed.Rid()[64], 30);
}

TEST_F(SimImages, CalibrationCoefficientsAreExtendedValuesAndRangesArePacked)
{
    const TRecorderSim sarvo(TesselSarvoNr, 1, 20);
    const RegisterImage rid = sarvo.Rid();
    // TEMP_C0_0 at 140, Pres_C0_0 at 200.
    EXPECT_EQ(DecodeExtended(rid.Range(140, ExtendedSize).data()), sim::SimTemperatureC0);
    EXPECT_EQ(DecodeExtended(rid.Range(150, ExtendedSize).data()), sim::SimTemperatureC1);
    EXPECT_EQ(DecodeExtended(rid.Range(160, ExtendedSize).data()), 0.0L);
    EXPECT_EQ(DecodeExtended(rid.Range(210, ExtendedSize).data()), sim::SimPressureC1);
    // MAXTB_L, MMTB_H, MINTB_L: 3900 and 200 as two 12-bit values.
    EXPECT_EQ(rid[136] + (rid[137] & 0x0F) * 256, sim::SimRawHigh);
    EXPECT_EQ(rid[138] + (rid[137] >> 4) * 256, sim::SimRawLow);

    // Pcor_C1_0 of the JX: eight cells, a double.
    const RegisterImage jx = TRecorderSim(VostrelJXnr, 1).Rid();
    std::uint64_t bits = 0;
    for (int cell = 7; cell >= 0; --cell)
        bits = (bits << 8) | jx[463 + cell];
    EXPECT_EQ(std::bit_cast<double>(bits), static_cast<double>(sim::SimPressureC1));
}

TEST_F(SimImages, TheRamImageCarriesTheFactsItsMapNames)
{
    const RegisterImage heart = TRecorderSim(TesselHeartNr, 0x1234, 15).Ram();
    ASSERT_EQ(heart.size(), RecorderTypes[TesselHeartNr].RAMLength);
    EXPECT_EQ(heart.Word(80), 0x1234) << "Serial-L, Serial-H";
    EXPECT_EQ(heart[47], 7) << "RunStatus";
    EXPECT_EQ(heart[61], 24) << "Start_Year";
    EXPECT_EQ(heart[66], 1) << "Sequence01";

    const RegisterImage ctd = TRecorderSim(VostrelCTDnr, 0x1234, 6).Ram();
    EXPECT_EQ(ctd.Word(328), 0x1234) << "ITEM_0, ITEM_1";
    EXPECT_EQ(ctd[333], 6) << "SW_VER";
    EXPECT_EQ(ctd[369], 0) << "PSSM";
}

TEST_F(SimImages, EditedImagesGetTheirCrcStoredAgain)
{
    TRecorderSim recorder(TesselZervaNr, 1);
    RegisterImage rid = recorder.Rid();
    rid[66] = 0; // interval 1 off
    const std::uint16_t crc = sim::StoreSimImageCRC(rid, TesselZervaNr, recorder.FirmwareVersion());
    EXPECT_EQ(rid.Word(30), crc);
    EXPECT_NE(crc, recorder.Rid().Word(30));
}

// The main window's loader as far as the listing needs it.
class ImageFileWindow : public TRecordingMainWindow {
public:
    bool LoadListingImage(const QString &fileName) override
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.readAll();
        RegisterImage &image = Core().ListingImage;
        if (static_cast<std::size_t>(bytes.size()) != image.size())
            return false;
        std::memcpy(image.data(), bytes.constData(), image.size());
        return true;
    }
};

TEST_F(SimImages, TheMetListingOfASimulatedSarvoNamesItsKeyRegisters)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetMainWindowServices(std::make_unique<ImageFileWindow>());
    ChangeRecorderType(TesselSarvoNr, false);
    Core().CurrentLogger.Model = TesselSarvoNr;
    Core().CurrentLogger.FirmwareVersion = 20;

    const RegisterImage rid = TRecorderSim(TesselSarvoNr, 0x1234, 20).Rid();
    QFile med(dir.filePath(QStringLiteral("M4660.MED")));
    ASSERT_TRUE(med.open(QIODevice::WriteOnly));
    med.write(reinterpret_cast<const char *>(rid.data()), static_cast<qsizetype>(rid.size()));
    med.close();

    ASSERT_TRUE(WriteMetListing(med.fileName()));

    QFile met(dir.filePath(QStringLiteral("M4660.MET")));
    ASSERT_TRUE(met.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = met.readAll().split('\n');
    auto line = [&](int reg) { return lines[7 + reg].trimmed(); };
    EXPECT_EQ(line(4), "4    ITEM_0       52");
    EXPECT_EQ(line(5), "5    ITEM_1       18");
    EXPECT_EQ(line(9), "9    SW_VER       20");
    EXPECT_EQ(line(15), "15   C_NUM        2");
    EXPECT_EQ(line(16), "16   BP_pr_L      255");
    EXPECT_EQ(line(17), "17   BP_pr_H      255");
    EXPECT_EQ(line(20), "20   I_DATE_Y     24");
    EXPECT_EQ(line(30), "30   CRC_L        " + QByteArray::number(rid[30]));
    EXPECT_EQ(line(43), "43   NSNR_L       12");
    EXPECT_EQ(line(45), "45   PSSM         0");
    EXPECT_EQ(line(47), "47   RUN_STAT     7");
    EXPECT_EQ(line(66), "66   1_ITCV       8");
    EXPECT_EQ(line(69), "69   1_CNTM       10");
    EXPECT_EQ(line(136), "136   MAXTB_L      60");
    EXPECT_EQ(line(150), "150   TEMP_C1_0    " + QByteArray::number(rid[150]));
}

} // namespace
} // namespace pelagon
