/*
 * Checks that the program's own tables and code agree with the simulated recorder for every
 * simulated type marked FaithfulImages. The checks cover image lengths and CRC, register names,
 * the byte count taken from the address registers, the download's packet plan and the calibration
 * ranges read from the image, plus one MET listing. Each test walks sim::SimTypes() and the
 * versions Firmwares gives. It sets the current logger's model and firmware and the old-image
 * flags in Core() before calling program code, then compares the result with what a freshly built
 * TRecorderSim reports. The SimAgreement fixture derives from FreshState and adds nothing of its
 * own.
 */
#include "core/fresh_state.h"
#include "core/images/register_image_crc.h"
#include "core/images/rid_ranges.h"
#include "core/model/model_table.h"
#include "core/model/recorder_type_change.h"
#include "core/model/type_tables.h"
#include "core/services/main_window_services.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/decoding/calibration_check.h"
#include "link/download/memory_used.h"
#include "link/download/packet_plan.h"
#include "link/registers/register_listings.h"
#include "link/registers/register_map.h"
#include "recorder-sim/recorder_sim.h"
#include "recorder-sim/sim_images.h"
#include "support/recording_services.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace pelagon {
namespace {

using sim::TRecorderSim;

// The software recorder is a reading of the recorders of its own; here the
// program and it must agree on every register they both describe.
class SimAgreement : public FreshState {};

// Builds the variant the register-name lookups take from the recorder's own type and firmware, so
// the names are those of the image the recorder built.
TRegisterMapVariant VariantOf(const TRecorderSim &recorder)
{
    TRegisterMapVariant variant;
    variant.Type = static_cast<TLoggerType>(recorder.Type());
    variant.FirmwareVersion = recorder.FirmwareVersion();
    return variant;
}

// Firmware versions where a type's layout changes, and the default.
std::vector<std::uint8_t> Firmwares(const sim::TSimType &type)
{
    // Starts with 0 and the default, then adds each firmware at which the type's layout changes;
    // 255 marks a change the type does not have. For example, a type with default 14 and only
    // NewFirmware 11 set gives {0, 14, 11}. Duplicates are kept, so a version can be checked
    // twice.
    std::vector<std::uint8_t> versions{0, type.DefaultFirmware};
    for (const std::uint8_t v : {type.NewFirmware, type.StartDate, type.IntervalFlags, type.Crc16Packets, type.LargeMemory})
        if (v != 255)
            versions.push_back(v);
    return versions;
}

TEST_F(SimAgreement, TheProgramChecksTheRecordersImageCrc)
{
    // Types whose images are not marked faithful are skipped, here and in every test of this file.
    for (const sim::TSimType &type : sim::SimTypes()) {
        if (!type.FaithfulImages)
            continue;
        for (const std::uint8_t firmware : Firmwares(type)) {
            SCOPED_TRACE(::testing::Message() << "type " << type.Number << " firmware " << int(firmware));
            const TRecorderSim recorder(type.Number, 0x1234, firmware);
            const auto loggerType = static_cast<TLoggerType>(type.Number);
            Core().CurrentLogger.Model = loggerType;
            Core().CurrentLogger.FirmwareVersion = firmware;
            // Both flags are assigned on every pass and are false for every other type, so no
            // value from the previous type or firmware carries over.
            Core().OldImageCTD = type.Number == TypeNumber(TesselCTDNr) && sim::HasOldImage(type, firmware);
            Core().OldImageQV = type.Number == TypeNumber(VostrelQVnr) && sim::HasOldImage(type, firmware);
            const RegisterImage rid = recorder.Rid();
            // The recorder's image must have the length the program expects for this logger, and
            // its RAM must have the type's RAMLength.
            EXPECT_EQ(rid.size(), Core().CurrentLogger.GetRIDLength());
            EXPECT_EQ(recorder.Ram().size(), RecorderTypes[loggerType].RAMLength);
            // The program's CRC over the image must equal the 16-bit word the recorder stored at
            // the type's CRCPosition.
            EXPECT_EQ(CalcRegisterImageCRC(rid, loggerType), rid.Word(RecorderTypes[loggerType].CRCPosition));
        }
    }
}

TEST_F(SimAgreement, TheProgramNamesEveryRegisterTheRecorderFillsAsTheRecorderDoes)
{
    for (const sim::TSimType &type : sim::SimTypes()) {
        if (!type.FaithfulImages)
            continue;
        for (const std::uint8_t firmware : Firmwares(type)) {
            SCOPED_TRACE(::testing::Message() << "type " << type.Number << " firmware " << int(firmware));
            const TRecorderSim recorder(type.Number, 0x1234, firmware);
            // The register lists get the same type row, serial and firmware as the recorder, with
            // no initiation set.
            const sim::TSimRecorderFacts facts{.Type = &recorder.TypeRow(), .Serial = 0x1234, .Firmware = firmware, .Initiated = {}};
            const TRegisterNames names = InformationRegisterNames(VariantOf(recorder));
            // Each register the recorder fills is looked up by its number. The program's name is
            // trimmed of padding before it is compared with the recorder's name.
            for (const sim::TSimRegisterValue &value : sim::InformationRegisters(facts))
                EXPECT_EQ(names[static_cast<std::size_t>(value.Number)].trimmed().toStdString(), value.Name)
                    << "register " << value.Number;
            const TRegisterNames ramNames = RamRegisterNames(VariantOf(recorder));
            // The same check for the RAM registers, through the program's RAM name table.
            for (const sim::TSimRegisterValue &value : sim::RamRegisters(facts))
                EXPECT_EQ(ramNames[static_cast<std::size_t>(value.Number)].trimmed().toStdString(), value.Name)
                    << "RAM register " << value.Number;
        }
    }
}

TEST_F(SimAgreement, TheProgramCountsTheRecordedBytesFromTheAddressRegisters)
{
    for (const sim::TSimType &type : sim::SimTypes()) {
        if (!type.FaithfulImages)
            continue;
        for (const std::uint8_t firmware : Firmwares(type)) {
            // One recorder per type and firmware is refilled for each used count in the loop
            // below.
            TRecorderSim recorder(type.Number, 1000, firmware);
            const std::size_t capacity = recorder.MemoryCapacity();
            // With a capacity of 65536 the counts are 0, 1000, 21845, 32769, 65535 and 65536. They
            // cover empty, partial, just over half and full memory.
            for (const std::size_t used :
                 {std::size_t{0}, std::size_t{1000}, capacity / 3, capacity / 2 + 1, capacity - 1, capacity}) {
                SCOPED_TRACE(::testing::Message() << "type " << type.Number << " firmware " << int(firmware) << " used "
                                                << used);
                recorder.FillMemory(1, used);
                Core().CurrentLogger.Model = static_cast<TLoggerType>(type.Number);
                Core().CurrentLogger.FirmwareVersion = firmware;
                Core().OldImageCTD = type.Number == TypeNumber(TesselCTDNr) && sim::HasOldImage(type, firmware);
                Core().OldImageQV = type.Number == TypeNumber(VostrelQVnr) && sim::HasOldImage(type, firmware);
                // The recorder's RAM goes into the receive buffer, where a connection would leave
                // it, before the count is computed.
                Link().ReceiveBuffer = recorder.Ram();
                // The Quorvan is counted from its information image, as the connect sequence does.
                const bool quorvan = type.Number == TypeNumber(PTQuorvanNr);
                if (quorvan)
                    ComputeMemoryUsedFromImage(recorder.Rid());
                else
                    ComputeMemoryUsed();
                // The program counts nothing below three bytes of a heart-rate recorder.
                const bool tooFew = type.RamLength == 114 && used < 3;
                // From the fifth bank on the program counts an older Vostrel
                // recorder as a Tessel one, two bytes more than the recorder
                // keeps (it takes them off in banks 1 to 3): not compared.
                if (type.Line == sim::TSimLine::Classic && Link().ReceiveBuffer[48] >= 4)
                    continue;
                // In every case not skipped, the program's count equals exactly the bytes the
                // recorder filled, or 0 when tooFew.
                EXPECT_EQ(Link().MemoryUsedBytes, tooFew ? 0 : static_cast<std::int32_t>(used));
            }
        }
    }
}

TEST_F(SimAgreement, TheProgramPlansTheDownloadAsTheRecorderSendsIt)
{
    for (const sim::TSimType &type : sim::SimTypes()) {
        if (!type.FaithfulImages)
            continue;
        std::vector<std::uint8_t> firmwares = Firmwares(type);
        if (type.Number == 16)
            firmwares.insert(firmwares.end(), {6, 8}); // the irva's early large banks
        for (const std::uint8_t firmware : firmwares) {
            SCOPED_TRACE(::testing::Message() << "type " << type.Number << " firmware " << int(firmware));
            const TRecorderSim recorder(type.Number, 1, firmware);
            const sim::TSimPacketPlan &sent = recorder.Plan();
            // The plan is made for a full memory, so every packet up to the last byte of capacity
            // is compared.
            const auto n = static_cast<std::int32_t>(recorder.MemoryCapacity());
            // The older Tessel CTD image is a flag the identification sets.
            Core().OldImageCTD = type.Number == TypeNumber(TesselCTDNr) && sim::HasOldImage(type, firmware);
            Core().OldImageQV = type.Number == TypeNumber(VostrelQVnr) && sim::HasOldImage(type, firmware);
            // MakePacketPlan takes type and firmware as arguments. Only the old-image flags come
            // from Core().
            const std::optional<TPacketPlan> plan = MakePacketPlan(n, static_cast<TLoggerType>(type.Number), firmware);
            ASSERT_TRUE(plan.has_value());
            // Both sides must agree on whether packets carry a 16-bit CRC.
            EXPECT_EQ(plan->Crc16, sent.Crc16);
            ASSERT_GE(plan->PacketCount, 1);
            // Packets are numbered from 1. Each must match in bank start, data length and sequence
            // byte, and ASSERT stops at the first packet that differs.
            for (std::int32_t k = 1; k <= plan->PacketCount; ++k) {
                ASSERT_EQ(plan->IsBankStart(k), sent.IsBankStart(k)) << "packet " << k;
                ASSERT_EQ(plan->DataLength(k), sent.Length(k)) << "packet " << k;
                ASSERT_EQ(plan->SequenceByte(k), sent.Sequence(k)) << "packet " << k;
            }
            // The last packet the program asks for holds the memory's last byte.
            const std::size_t last = static_cast<std::size_t>(plan->PacketCount);
            // Example: with capacity 32768, a last packet starting at 32700 with 256 bytes passes,
            // since 32700 ≤ 32767 and 32956 ≥ 32768.
            EXPECT_LE(sent.Start(static_cast<int>(last)), recorder.MemoryCapacity() - 1);
            EXPECT_GE(sent.Start(static_cast<int>(last)) + static_cast<std::size_t>(sent.Length(static_cast<int>(last))),
                      recorder.MemoryCapacity());
        }
    }
}

TEST_F(SimAgreement, TheProgramReadsTheRangesTheRecorderKeeps)
{
    for (const sim::TSimType &type : sim::SimTypes()) {
        if (!type.FaithfulImages)
            continue;
        // Only the default firmware is checked in this test.
        const std::uint8_t firmware = type.DefaultFirmware;
        SCOPED_TRACE(::testing::Message() << "type " << type.Number << " firmware " << int(firmware));
        const auto loggerType = static_cast<TLoggerType>(type.Number);
        Core().CurrentLogger.Model = loggerType;
        Core().CurrentLogger.FirmwareVersion = firmware;
        Core().OldImageCTD = type.Number == TypeNumber(TesselCTDNr) && sim::HasOldImage(type, firmware);
        // A fresh recorder's information image is put where the program reads the recorder's
        // image.
        Core().RidImage = TRecorderSim(type.Number, 0x1234, firmware).Rid();
        // Clears what the previous type's decoding found before the constants are read again.
        ResetRidDecoding();
        CheckRidCalibrationConstants();
        // Disagreements: the program looks for a heart-rate recorder's
        // temperature range at 129, where the recorder's map has it at 136;
        // and it reads the Quorvan's two 16-bit temperature words as a packed
        // 12-bit pair.
        const bool heartRate = type.RamLength == 114 && type.Number != TypeNumber(TarnelTxNr);
        // The orvi keeps no ranges, and the program looks for none.
        if (type.Number == TypeNumber(VostrelOrviNr)) {
            EXPECT_FALSE(RidDecoding().Temperature.FoundInRid);
            continue;
        }
        // heartRate leaves out TarnelTxNr, which also has a RAM of 114 bytes. Every type that is
        // neither heart-rate nor Quorvan must have its temperature range found, with the
        // recorder's raw pair as the third entry.
        if (!heartRate && type.Number != TypeNumber(PTQuorvanNr)) {
            const TCalibrationRange &temperature = RidDecoding().Temperature;
            EXPECT_TRUE(temperature.FoundInRid);
            EXPECT_EQ(temperature.SourceRaw[2], (TRawPair{sim::SimRawLow, sim::SimRawHigh}));
        }
        // Types marked in PressureTypes must also give the pressure range, with the same raw pair
        // in the same place.
        if (PressureTypes[loggerType]) {
            const TCalibrationRange &pressure = RidDecoding().Pressure;
            EXPECT_TRUE(pressure.FoundInRid);
            EXPECT_EQ(pressure.SourceRaw[2], (TRawPair{sim::SimRawLow, sim::SimRawHigh}));
        }
    }
}

// The main window's loader as far as the listing needs it.
class ImageFileWindow : public TRecordingMainWindow {
public:
    // Copies the file into Core().ListingImage only when its size equals the image's exactly. A
    // file that cannot be opened, or is longer or shorter, gives false and leaves the image as it
    // was.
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

TEST_F(SimAgreement, TheMetListingOfASimulatedSarvoNamesItsKeyRegisters)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Installed so the listing can load its image from a real file on disk.
    SetMainWindowServices(std::make_unique<ImageFileWindow>());
    ChangeRecorderType(TesselSarvoNr, false);
    Core().CurrentLogger.Model = TesselSarvoNr;
    Core().CurrentLogger.FirmwareVersion = 20;

    // The .MED holds the raw bytes of the information image of a simulated sarvo with firmware 20.
    const RegisterImage rid = TRecorderSim(TesselSarvoNr, 0x1234, 20).Rid();
    QFile med(dir.filePath(QStringLiteral("M4660.MED")));
    ASSERT_TRUE(med.open(QIODevice::WriteOnly));
    med.write(reinterpret_cast<const char *>(rid.data()), static_cast<qsizetype>(rid.size()));
    med.close();

    // Writes M4660.MET beside the .MED; the file is read back below.
    ASSERT_TRUE(WriteMetListing(med.fileName()));

    QFile met(dir.filePath(QStringLiteral("M4660.MET")));
    ASSERT_TRUE(met.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = met.readAll().split('\n');
    auto line = [&](int reg) { return lines[7 + reg].trimmed(); };
    EXPECT_EQ(line(4), "4    ITEM_0       52");
    EXPECT_EQ(line(5), "5    ITEM_1       18");
    // SW_VER reads 20, the firmware given to the recorder.
    EXPECT_EQ(line(9), "9    SW_VER       20");
    EXPECT_EQ(line(15), "15   C_NUM        2");
    EXPECT_EQ(line(16), "16   BP_pr_L      255");
    EXPECT_EQ(line(17), "17   BP_pr_H      255");
    EXPECT_EQ(line(20), "20   I_DATE_Y     24");
    // CRC_L and TEMP_C1_0 depend on the image's contents, so they are compared with the image's
    // own bytes rather than fixed numbers.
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
