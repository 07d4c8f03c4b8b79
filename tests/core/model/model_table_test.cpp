/*
 * Tests of the per-type constant tables RecorderTypes, FallbackBaudRates, ModelFileNames and
 * MeasuredQuantities, and of CheckMaxMDDSize with its 2048-byte image limit. Chosen rows are
 * compared field by field. Every other row is held to bounds that keep its register positions
 * inside its information image, and file identifiers are checked for clashes. ltHalvane is a
 * placeholder row holding only names, a channel count and a settings command, so the bounds test
 * skips it.
 */
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace pelagon {
namespace {

static_assert(RecorderTypes.size() == 36);
static_assert(FallbackBaudRates.size() == 36);

// Rows written out field by field, from both ends of the table and from the
// rows that differ from their neighbours.
TEST(RecorderTypes, SelectedRowsHoldEveryFieldAsListed)
{
    // TRec is compared whole with operator==, so a change to any field of these rows fails.
    struct Case {
        TLoggerType Type;
        TRec Row;
        std::uint16_t Fallback;
    };
    const Case cases[] = {
        {VostrelOrviNr,
         {.ModelName = "Vostrel orvi", .FileID = "T", .ChannelCount = 1, .BaudRate = 19200, .RIDLength = 209,
          .WriteLength = 74, .RAMLength = 349, .MemorySize = 130859, .CalibOffset1 = 90, .CalibOffset2 = 150,
          .CalibOffset3 = 150, .OldDataEnd = 32556, .CRCPosition = 88, .StartRegister = 54, .StartValue = 10,
          .Reg49Default = 0, .Reg50Default = 210, .StatusRegister = 53, .MaxMeasurements = 87236,
          .AmbientPressureRegister = 86, .ConfirmCommand = 0x1E, .SettingsWriteCommand = 0x12,
          .MeasurementDelay = 3, .Battery1 = 3.425f, .Battery2 = 1, .Battery3 = 0.002f, .Battery4 = 0.023f,
          .BatteryCapacity = 1080000, .Word72 = 85, .Word74 = 85, .CalibrationSetRegister = 85},
         9600},
        {TesselSarvoFNr,
         {.ModelName = "Tessel sarvo-F", .FileID = "B", .ChannelCount = 2, .BaudRate = 4800, .RIDLength = 319,
          .WriteLength = 117, .RAMLength = 349, .MemorySize = 1048064, .CalibOffset1 = 140, .CalibOffset2 = 200,
          .CalibOffset3 = 260, .OldDataEnd = 65024, .CRCPosition = 30, .StartRegister = 59, .StartValue = 85,
          .Reg49Default = 2, .Reg50Default = 0, .StatusRegister = 55, .MaxMeasurements = 349355,
          .AmbientPressureRegister = 40, .ConfirmCommand = 0x04, .SettingsWriteCommand = 0x0F,
          .MeasurementDelay = 10, .Battery1 = 0.126f, .Battery2 = 1, .Battery3 = 0.001f, .Battery4 = 0.0075f,
          .BatteryCapacity = 46750, .Word72 = 136, .Word74 = 133, .CalibrationSetRegister = 139},
         4800},
        {TesselKovraNr,
         {.ModelName = "Tessel kovra", .FileID = "Ö", .ChannelCount = 3, .BaudRate = 4800, .RIDLength = 831,
          .WriteLength = 117, .RAMLength = 349, .MemorySize = 261309, .CalibOffset1 = 140, .CalibOffset2 = 200,
          .CalibOffset3 = 260, .OldDataEnd = 31934, .CRCPosition = 30, .StartRegister = 59, .StartValue = 1,
          .Reg49Default = 3, .Reg50Default = 64, .StatusRegister = 55, .MaxMeasurements = 647,
          .AmbientPressureRegister = 40, .ConfirmCommand = 0x04, .SettingsWriteCommand = 0x0F,
          .MeasurementDelay = 10, .Battery1 = 0.411f, .Battery2 = 1, .Battery3 = 0.002f, .Battery4 = 0.022f,
          .BatteryCapacity = 153000, .Word72 = 136, .Word74 = 133, .CalibrationSetRegister = 139},
         4800},
        {TesselHeartNr,
         {.ModelName = "Tessel hulma-HRT", .FileID = "UHL", .ChannelCount = 2, .BaudRate = 4800, .RIDLength = 231,
          .WriteLength = 148, .RAMLength = 114, .MemorySize = 65535, .CalibOffset1 = 140, .CalibOffset2 = 319,
          .CalibOffset3 = 260, .OldDataEnd = 32767, .CRCPosition = 30, .StartRegister = 59, .StartValue = 10,
          .Reg49Default = 0, .Reg50Default = 1, .StatusRegister = 55, .MaxMeasurements = 21844,
          .AmbientPressureRegister = 40, .ConfirmCommand = 0x04, .SettingsWriteCommand = 0x0F,
          .MeasurementDelay = 21, .Battery1 = 0.059f, .Battery2 = 0.7f, .Battery3 = 0.002f, .Battery4 = 0.022f,
          .BatteryCapacity = 22100, .Word72 = 129, .Word74 = 133, .CalibrationSetRegister = 139},
         2400},
        {ltHalvane,
         {.ModelName = "Halvane", .FileID = "Hal", .ChannelCount = 7, .BaudRate = 0, .RIDLength = 0,
          .WriteLength = 0, .RAMLength = 0, .MemorySize = 0, .CalibOffset1 = 0, .CalibOffset2 = 0,
          .CalibOffset3 = 0, .OldDataEnd = 0, .CRCPosition = 0, .StartRegister = 0, .StartValue = 0,
          .Reg49Default = 0, .Reg50Default = 0, .StatusRegister = 0, .MaxMeasurements = 0,
          .AmbientPressureRegister = 0, .ConfirmCommand = 0x00, .SettingsWriteCommand = 0x0F,
          .MeasurementDelay = 0, .Battery1 = 0, .Battery2 = 0, .Battery3 = 0, .Battery4 = 0,
          .BatteryCapacity = 0, .Word72 = 0, .Word74 = 0, .CalibrationSetRegister = 0},
         0},
        {PTQuorvanNr,
         {.ModelName = "PT Quorvan", .FileID = "Z", .ChannelCount = 3, .BaudRate = 38400, .RIDLength = 1024,
          .WriteLength = 306, .RAMLength = 456, .MemorySize = 33554432, .CalibOffset1 = 481, .CalibOffset2 = 677,
          .CalibOffset3 = 629, .OldDataEnd = 32034, .CRCPosition = 30, .StartRegister = 59, .StartValue = 10,
          .Reg49Default = 0, .Reg50Default = 0, .StatusRegister = 55, .MaxMeasurements = 3355443,
          .AmbientPressureRegister = 40, .ConfirmCommand = 0x04, .SettingsWriteCommand = 0x0F,
          .MeasurementDelay = 10, .Battery1 = 0.411f, .Battery2 = 6, .Battery3 = 0.002f, .Battery4 = 0.317f,
          .BatteryCapacity = 2250000, .Word72 = 393, .Word74 = 529, .CalibrationSetRegister = 139},
         38400},
        {VostrelLCnr,
         {.ModelName = "Vostrel LC", .FileID = "sll", .ChannelCount = 3, .BaudRate = 38400, .RIDLength = 475,
          .WriteLength = 74, .RAMLength = 349, .MemorySize = 1048069, .CalibOffset1 = 90, .CalibOffset2 = 140,
          .CalibOffset3 = 190, .OldDataEnd = 32292, .CRCPosition = 88, .StartRegister = 54, .StartValue = 10,
          .Reg49Default = 1, .Reg50Default = 220, .StatusRegister = 53, .MaxMeasurements = 698691,
          .AmbientPressureRegister = 30, .ConfirmCommand = 0x1E, .SettingsWriteCommand = 0x12,
          .MeasurementDelay = 3, .Battery1 = 3.425f, .Battery2 = 1, .Battery3 = 0.002f, .Battery4 = 0.348f,
          .BatteryCapacity = 1080000, .Word72 = 32, .Word74 = 35, .CalibrationSetRegister = 87},
         38400},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RecorderTypes[c.Type], c.Row) << "type " << TypeNumber(c.Type);
        EXPECT_EQ(FallbackBaudRates[c.Type], c.Fallback) << "type " << TypeNumber(c.Type);
    }
}

TEST(RecorderTypes, EveryRowKeepsItsImageAndRegistersInBounds)
{
    // Rates a row may hold; the fallback set also allows 9600, the fallback of type 0.
    const std::set<std::uint32_t> baudRates{2400, 4800, 19200, 38400};
    const std::set<std::uint32_t> fallbackRates{2400, 4800, 9600, 19200, 38400};
    for (TLoggerType type : AllLoggerTypes) {
        // Its zero lengths and registers would fail most of the bounds below.
        if (type == ltHalvane)
            continue;
        const TRec &row = RecorderTypes[type];
        SCOPED_TRACE(std::string(row.ModelName));
        EXPECT_FALSE(row.ModelName.empty());
        EXPECT_FALSE(row.FileID.empty());
        EXPECT_GE(row.ChannelCount, 1);
        EXPECT_TRUE(baudRates.contains(row.BaudRate));
        EXPECT_TRUE(fallbackRates.contains(FallbackBaudRates[type]));
        EXPECT_GT(row.RIDLength, 0);
        EXPECT_LE(row.RIDLength, MaxRIDLength);
        EXPECT_LE(row.WriteLength, row.RIDLength);
        EXPECT_GT(row.RAMLength, 0);
        EXPECT_LE(row.MaxMeasurements, row.MemorySize);
        // Registers count from 1; the CRC takes two of them.
        EXPECT_GE(row.CRCPosition, 1);
        EXPECT_LE(row.CRCPosition + 1, row.RIDLength);
        EXPECT_LE(row.StartRegister, row.RIDLength);
        EXPECT_LE(row.StatusRegister, row.RIDLength);
        // The ambient pressure value and the words at Word72 and Word74 are checked as
        // two-register values, so their second register must also lie inside the image.
        EXPECT_LE(row.AmbientPressureRegister + 1, row.RIDLength);
        EXPECT_LE(row.Word72 + 1, row.RIDLength);
        EXPECT_LE(row.Word74 + 1, row.RIDLength);
        EXPECT_LE(row.CalibrationSetRegister, row.RIDLength);
        // ClassicVostrelTypes is a per-type flag table; flagged types take the command pair
        // 0x1E/0x12, every other type 0x04/0x0F.
        EXPECT_EQ(row.ConfirmCommand, ClassicVostrelTypes[type] ? 0x1E : 0x04);
        EXPECT_EQ(row.SettingsWriteCommand, ClassicVostrelTypes[type] ? 0x12 : 0x0F);
        EXPECT_GT(row.BatteryCapacity, 0);
    }
}

TEST(RecorderTypes, PlaceholderTypeIsEmpty)
{
    const TRec &row = RecorderTypes[ltHalvane];
    EXPECT_EQ(row.BaudRate, 0u);
    EXPECT_EQ(row.RIDLength, 0);
    EXPECT_EQ(MeasuredQuantities[ltHalvane], "");
    // Zero-initialised, then only the named fields are set, so equality shows every other field of
    // the row is zero.
    TRec onlyNamed{};
    onlyNamed.ModelName = "Halvane";
    onlyNamed.FileID = "Hal";
    onlyNamed.ChannelCount = 7;
    onlyNamed.SettingsWriteCommand = 0x0F;
    EXPECT_EQ(row, onlyNamed);
}

TEST(RecorderTypes, FileIdsAreUnique)
{
    std::set<std::string_view> seen;
    // std::set::insert returns false for a repeat, and the message names the duplicate FileID.
    for (const TRec &row : RecorderTypes)
        EXPECT_TRUE(seen.insert(row.FileID).second) << row.FileID;
}

TEST(ModelFileNames, AreUniqueExceptTheSharedTslR)
{
    EXPECT_EQ(ModelFileNames[TesselSarvoRNr], "TslR");
    EXPECT_EQ(ModelFileNames[TesselHulmaRFNr], "TslR");
    std::set<std::string_view> seen;
    for (TLoggerType type : AllLoggerTypes) {
        // Types 3 and 24 share "TslR", so 24 is skipped and every other name must be new.
        if (type == TesselHulmaRFNr)
            continue;
        EXPECT_TRUE(seen.insert(ModelFileNames[type]).second) << ModelFileNames[type];
    }
}

TEST(CheckMaxMDDSize, PassesTheBuiltInTable)
{
    EXPECT_NO_THROW(CheckMaxMDDSize());
}

TEST(CheckMaxMDDSize, StopsOnAnImageLongerThan2048Bytes)
{
    TypeTable<TRec> rows = RecorderTypes;
    // 2048 is still accepted; 2049 must throw std::runtime_error with the exact message checked
    // below.
    rows[VostrelLCnr].RIDLength = 2048;
    EXPECT_NO_THROW(CheckMaxMDDSize(rows));
    rows[VostrelLCnr].RIDLength = 2049;
    try {
        CheckMaxMDDSize(rows);
        // Reached only if no exception was thrown.
        FAIL() << "no exception";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "Maximum MDD is more than 2kb, must change KV-Online recorder file");
    }
}

} // namespace
} // namespace pelagon
