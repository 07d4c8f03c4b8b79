#include "recorder-sim/sim_images.h"

#include "core/images/checksums.h"
#include "platform/extended_codec.h"

#include <array>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>

namespace pelagon::sim {

namespace {

// Where a register's value comes from.
enum class TFrom {
    Literal,
    TypeCode,
    SerialLow,
    SerialHigh,
    Firmware,
    SequenceLow,
    SequenceHigh,
    State,
    AddressBank,
    AddressHigh,
    AddressLow,
    Counter0, // the Vostrel CTD's 32-bit byte counter, low byte first
    Counter1,
    Counter2,
    Counter3,
    InitiatedDay, // the initiation's day, month and year (two digits)
    InitiatedMonth,
    InitiatedYear,
};

struct TRow {
    int Number;
    std::string_view Name;
    TFrom From;
    int Value = 0;
};

using enum TFrom;

// The recorder was made on 14 March 2022, calibrated on 21 March 2022 with
// calibration number 2 (so its ranges count whatever the firmware), and
// initiated at 10:30:00 of its initiation day with a full battery.
// This edition's sarvo (from firmware 11, where it has sub-types) and irva
// are its -T recorders: each triple holds two temperatures, a measurement
// takes a byte and a half.
constexpr TRow TemperatureOnlyRows[] = {
    {1, "SubTYPE", Literal, 0x10},
};

constexpr TRow IdentityRows[] = {
    {1, "SubTYPE", Literal, 0},
    {2, "PTN", TypeCode},
    {3, "PSN", Literal, 0x2A},
    {4, "ITEM_0", SerialLow},
    {5, "ITEM_1", SerialHigh},
    {6, "P_DATE_D", Literal, 14},
    {7, "P_DATE_M", Literal, 3},
    {8, "P_DATE_Y", Literal, 22},
    {9, "SW_VER", Firmware},
    {10, "PCB_Arc", Literal, 1},
    {11, "EEP_TYPE", Literal, 0},
    {12, "C_DATE_D", Literal, 21},
    {13, "C_DATE_M", Literal, 3},
    {14, "C_DATE_Y", Literal, 22},
    {15, "C_NUM", Literal, 2},
    {16, "BP_pr_L", Literal, 255},
    {17, "BP_pr_H", Literal, 255},
    {18, "I_DATE_D", InitiatedDay},
    {19, "I_DATE_M", InitiatedMonth},
    {20, "I_DATE_Y", InitiatedYear},
    {21, "I_Time_s", Literal, 0},
    {22, "I_Time_m", Literal, 30},
    {23, "I_Time_h", Literal, 10},
};

constexpr TRow StateRows[] = {
    {43, "NSNR_L", SequenceLow},
    {44, "NSNR_H", SequenceHigh},
    {45, "PSSM", State},
    {47, "RUN_STAT", Literal, 7},
    {48, "ACT_ADR_E", AddressBank},
    {49, "ACT_ADR_P", AddressHigh},
    {50, "ACT_ADR_A", AddressLow},
};
// The Vostrel CTD and TD count their recorded bytes in four registers.
constexpr TRow CounterStateRows[] = {
    {43, "NSNR_L", SequenceLow},
    {44, "NSNR_H", SequenceHigh},
    {45, "PSSM", State},
    {47, "RUN_STAT", Literal, 7},
    {48, "ExF_ADR_0", Counter0},
    {49, "ExF_ADR_1", Counter1},
    {50, "ExF_ADR_2", Counter2},
    {51, "ExF_ADR_3", Counter3},
};

// Measuring starts 1 h 30 min after the initiation, at 12:00:00.
constexpr TRow StartDelayHoursRows[] = {
    {61, "S_ITC", Literal, 0},
    {62, "S_CNTH0", Literal, 1},
    {63, "S_CNTH1", Literal, 0},
    {64, "S_CNTM", Literal, 30},
    {65, "S_CNTS", Literal, 0},
};
// The same delay as a minutes word that counts one more than it waits.
constexpr TRow StartDelayMinutesRows[] = {
    {62, "S_M0", Literal, 91},
    {63, "S_M1", Literal, 0},
    {64, "S_Scnt", Literal, 0},
};
constexpr TRow StartDateRows[] = {
    {24, "S_Year", InitiatedYear},
    {25, "S_Month", InitiatedMonth},
    {26, "S_Day", InitiatedDay},
    {27, "S_Hour", Literal, 12},
    {28, "S_Minute", Literal, 0},
    {29, "S_second", Literal, 0},
    {61, "S_Year", InitiatedYear},
    {62, "S_Month", InitiatedMonth},
    {63, "S_Day", InitiatedDay},
    {64, "S_Hour", Literal, 12},
    {65, "S_Minute", Literal, 0},
};

// Interval 1 is active (flag 0x08), every 10 minutes, 1000 times, and the
// only one the sequence runs.
constexpr TRow IntervalHoursRows[] = {
    {66, "1_ITCV", Literal, 0x08},
    {67, "1_CNTH0", Literal, 0},
    {68, "1_CNTH1", Literal, 0},
    {69, "1_CNTM", Literal, 10},
    {70, "1_CNTS", Literal, 0},
    {71, "1_NCNT0", Literal, 1000 & 0xFF},
    {72, "1_NCNT1", Literal, 1000 >> 8},
    {115, "1_ISP", Literal, 1},
};
// The older Vostrel layout: the same first interval, with no sequence.
constexpr TRow ClassicIntervalRows[] = {
    {66, "1_ITC", Literal, 0x08},
    {67, "1_CNTH0", Literal, 0},
    {68, "1_CNTH1", Literal, 0},
    {69, "1_CNTM", Literal, 10},
    {70, "1_CNTS", Literal, 0},
    {71, "1_NCNT0", Literal, 1000 & 0xFF},
    {72, "1_NCNT1", Literal, 1000 >> 8},
};
constexpr TRow IntervalMinutesRows[] = {
    {67, "1_M0", Literal, 10},
    {68, "1_M1", Literal, 0},
    {69, "1_Scnt", Literal, 0},
};
constexpr TRow IntervalSecondsRows[] = {
    {67, "1_ICO", Literal, 600 & 0xFF},
    {68, "1_IC1", Literal, 600 >> 8},
    {69, "1_PSdef", Literal, 0},
    {70, "1_Scnt", Literal, 0},
    {71, "1_N0", Literal, 1000 & 0xFF},
    {72, "1_N1", Literal, 1000 >> 8},
};

// 12-bit raw ranges in three registers: the high end's low byte, both ends'
// top nibbles (low end's above), the low end's low byte.
constexpr TRow PressureRangeRows[] = {
    {133, "MAXPB_L", Literal, SimRawHigh & 0xFF},
    {134, "MMPB_H", Literal, (SimRawHigh >> 8) | ((SimRawLow >> 8) << 4)},
    {135, "MinPB_L", Literal, SimRawLow & 0xFF},
};
constexpr TRow TemperatureRangeRows[] = {
    {136, "MAXTB_L", Literal, SimRawHigh & 0xFF},
    {137, "MMTB_H", Literal, (SimRawHigh >> 8) | ((SimRawLow >> 8) << 4)},
    {138, "MINTB_L", Literal, SimRawLow & 0xFF},
};

// The Tessel CTD keeps pressure, temperature and conductivity ranges behind
// its conductivity sets, and the cell type (range 3 to 37 mS/cm) at 138.
constexpr TRow CtdRangeRows[] = {
    {138, "SSTYPE", Literal, 1},
    {440, "MaxPB_L", Literal, SimRawHigh & 0xFF},
    {441, "MMPB_H", Literal, (SimRawHigh >> 8) | ((SimRawLow >> 8) << 4)},
    {442, "MinPB_L", Literal, SimRawLow & 0xFF},
    {443, "MaxTB_L", Literal, SimRawHigh & 0xFF},
    {444, "MMTB_H", Literal, (SimRawHigh >> 8) | ((SimRawLow >> 8) << 4)},
    {445, "MinTB_L", Literal, SimRawLow & 0xFF},
    {446, "MaxSB_L", Literal, SimRawHigh & 0xFF},
    {447, "MMSB_H", Literal, (SimRawHigh >> 8) | ((SimRawLow >> 8) << 4)},
    {448, "MinSB_L", Literal, SimRawLow & 0xFF},
};
// The older Vostrel layout keeps them near the front, temperature first.
constexpr TRow ClassicRangeRows[] = {
    {32, "MaxTb_L", Literal, SimRawHigh & 0xFF},
    {33, "MMTb_H", Literal, (SimRawHigh >> 8) | ((SimRawLow >> 8) << 4)},
    {34, "MinTb_L", Literal, SimRawLow & 0xFF},
    {35, "MaxPb_L", Literal, SimRawHigh & 0xFF},
    {36, "MMPb_H", Literal, (SimRawHigh >> 8) | ((SimRawLow >> 8) << 4)},
    {37, "MinPb_L", Literal, SimRawLow & 0xFF},
};

// The Tarnel transmitter keeps its ranges behind its pulse settings and
// transmission counters.
constexpr TRow TarnelRangeRows[] = {
    {163, "MAXPB_L", Literal, SimRawHigh & 0xFF},
    {164, "MMPB_H", Literal, (SimRawHigh >> 8) | ((SimRawLow >> 8) << 4)},
    {165, "MinPB_L", Literal, SimRawLow & 0xFF},
    {166, "MAXTB_L", Literal, SimRawHigh & 0xFF},
    {167, "MMTB_H", Literal, (SimRawHigh >> 8) | ((SimRawLow >> 8) << 4)},
    {168, "MINTB_L", Literal, SimRawLow & 0xFF},
};

// The Quorvan keeps each range as two 16-bit words, low end first, in
// front of the sensor's sets.
constexpr TRow QuorvanRangeRows[] = {
    {393, "T_b_min_L", Literal, SimRawLow & 0xFF},
    {394, "T_b_min_H", Literal, SimRawLow >> 8},
    {395, "T_b_max_L", Literal, SimRawHigh & 0xFF},
    {396, "T_b_max_H", Literal, SimRawHigh >> 8},
    {529, "P_b_min_L", Literal, SimRawLow & 0xFF},
    {530, "P_b_min_H", Literal, SimRawLow >> 8},
    {531, "P_b_max_L", Literal, SimRawHigh & 0xFF},
    {532, "P_b_max_H", Literal, SimRawHigh >> 8},
};

// The Vostrel CTD and TD keep their raw ranges as 16-bit words, low byte first.
constexpr TRow WordRangeRows[] = {
    {440, "MinPB_L", Literal, SimRawLow & 0xFF},
    {441, "MinPB_H", Literal, SimRawLow >> 8},
    {442, "MaxPB_L", Literal, SimRawHigh & 0xFF},
    {443, "MaxPB_H", Literal, SimRawHigh >> 8},
    {444, "MinTB_L", Literal, SimRawLow & 0xFF},
    {445, "MinTB_H", Literal, SimRawLow >> 8},
    {446, "MaxTB_L", Literal, SimRawHigh & 0xFF},
    {447, "MaxTB_H", Literal, SimRawHigh >> 8},
};

// The logic recorder keeps a measurement only while its pressure count is
// past this limit (high byte first); none until a start sets one.
constexpr TRow LogicLimitRows[] = {
    {59, "PLR_H", Literal, 0},
    {60, "PLR_L", Literal, 0},
};

// The RAM as the Tessel microcontroller holds it (349 registers): the
// address registers, the status flags and its copy of the settings.
constexpr TRow MicrocontrollerRamRows[] = {
    {48, "ADR_E", AddressBank},
    {49, "ADR_P", AddressHigh},
    {50, "ADR_W", AddressLow},
    {55, "FLAG", Literal, 0},
    {159, "S_ITC", Literal, 0},
    {160, "S_CNTH0", Literal, 1},
    {162, "S_CNTM", Literal, 30},
    {164, "1_ITC", Literal, 0x08},
    {167, "1_CNTM", Literal, 10},
    {169, "1_NCNT0", Literal, 1000 & 0xFF},
    {170, "1_NCNT1", Literal, 1000 >> 8},
    {213, "1_SP", Literal, 1},
};
// The older Vostrel microcontroller (349 registers): its status flags at 53.
constexpr TRow ClassicRamRows[] = {
    {48, "ADR_E", AddressBank},
    {49, "ADR_P", AddressHigh},
    {50, "ADR_W", AddressLow},
    {53, "FLAG", Literal, 0},
    {159, "S_ITC", Literal, 0},
    {160, "S_CNTH0", Literal, 1},
    {162, "S_CNTM", Literal, 30},
    {164, "1_ITC", Literal, 0x08},
    {167, "1_CNTM", Literal, 10},
    {169, "1_NCNT0", Literal, 1000 & 0xFF},
    {170, "1_NCNT1", Literal, 1000 >> 8},
};
// The RAM of the heart-rate recorders (114 registers).
constexpr TRow HeartRamRows[] = {
    {47, "RunStatus", Literal, 7},
    {48, "ACT_ADR_E", AddressBank},
    {49, "ACT_ADR_P", AddressHigh},
    {50, "ACT_ADR_W", AddressLow},
    {54, "PSN", Literal, 0x2A},
    {61, "Start_Year", Literal, 24},
    {62, "Start_Mont", Literal, 5},
    {63, "Start_Day", Literal, 1},
    {64, "Start_Hour", Literal, 12},
    {65, "Start_Min", Literal, 0},
    {66, "Sequence01", Literal, 1},
    {80, "Serial-L", SerialLow},
    {81, "Serial-H", SerialHigh},
};

// The Tarnel transmitter's RAM: the heart-rate layout with its own address names.
constexpr TRow TarnelRamRows[] = {
    {47, "RunStatus", Literal, 7},
    {48, "RAW_ADR_E", AddressBank},
    {49, "RAW_ADR_P", AddressHigh},
    {50, "RAW_ADR_W", AddressLow},
    {61, "Start_Year", Literal, 24},
    {62, "Start_Mont", Literal, 5},
    {63, "Start_Day", Literal, 1},
    {64, "Start_Hour", Literal, 12},
    {65, "Start_Min", Literal, 0},
    {66, "Sequence01", Literal, 1},
    {80, "Serial-L", SerialLow},
    {81, "Serial-H", SerialHigh},
};

// The RAM of the Vostrel CTD and TD (456 registers): the flash address, its
// copy of the identity and state, and the byte counter again.
constexpr TRow CounterRamRows[] = {
    {293, "Flash_Adr_1", Counter0},
    {294, "Flash_Adr_2", Counter1},
    {295, "Flash_Adr_3", Counter2},
    {296, "Flash_Adr_4", Counter3},
    {320, "Flag_EFlash", Literal, 0},
    {326, "PTN", TypeCode},
    {328, "ITEM_0", SerialLow},
    {329, "ITEM_1", SerialHigh},
    {333, "SW_VER", Firmware},
    {367, "NSNR_L", SequenceLow},
    {368, "NSNR_H", SequenceHigh},
    {369, "PSSM", State},
    {371, "RUN_STAT", Literal, 7},
    {372, "ExF_ADR_0", Counter0},
    {373, "ExF_ADR_1", Counter1},
    {374, "ExF_ADR_2", Counter2},
    {375, "ExF_ADR_3", Counter3},
};

// A calibration set: coefficients First.. of a prefix, each a 10-byte
// extended value on ten registers.
struct TCoefficientSet {
    std::string_view Prefix;
    int First;
    std::array<long double, 6> Values;
};

constexpr TCoefficientSet TemperatureSet{"TEMP", 0, {SimTemperatureC0, SimTemperatureC1, 0, 0, 0, 0}};
constexpr TCoefficientSet PressureSet{"Pres", 0, {0, SimPressureC1, 0, 0, 0, 0}};
// Five coefficients from c1: the correction leaves the counts as they are.
constexpr TCoefficientSet PressureCorrectionSet{"PTR", 1, {1, 0, 0, 0, 0, 0}};

bool Reaches(std::uint8_t firmware, std::uint8_t threshold)
{
    return threshold != 255 && firmware >= threshold;
}

bool IsHeartRate(const TSimType &type)
{
    return type.Line == TSimLine::HeartRate;
}

bool IsVostrelCtd(const TSimType &type)
{
    return type.Line == TSimLine::VostrelCtd;
}

bool IsClassic(const TSimType &type)
{
    return type.Line == TSimLine::Classic;
}

// These count their recorded bytes in the information image's registers
// 48-51 instead of keeping a memory address.
bool CountsBytes(const TSimType &type)
{
    return IsVostrelCtd(type) || type.Line == TSimLine::Quorvan;
}

// Where the temperature set, the pressure set and the pressure correction
// (from its c1) begin; 0 where the recorder keeps none of the kind.
struct TSetStarts {
    int Temperature = 140;
    int Pressure = 200;
    int Correction = 270;
};

bool IsTarnel(const TSimType &type)
{
    return type.Number == 33;
}

bool IsLogic(const TSimType &type)
{
    return type.Number == 9 || type.Number == 10 || type.Number == 14;
}

TSetStarts SetStarts(const TSimType &type)
{
    if (IsTarnel(type))
        return {170, 230, 300};
    // The orvi measures temperature alone.
    if (type.Number == 0)
        return {90, 0, 0};
    // The older Vostrel recorders keep their sets from register 90.
    if (IsClassic(type))
        return {90, 150, 0};
    // The heart-rate recorders and the radio-tagged ones measure no pressure.
    if (IsHeartRate(type) || type.Number == 24 || type.Number == 27)
        return {140, 0, 0};
    // The Quorvan's sets are of another form, far behind its satellite block.
    if (type.Line == TSimLine::Quorvan)
        return {0, 0, 0};
    return {};
}

int Value(const TRow &row, const TSimRecorderFacts &facts)
{
    const TSimAddress address = MemoryAddress(*facts.Type, facts.Firmware, facts.MemoryUsed);
    switch (row.From) {
    case Literal: return row.Value;
    case TypeCode: return facts.Type->TypeCode;
    case SerialLow: return facts.Serial & 0xFF;
    case SerialHigh: return facts.Serial >> 8;
    case Firmware: return facts.Firmware;
    case SequenceLow: return facts.SequenceNumber & 0xFF;
    case SequenceHigh: return facts.SequenceNumber >> 8;
    case State: return facts.State;
    case AddressBank: return address.Bank;
    case AddressHigh: return address.High;
    case AddressLow: return address.Low;
    case Counter0: return static_cast<int>(facts.MemoryUsed & 0xFF);
    case Counter1: return static_cast<int>((facts.MemoryUsed >> 8) & 0xFF);
    case Counter2: return static_cast<int>((facts.MemoryUsed >> 16) & 0xFF);
    case Counter3: return static_cast<int>((facts.MemoryUsed >> 24) & 0xFF);
    case InitiatedDay: return facts.Initiated.Day;
    case InitiatedMonth: return facts.Initiated.Month;
    case InitiatedYear: return facts.Initiated.Year % 100;
    }
    return 0;
}

// Later rows overwrite earlier ones of the same register.
void Put(std::vector<TSimRegisterValue> &values, std::span<const TRow> rows, const TSimRecorderFacts &facts)
{
    for (const TRow &row : rows) {
        const TSimRegisterValue value{row.Number, row.Name, static_cast<std::uint8_t>(Value(row, facts))};
        bool replaced = false;
        for (TSimRegisterValue &old : values)
            if (old.Number == row.Number) {
                old = value;
                replaced = true;
            }
        if (!replaced)
            values.push_back(value);
    }
}

void WriteSet(RegisterImage &image, const TCoefficientSet &set, int start)
{
    if (start == 0)
        return;
    for (std::size_t k = 0; k < set.Values.size(); ++k) {
        const auto at = static_cast<RegisterImage::Register>(start + 10 * static_cast<int>(k));
        if (at + ExtendedSize - 1 > image.size())
            break;
        EncodeExtended(set.Values[k], image.Range(at, ExtendedSize).data());
    }
}

RegisterImage ImageOf(std::size_t length, const std::vector<TSimRegisterValue> &values)
{
    RegisterImage image(length);
    for (const TSimRegisterValue &value : values)
        image[static_cast<RegisterImage::Register>(value.Number)] = value.Value;
    return image;
}

const TSimType &TypeOf(const TSimRecorderFacts &facts)
{
    if (!facts.Type)
        throw std::invalid_argument("A simulated recorder needs a type");
    return *facts.Type;
}

} // namespace

TSimCalibrationRegisters CalibrationRegisters(const TSimType &type)
{
    const TSetStarts starts = SetStarts(type);
    TSimCalibrationRegisters registers{starts.Temperature, starts.Pressure,
                                       starts.Correction == 0 ? 0 : starts.Correction - 10, 0};
    // Only the Vostrels measure their inner temperature; it has a set of its own.
    if (IsClassic(type) && type.Number != 0)
        registers.InnerTemperature = 270;
    else if (IsVostrelCtd(type))
        registers.InnerTemperature = 770;
    return registers;
}

std::vector<TSimRegisterValue> InformationRegisters(const TSimRecorderFacts &facts)
{
    const TSimType &type = TypeOf(facts);
    const std::uint8_t firmware = facts.Firmware;
    std::vector<TSimRegisterValue> values;
    Put(values, IdentityRows, facts);
    if ((type.Number == 2 && firmware >= 11) || type.Number == 16)
        Put(values, TemperatureOnlyRows, facts);
    Put(values, CountsBytes(type) ? std::span<const TRow>(CounterStateRows) : std::span<const TRow>(StateRows), facts);
    Put(values, StartDelayHoursRows, facts);
    if (IsClassic(type)) {
        Put(values, ClassicIntervalRows, facts);
        // The orvi keeps no sensor ranges in its image.
        if (type.Number != 0)
            Put(values, ClassicRangeRows, facts);
        return values;
    }
    Put(values, IntervalHoursRows, facts);
    if (Reaches(firmware, type.NewFirmware)) {
        Put(values, IntervalMinutesRows, facts);
        // Only the hulma and the irva count their start delay in minutes too.
        if (type.Number == 4 || type.Number == 16)
            Put(values, StartDelayMinutesRows, facts);
    }
    if (Reaches(firmware, type.IntervalFlags))
        Put(values, IntervalSecondsRows, facts);
    if (Reaches(firmware, type.StartDate))
        Put(values, StartDateRows, facts);
    if (IsVostrelCtd(type)) {
        Put(values, WordRangeRows, facts);
        return values;
    }
    if (IsLogic(type))
        Put(values, LogicLimitRows, facts);
    if (type.Number == 6 || type.Number == 10) {
        Put(values, CtdRangeRows, facts);
        return values;
    }
    if (type.Line == TSimLine::Quorvan) {
        Put(values, QuorvanRangeRows, facts);
        return values;
    }
    if (IsTarnel(type)) {
        Put(values, TarnelRangeRows, facts);
        return values;
    }
    if (!IsHeartRate(type))
        Put(values, PressureRangeRows, facts);
    Put(values, TemperatureRangeRows, facts);
    return values;
}

// The same choice of range rows as InformationRegisters makes.
std::optional<TSimRangePlace> TemperatureRangePlace(const TSimType &type)
{
    if (IsClassic(type)) {
        if (type.Number == 0)
            return std::nullopt;
        return TSimRangePlace{ClassicRangeRows[0].Number, false};
    }
    if (IsVostrelCtd(type))
        return TSimRangePlace{WordRangeRows[4].Number, true};
    if (type.Number == 6 || type.Number == 10)
        return TSimRangePlace{CtdRangeRows[4].Number, false};
    if (type.Line == TSimLine::Quorvan)
        return TSimRangePlace{QuorvanRangeRows[0].Number, true};
    if (IsTarnel(type))
        return TSimRangePlace{TarnelRangeRows[3].Number, false};
    return TSimRangePlace{TemperatureRangeRows[0].Number, false};
}

std::vector<TSimRegisterValue> RamRegisters(const TSimRecorderFacts &facts)
{
    const TSimType &type = TypeOf(facts);
    std::vector<TSimRegisterValue> values;
    switch (type.Line) {
    case TSimLine::Tessel:
    case TSimLine::Quorvan: Put(values, MicrocontrollerRamRows, facts); break;
    case TSimLine::Classic: Put(values, ClassicRamRows, facts); break;
    case TSimLine::HeartRate: Put(values, IsTarnel(type) ? std::span<const TRow>(TarnelRamRows) : std::span<const TRow>(HeartRamRows), facts); break;
    case TSimLine::VostrelCtd: Put(values, CounterRamRows, facts); break;
    }
    // The pitch-and-roll logic recorder keeps other registers there in RAM.
    if (IsLogic(type) && type.Number != 14)
        Put(values, LogicLimitRows, facts);
    return values;
}

void StoreMemoryAddress(RegisterImage &rid, RegisterImage &ram, const TSimRecorderFacts &facts)
{
    const TSimType &type = TypeOf(facts);
    auto store = [&facts](RegisterImage &image, std::span<const TRow> rows) {
        for (const TRow &row : rows)
            if (row.From >= AddressBank && static_cast<std::size_t>(row.Number) <= image.size())
                image[static_cast<RegisterImage::Register>(row.Number)] = static_cast<std::uint8_t>(Value(row, facts));
    };
    store(rid, CountsBytes(type) ? std::span<const TRow>(CounterStateRows) : std::span<const TRow>(StateRows));
    switch (type.Line) {
    case TSimLine::Tessel:
    case TSimLine::Quorvan: store(ram, MicrocontrollerRamRows); break;
    case TSimLine::Classic: store(ram, ClassicRamRows); break;
    case TSimLine::HeartRate: store(ram, IsTarnel(type) ? std::span<const TRow>(TarnelRamRows) : std::span<const TRow>(HeartRamRows)); break;
    case TSimLine::VostrelCtd: store(ram, CounterRamRows); break;
    }
}

RegisterImage BuildInformationImage(const TSimRecorderFacts &facts)
{
    const TSimType &type = TypeOf(facts);
    RegisterImage image = ImageOf(static_cast<std::size_t>(RidLengthAt(type, facts.Firmware)), InformationRegisters(facts));
    const TSetStarts starts = SetStarts(type);
    WriteSet(image, TemperatureSet, starts.Temperature);
    WriteSet(image, PressureSet, starts.Pressure);
    WriteSet(image, PressureCorrectionSet, starts.Correction);
    StoreSimImageCRC(image, type);
    return image;
}

RegisterImage BuildRamImage(const TSimRecorderFacts &facts)
{
    return ImageOf(static_cast<std::size_t>(TypeOf(facts).RamLength), RamRegisters(facts));
}

std::vector<TSimCrcRange> ImageCrcRanges(const TSimType &type, int imageLength)
{
    // The Quorvan guards only the start of its settings and one block.
    if (type.Line == TSimLine::Quorvan)
        return {{1, 15}, {61, 80}, {90, 149}};
    if (IsTarnel(type))
        return {{1, 15}, {61, 143}, {161, imageLength}};
    // Identity, the settings up to the interval sequence, then the type's
    // calibration block to the end of the image. The older Vostrel layout
    // adds its trim registers and ends its settings with the two intervals.
    // The orvi guards its one temperature set.
    if (type.Number == 0)
        return {{1, 15}, {54, 56}, {61, 80}, {90, 149}};
    if (IsClassic(type))
        return {{1, 15}, {54, 56}, {61, 80}, {90, imageLength}};
    const int settingsEnd = IsHeartRate(type) ? 128 : IsVostrelCtd(type) ? 139 : 132;
    return {{1, 15}, {61, settingsEnd}, {140, imageLength}};
}

std::uint16_t StoreSimImageCRC(RegisterImage &image, const TSimType &type)
{
    std::uint16_t crc = 0;
    for (const TSimCrcRange &range : ImageCrcRanges(type, static_cast<int>(image.size()))) {
        if (range.Last > static_cast<int>(image.size()))
            throw std::out_of_range("The image CRC covers register " + std::to_string(range.Last) +
                                    ", beyond an image of " + std::to_string(image.size()));
        for (int n = range.First; n <= range.Last; ++n)
            crc = UpdateCrc16(image[static_cast<RegisterImage::Register>(n)], crc);
    }
    const auto at = static_cast<RegisterImage::Register>(type.CrcPosition);
    image[at] = static_cast<std::uint8_t>(crc & 0xFF);
    image[at + 1] = static_cast<std::uint8_t>(crc >> 8);
    return crc;
}

TSimAddress MemoryAddress(const TSimType &type, std::uint8_t firmware, std::size_t used)
{
    // The byte-counting recorders keep a counter instead (Counter0..3).
    if (CountsBytes(type))
        return {};
    const bool large = Reaches(firmware, type.LargeMemory);
    auto address = [](std::size_t bank, std::size_t word) {
        return TSimAddress{static_cast<std::uint8_t>(bank), static_cast<std::uint8_t>((word >> 8) & 0xFF),
                           static_cast<std::uint8_t>(word & 0xFF)};
    };
    if (type.Number == 15) // flash pages: two pages of its own come first
        return address((used + 512) >> 16, (used + 512) & 0xFFFF);
    if (IsHeartRate(type)) {
        // The Tarnel transmitter's memory is one 64 KB bank whatever its firmware.
        const std::size_t bank = large || IsTarnel(type) ? 0x10000 : 0x8000;
        return used < bank ? address(0, used) : address(1, used - bank);
    }
    // Banks of 32 KB, or 64 KB with the large memory. The information image
    // fills the start of bank 0, whose address then points one behind the
    // last byte; every later bank gives one address to its bank byte.
    const std::size_t bankSize = large ? 65535 : 32767;
    const std::size_t image = static_cast<std::size_t>(RidLengthAt(type, firmware));
    const std::size_t firstBank = bankSize - image;
    if (used < firstBank)
        return address(0, used + image + 1);
    const std::size_t beyond = used - firstBank;
    // The older Vostrel recorders count two bytes on in every later bank.
    const std::size_t start = IsClassic(type) ? 3 : 1;
    return address(1 + beyond / (bankSize - 1), beyond % (bankSize - 1) + start);
}

} // namespace pelagon::sim
