/*
 * Checks that the readers listed here, each of which turns a two-digit year into a full one, agree
 * on the century. Each entry reads 15 June of the given year through one path: date-time parsing
 * with explicit format settings, the conversion's date text parser, the two .DAT row readers, the
 * measurement clock after a start date is set, and the tilt recorders' sequence start. The test
 * resets state before each read and compares only the calendar date, so the readers need not agree
 * on the time of day.
 */
#include "conversion/families/tilt_records.h"
#include "conversion/intervals/time_stepping.h"
#include "conversion/result_files/conversion_files.h"
#include "conversion/values/date_time_text.h"
#include "conversion_fixture.h"
#include "core/images/image_timing.h"
#include "core/results/data_table.h"
#include "core/results/dat_row_reader.h"
#include "platform/date_time_parse.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace pelagon {
namespace {

// Every reader that makes a two-digit year full reads one side of the
// boundary each way: 91 is 2091, 92 is 1992. Each reads 15 June of the year.
class TwoDigitYearReading : public FreshConversion {};

// The date's text with a two-digit year, "15.06.yy".
std::string TwoDigitYearDate(int twoDigitYear)
{
    return "15.06." + std::to_string(twoDigitYear);
}

// The measurement clock started on 15 June of the year at noon, stepped to
// its first measurement.
void StartClockIn(int twoDigitYear)
{
    CoreState &core = Core();
    core.CurrentLogger.Model = TesselHulmaNr;
    core.CurrentLogger.FirmwareVersion = 1;
    core.DataFilePrefs.DateOrderPref = 0;
    // The year goes in as its two digits, which leaves the clock to work out the full year.
    SetDateRecord(core.Timing.InitiationDate, static_cast<std::uint16_t>(twoDigitYear), 6, 15, 12, 0, 0);
    core.Timing.StartDelay = 0;
    TIntervalPlan &plan = Conversion().IntervalPlan;
    // Every interval row is {60, 0} and every order slot is 1, so the first step follows a plan
    // set entirely here.
    plan.Rows.fill({60, 0});
    plan.Order.fill(1);
    StepMeasurementTime(1);
}

struct TTwoDigitYearReader {
    const char *Name;
    // The date read, 0 when it did not read.
    TDateTime (*Read)(int twoDigitYear);
};

const TTwoDigitYearReader TwoDigitYearReaders[] = {
    {"date-time parsing",
     [](int yy) {
         TFormatSettings settings;
         settings.DateSeparator = u'.';
         settings.ShortDateFormat = QStringLiteral("dd/mm/yy");
         TDateTime read;
         const QString text = QString::fromStdString(TwoDigitYearDate(yy) + " 12:00:00");
         // A failed parse returns an empty TDateTime, which then fails the date comparison.
         return TryParseDateTime(text, u"ddddd tt", read, settings) ? read : TDateTime();
     }},
    {"the conversion's date texts read back",
     [](int yy) { return ParseDateTimeText(QString::fromStdString(TwoDigitYearDate(yy)), u"12:00:00", false); }},
    {"a .DAT row's date as written",
     [](int yy) { return ReadDatDate(TwoDigitYearDate(yy), TDatFields{}).value_or(TDateTime()); }},
    {"a .DAT row read for the chart and table view",
     [](int yy) {
         TDatFields fields;
         fields.Tolerant = true;
         TDatRowReader reader(fields, false);
         TData table;
         table.SetColumnCount(1);
         // The row holds an index, the date, the time and one value; anything other than exactly
         // one stored row counts as not read.
         if (reader.Read("1\t" + TwoDigitYearDate(yy) + "\t12:00:00\t1.5", table) != TDatRowReader::TResult::Row ||
             table.RowCount() != 1)
             return TDateTime();
         return table.GetTimes()[0];
     }},
    {"the measurement clock's stamp",
     [](int yy) {
         StartClockIn(yy);
         const TMeasurementStamp &s = ClockStamp();
         TDateTime date;
         // The stamp's parts are encoded back into a date, and a stamp that does not encode gives
         // an empty date.
         return TryEncodeDateTime(s.Year, s.Month, s.Day, s.Hour, s.Minute, s.Second, 0, date) ? date : TDateTime();
     }},
    {"the measurement clock's table date-time",
     [](int yy) {
         StartClockIn(yy);
         return ClockDateTime(0);
     }},
    {"the tilt recorders' sequence start",
     [](int yy) {
         SetDateRecord(Core().Timing.InitiationDate, static_cast<std::uint16_t>(yy), 6, 15, 12, 0, 0);
         TTiltState tilt;
         const TConversionFiles files;
         BeginTiltPass(tilt, files, QStringLiteral("x.DAT"));
         // SequenceStartDays is read once the pass has begun and is turned into a TDateTime as a
         // day count.
         return TDateTime(static_cast<double>(tilt.SequenceStartDays));
     }},
};

TEST_F(TwoDigitYearReading, NinetyOneIs2091AndNinetyTwoIs1992ThroughEveryReader)
{
    const int years[][2] = {{91, 2091}, {92, 1992}};
    for (const TTwoDigitYearReader &reader : TwoDigitYearReaders)
        for (const auto &[yy, full] : years) {
            // Reset before each read keeps one reader's clock or logger settings from reaching the
            // next.
            Reset();
            const TDateTime read = reader.Read(yy);
            // Flooring the day value drops the time of day, and both sides go through the same
            // yyyy-mm-dd format, so a mismatch prints as two readable dates.
            EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd", TDateTime(std::floor(read.value))).toStdString(),
                      FormatDateTime(u"yyyy-mm-dd", EncodeDate(full, 6, 15)).toStdString())
                << reader.Name << " of " << TwoDigitYearDate(yy);
        }
}

} // namespace
} // namespace pelagon
