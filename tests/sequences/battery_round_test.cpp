/*
 * Compares, for each kind of recorder round, the battery estimate replaying a sequence
 * (RunBatteryCalculation) with the duration report predicting one (PredictNmsSequence). Each
 * TRoundCase names a recorder type, an interval row and variant flags, and gives the expected
 * first-round result for both routines. The test installs the recorder through UseRoundRecorder
 * and computes the step energy s from the model constants. It then runs the estimate limited to
 * one round and the report on a zero battery so it stops in that round. Energy, end time, bytes
 * and counts are checked against each case's lambdas and numbers.
 */
#include "core/model/model_table.h"
#include "sequences/battery_estimate.h"
#include "sequences/report/nms_battery_report.h"
#include "sequences_fixture.h"
#include "support/recorder_setup.h"

#include <cmath>
#include <functional>

namespace pelagon {
namespace {

using test::UseRecorder;
using BatteryRound = SequencesTest;

// The first round of the energy and memory model, as the battery estimate
// (replaying a recorder's sequence) and the duration report (predicting one)
// each take it: steps, energy, stored bytes and counts after that round,
// for every kind of round. The two differ where the kinds say so.
struct TRoundResult {
    // The number of one-minute steps in the round; the expected end is start + Steps minutes.
    int Steps = 0;
    // Builds the expected energy from the constants and the step energy s, so the table holds no
    // energy values of its own.
    std::function<long double(const TBatteryConstants &, long double)> Energy;
    // Report: bytes stored. Estimate: the bytes it counts per kind, each
    // whole bytes (its stored bytes are no output of it).
    long double Memory = 0;
    // Checked against MeasurementsTaken, PrimaryCount and SecondaryCount for the estimate, and
    // against the BatteryOut counts for the report.
    int Total = 0;
    int Primary = 0;
    int Secondary = 0;
};

struct TRoundCase {
    const char *Name;
    TLoggerType Type;
    TIntervalSummary Row;
    // Written both to CDSet.VariantMode and to setup.SuffixIndex.
    std::uint8_t Suffix = 0;
    bool HighRes = false;
    TRoundResult Estimate;
    TRoundResult Report;
};

// Extra energy expected in the cases whose row sets Dbl: heart rate with a blink, the radio
// transmitter and the acoustic transmitter.
constexpr long double Blink = 0.152L;

TIntervalSummary RoundRow(std::uint8_t primary, std::uint8_t secondaryCount, bool dsb = false, bool drf = false,
                          bool dbl = false)
{
    // A minute a step, more steps than one round takes.
    TIntervalSummary row{.Primary = primary, .Count = 60000, .SecondaryCount = secondaryCount, .IntervalSum = 1,
                         .IntervalSeconds = 60};
    row.Dsb = dsb;
    row.Drf = drf;
    row.Dbl = dbl;
    return row;
}

void UseRoundRecorder(const TRoundCase &c)
{
    // Every case uses firmware 10.
    UseRecorder(c.Type, 10);
    Sequences().HighResType = c.HighRes;
    TCD_SET &set = Core().CDSet;
    // With 100000 bytes, BatteryOutMemoryLeft is expected to be 100000 minus the report's bytes.
    set.MemoryBytes = 100000;
    set.BatteryEnergy = 0; // the battery runs out in the first round: its place is reported
    set.StartTime = EncodeDateTime(2024, 3, 1, 0, 0, 0, 0);
    set.StartValue = 1; // a block in every step
    set.VariantMode = c.Suffix;
}

TEST_F(BatteryRound, EveryKindOfRoundAsTheEstimateAndTheReportTakeIt)
{
    using C = TBatteryConstants;
    using L = long double;
    // clang-format off
    const TRoundCase cases[] = {
        {"two intervals", VostrelQVnr, RoundRow(0, 0), 0, false,
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[3] + c.E[6]; }, 0, 1, 0, 0},
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[3] + c.E[6]; }, 4.5L, 1, 0, 0}},
        {"the classic Orvi measures twice", VostrelOrviNr, RoundRow(0, 0), 0, false,
         {2, [](const C &c, L s) { return 2 * (s + c.E[0]) + c.E[3]; }, 0, 2, 0, 0},
         {2, [](const C &c, L s) { return 2 * (s + c.E[0]) + c.E[3]; }, 3, 2, 0, 0}},
        {"the high-resolution Orvi", VostrelOrviNr, RoundRow(0, 0), 0, true,
         {1, [](const C &c, L s) { return s + 8 * c.E[0] + c.E[3] + c.E[6]; }, 0, 1, 0, 0},
         {1, [](const C &c, L s) { return s + 8 * c.E[0] + c.E[3] + c.E[6]; }, 2, 1, 0, 0}},
        {"two sensors, both in the first round", TesselSarvoNr, RoundRow(1, 5), 0, false,
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[3] + c.E[6]; }, 1 + 1, 1, 1, 1},
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[3] + c.E[6]; }, 3, 1, 1, 1}},
        {"a temperature-only variant takes two steps", TesselSarvoNr, RoundRow(0, 0), 1, false,
         {2, [](const C &c, L s) { return 2 * s + c.E[0] + c.E[1] + c.E[3]; }, 3, 2, 2, 0},
         {2, [](const C &c, L s) { return 2 * s + c.E[0] + c.E[1] + c.E[3]; }, 3, 2, 2, 0}},
        {"conductivity", TesselCTDNr, RoundRow(0, 0), 0, false,
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[3] + c.E[6]; }, 0, 1, 0, 0},
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[3] + c.E[6]; }, 4.5L, 1, 0, 0}},
        {"the Vostrel CTD: the report keeps blocks of 25", VostrelCTDnr, RoundRow(0, 0), 0, false,
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[3] + c.E[6]; }, 0, 1, 0, 0},
         {1, [](const C &c, L s) { return s + c.E[0]; }, 10, 1, 0, 0}},
        {"the Vostrel TD: the report keeps blocks of 42", VostrelTDNr, RoundRow(0, 0), 0, false,
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[3] + c.E[6]; }, 0, 1, 0, 0},
         {1, [](const C &c, L s) { return s + c.E[0]; }, 6, 1, 0, 0}},
        {"GPS: the estimate stores both kinds, the report the primary", TesselGPSNr, RoundRow(0, 0), 0, false,
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[1] + c.E[3] + c.E[4] + c.E[6]; }, 4, 1, 1, 1},
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[3] + c.E[6]; }, 3, 1, 1, 0}},
        {"logic: the report adds the level sample and the code", TesselLogicNr, RoundRow(0, 0), 0, false,
         {1, [](const C &, L s) { return s; }, 0, 1, 0, 0},
         {1, [](const C &c, L s) { return s + c.E[0] + (c.E[4] + c.E[7]) + (c.E[3] + c.E[6]); }, 4.125L, 1, 0, 0}},
        {"secondary sensor due", TesselPRNr, RoundRow(1, 1), 0, false,
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[1] + c.E[3] + c.E[4] + c.E[6]; }, 6, 1, 1, 1},
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[1] + c.E[3] + c.E[4] + c.E[6]; }, 6, 1, 1, 1}},
        {"secondary sensor not due", TesselPRNr, RoundRow(2, 2), 0, false,
         {1, [](const C &c, L s) { return s + c.E[1] + c.E[4] + c.E[6]; }, 3, 1, 0, 1},
         {1, [](const C &c, L s) { return s + c.E[1] + c.E[4] + c.E[6]; }, 3, 1, 0, 1}},
        {"four sonic recordings; the report stores the second kind too", TesselSonicNr, RoundRow(0, 0), 0, false,
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[3] + 4 * (c.E[1] + c.E[4] + c.E[7]) + c.E[6]; }, 1603, 1, 1, 1},
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[3] + 4 * (c.E[1] + c.E[4] + c.E[7]) + c.E[6]; }, 2007, 1, 1, 1}},
        {"heart rate with its buffer and a blink", TesselHeartNr, RoundRow(0, 0, true, false, true), 0, false,
         {1, [](const C &c, L s) { return s + c.E[0] + (c.E[1] + c.E[7] + c.E[4]) + Blink + c.E[5]; }, 0, 1, 1, 1},
         {1, [](const C &c, L s) { return s + c.E[0] + (c.E[1] + c.E[7] + c.E[4]) + c.E[5] + Blink; }, 753, 1, 1, 1}},
        {"heart rate by radio", TesselHeartRFnr, RoundRow(0, 0, false, true, false), 0, false,
         {1, [](const C &c, L s) { return s + c.E[0] + (c.E[1] + c.E[7] + c.E[4]) + c.E[2]; }, 0, 1, 1, 1},
         {1, [](const C &c, L s) { return s + c.E[0] + (c.E[1] + c.E[7] + c.E[4]) + c.E[2]; }, 3, 1, 1, 1}},
        {"radio transmitter", TesselHulmaRFNr, RoundRow(0, 0, false, false, true), 0, false,
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[2] + Blink; }, 1, 1, 1, 0},
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[2] + Blink; }, 1.5L, 1, 1, 0}},
        {"acoustic transmitter", TarnelTxNr, RoundRow(0, 0, false, false, true), 0, false,
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[1] + c.E[3] + c.E[4] + c.E[5] + Blink + c.E[6]; }, 0, 1, 1, 0},
         {1, [](const C &c, L s) { return s + c.E[0] + c.E[1] + c.E[3] + c.E[4] + c.E[5] + c.E[6] + Blink; }, 3, 1, 1, 0}},
    };
    // clang-format on
    for (const TRoundCase &c : cases) {
        SCOPED_TRACE(c.Name);
        UseRoundRecorder(c);
        // Both routines and the expected lambdas draw on these constants, so each E term is the
        // same value everywhere.
        const TBatteryConstants constants = MakeBatteryConstants(c.Type, false, Sequences().Nms.Options.HeartFilter);
        const long double s = StepEnergy(constants, c.Row);
        const double start = Core().CDSet.StartTime.value;

        // The estimate, stopped after one round.
        Sequences().CalcIntervals = {};
        Sequences().CalcIntervals[0] = c.Row;
        Sequences().CalcSequence.fill(1);
        // A round limit of 1 stops the estimate after the first round.
        Sequences().BatteryCalcRoundLimit = 1;
        TBatteryCalcSetup &setup = Sequences().BatteryCalcSetup;
        // Resetting the setup keeps values from the previous case out of this one.
        setup = TBatteryCalcSetup{};
        setup.MemoryBytes = setup.MemoryUsed = 100000;
        // A capacity of 1e6 keeps the battery from ending the estimate's round, so only the round
        // limit ends it.
        setup.Capacity = setup.EnergyAtInitiation = 1e6L;
        setup.InitiationTime = setup.StartTime = TDateTime(start);
        setup.BlockSize = 1;
        setup.SuffixIndex = c.Suffix;
        // The logic and GPS counters are zeroed so only the row's own measurements count.
        setup.LogicCodes = setup.LogicBytes = setup.GpsFixes = setup.GpsExtra = 0;
        RunBatteryCalculation(1, TDateTime(start));
        const TMBC_RES &r = Core().BatteryCalcResult;
        const TRoundResult &e = c.Estimate;
        EXPECT_DOUBLE_EQ(double(r.EnergyUsed), double(e.Energy(constants, s)));
        // 60.0 / 86400 is one minute as a fraction of a TDateTime day.
        EXPECT_DOUBLE_EQ(r.EndTime.value, start + e.Steps * 60.0 / 86400);
        EXPECT_EQ(r.MeasurementsTaken, e.Total);
        EXPECT_EQ(r.PrimaryCount, e.Primary);
        EXPECT_EQ(r.SecondaryCount, e.Secondary);
        // The estimate's Memory is the sum of its per-kind bytes.
        EXPECT_EQ(r.PrimaryBytes + r.SecondaryBytes, e.Memory);

        // The report, whose battery runs out in the first round.
        TNmsDefinition &nms = Sequences().Nms;
        nms.NmsReportRows = {};
        nms.NmsReportRows[0] = c.Row;
        nms.NmsReportSequence.fill(1);
        const TNmsEstimate est = PredictNmsSequence().Estimate;
        const TRoundResult &n = c.Report;
        // If the report did not run out in the first round, the remaining fields describe no
        // round, so the test stops.
        ASSERT_EQ(est.BatteryOut, 1);
        EXPECT_DOUBLE_EQ(double(est.BatteryOutEnergy), double(n.Energy(constants, s)));
        EXPECT_DOUBLE_EQ(est.BatteryOutTime.value, start + n.Steps * 60.0 / 86400);
        // Report bytes can be fractional (4.5, 4.125, 1.5), so the expected values are truncated
        // the same way.
        EXPECT_EQ(est.BatteryOutMemory, std::trunc(n.Memory));
        EXPECT_EQ(est.BatteryOutMemoryLeft, std::trunc(100000 - n.Memory));
        EXPECT_EQ(est.BatteryOutTotal, n.Total);
        EXPECT_EQ(est.BatteryOutPrimary, n.Primary);
        EXPECT_EQ(est.BatteryOutSecondary, n.Secondary);
    }
}

} // namespace
} // namespace pelagon
