/*
 * Decodes the timing of a recorder's measurement sequence from its register images and fills the
 * core state's Timing, either from an image or from the sequence settings. DecodeMidTiming and
 * GetRecorderStartTimes read the initiation (registers 18-23), then either the start delay (62-65)
 * or the recorder's own start date (24-29), and the intervals. Invalid fields are replaced by
 * fallbacks instead of being rejected. The image readers run inside DecodeImage under a label and
 * touch the register range they need first, so a short image fails before any partial result or
 * message box appears. TErrorBoxes gathers the messages of one call.
 */
#include "core/images/image_timing.h"

#include "core/state/core_state.h"
#include "core/util/text_format.h"
#include "core/images/image_errors.h"
#include "core/images/image_sources.h"
#include "core/services/message_box.h"
#include "core/model/model_table.h"
#include "core/services/sequence_services.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"

#include <algorithm>
#include <cmath>

namespace pelagon {

namespace {

// TDateTime counts in days, so a delay in seconds is divided by this before it is added to a date.
constexpr long double SecondsPerDay = SecsPerDay;

// The reference for the year check: a recorder year more than one past this is taken as invalid.
int ThisYear()
{
    int year = 0, month = 0, day = 0;
    DecodeDate(Now(), year, month, day);
    return year;
}

bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// The boxes of one decoding call, each text shown at most once.
class TErrorBoxes {
public:
    // With show false every Show is ignored, so callers can decode silently through the same code.
    explicit TErrorBoxes(bool show) : show_(show) {}

    void Show(const QString &text)
    {
        // Repeats are found by exact text, so two checks that report the same problem in one call
        // give a single box.
        if (!show_ || shown_.contains(text))
            return;
        shown_.append(text);
        ShowKelvaraMessage(text, QString(), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    }

private:
    bool show_;
    QStringList shown_;
};

// The start moves onto a whole minute: initiation second plus delay second.
long double WholeMinuteCorrection(int seconds)
{
    // Sums above a minute are pulled back to the minute just passed: 75 gives -15.
    if (seconds > 60)
        return -(seconds - 60);
    // Sums of 1 to 59 are pushed forward to the next minute, so 45 gives +15. Zero and exactly 60
    // already fall on a minute and give 0.
    if (seconds != 0 && seconds != 60)
        return 60 - seconds;
    return 0;
}

// Older firmware keeps hours in the word at first and first+1 and minutes at first+2. Newer
// firmware keeps total minutes in that word, so 135 becomes 2 h 15 min. Both add the seconds at
// first+3, so 2 h 15 min 10 s gives 8110.
long double IntervalSeconds(const RegisterImage &image, RegisterImage::Register first, bool newFirmware)
{
    long double hours = 0;
    long double minutes = 0;
    if (!newFirmware) {
        hours = image.Word(first);
        minutes = image[first + 2];
    } else {
        const std::uint16_t total = image.Word(first);
        hours = total / 60;
        minutes = total % 60;
    }
    return hours * 3600 + minutes * 60 + image[first + 3];
}

// Reads the start date at registers 24-29: year counted from 2000, month, day, hour, minute and
// second. Each field out of range takes a fallback, and one box reports that something was
// replaced.
TDateTime ImageStartDateTime(const RegisterImage &image, TErrorBoxes &boxes)
{
    bool replaced = false;
    auto checked = [&](int value, int low, int high, int fallback) {
        if (InRange(value, low, high))
            return value;
        replaced = true;
        return fallback;
    };
    int year = image[24] + 2000;
    const int thisYear = ThisYear();
    // Only years more than one ahead of the current year are replaced; past years are kept however
    // old they are.
    if (year > thisYear + 1) {
        year = thisYear;
        replaced = true;
    }
    const int month = checked(image[25], 1, 12, 1);
    const int day = checked(image[26], 1, 31, 1);
    const int hour = checked(image[27], 0, 23, 0);
    const int minute = checked(image[28], 0, 59, 0);
    const int second = checked(image[29], 0, 59, 0);

    TDateTime date;
    // Each field can be in range and still name no date, such as day 31 in a 30-day month. The
    // whole date then falls back to 2000-01-01, while the time of day is kept.
    if (!TryEncodeDate(year, month, day, date)) {
        date = EncodeDate(2000, 1, 1);
        replaced = true;
    }
    if (replaced)
        boxes.Show(QStringLiteral("Error in recorder start date"));
    return TDateTime(date.value + EncodeTime(hour, minute, second, 0).value);
}

} // namespace

// Older firmware example: a word of 50 gives 2 days and 2 hours, with minutes and seconds taken
// from 64 and 65. Newer firmware example: a word of 1501 becomes 1500 minutes, which is 1 day, 1
// hour and 0 minutes.
TStartDelay DecodeStartDelay(const RegisterImage &image, bool newFirmware)
{
    TStartDelay delay;
    if (!newFirmware) {
        const std::uint16_t hours = std::min<std::uint16_t>(image.Word(62), 60000);
        delay.Days = static_cast<std::uint16_t>(hours / 24);
        delay.Hours = static_cast<std::uint16_t>(hours % 24);
        delay.Minutes = image[64];
        delay.Seconds = image[65];
    } else {
        std::uint16_t minutes = image.Word(62);
        // Zero is left as zero rather than decremented, so an empty word cannot wrap to 65535.
        if (minutes != 0)
            --minutes;
        delay.Days = static_cast<std::uint16_t>(minutes / 1440);
        delay.Hours = static_cast<std::uint16_t>((minutes % 1440) / 60);
        delay.Minutes = static_cast<std::uint16_t>(minutes % 60);
    }
    return delay;
}

bool DateRecordToDateTime(const TDateRecord &record, TDateTime &result)
{
    // A year of 24 becomes 2024, and 2024 stays 2024. The year 2000 itself is stored whole by
    // DateTimeToDateRecord and is read back here as a full year.
    const int year = record.Year < 1000 ? record.Year + 2000 : record.Year;
    return TryEncodeDateTime(year, record.Month, record.Day, record.Hour, record.Minute, record.Second, 0,
                             result);
}

void SetDateRecord(TDateRecord &record, std::uint16_t year, std::uint16_t month, std::uint16_t day,
                   std::uint16_t hour, std::uint16_t minute, std::uint16_t second)
{
    record = TDateRecord{year, month, day, hour, minute, second};
}

TDateRecord DateTimeToDateRecord(TDateTime dateTime)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(dateTime, year, month, day, hour, minute, second, msec);
    if (year > 2000)
        year -= 2000;
    return TDateRecord{static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                       static_cast<std::uint16_t>(day),  static_cast<std::uint16_t>(hour),
                       static_cast<std::uint16_t>(minute), 0};
}

TDateTime DecodeMidTiming()
{
    return DecodeImage(QStringLiteral("Sequence timing of the MID image"), [] {
        CoreState &core = Core();
        const RegisterImage &mid = core.MidImage;
        const TCurrentLogger &logger = core.CurrentLogger;
        const bool newFirmware = logger.IsNewFirmware();
        // Touching registers 18 to 80 first makes a short image throw here, before any field is
        // decoded and before core.Timing changes.
        mid.Range(18, 80 - 18 + 1);

        TSequenceTiming timing;
        TDateRecord &init = timing.InitiationDate;
        init.Day = ValidByteOrDefault(mid[18], 1, 31);
        init.Month = ValidByteOrDefault(mid[19], 1, 12);
        init.Year = mid[20];
        // Newer firmware keeps no initiation second, so it counts as 0 in the whole-minute
        // correction.
        init.Second = newFirmware ? 0 : ValidByteOrDefault(mid[21], 0, 59);
        init.Minute = ValidByteOrDefault(mid[22], 0, 59);
        init.Hour = ValidByteOrDefault(mid[23], 0, 23);

        // Interval 1 uses registers 67-70 with its count at 71-72. Interval 2 uses 75-78 with its
        // count at 79-80.
        timing.Interval1Seconds = IntervalSeconds(mid, 67, newFirmware);
        timing.Interval2Seconds = IntervalSeconds(mid, 75, newFirmware);
        timing.Interval1Count = mid.Word(71);
        timing.Interval2Count = mid.Word(79);

        TDateTime start;
        // With its own start date the delay fields of timing stay zero, and the start is read from
        // MidImage (date source 2) with no boxes.
        if (logger.HasStartDate()) {
            start = GetImageStartDateTime(2, false);
        } else {
            const TStartDelay delay = DecodeStartDelay(mid, newFirmware);
            timing.DelayDays = delay.Days;
            timing.DelayHours = delay.Hours;
            timing.DelayMinutes = delay.Minutes;
            timing.DelaySeconds = delay.Seconds;
            // Example: initiation second 40 with a delay of 1 h 5 min 30 s gives 3930 seconds. The
            // correction of 40 + 30 = 70 takes off 10 seconds, for 3920.
            timing.StartDelay = DHMSToSeconds(delay.Days, delay.Hours, delay.Minutes, delay.Seconds)
                                + WholeMinuteCorrection(init.Second + delay.Seconds);
            TDateTime initiation;
            // An initiation that names no date keeps its time of day on 2000-01-01.
            if (!DateRecordToDateTime(init, initiation))
                initiation = TDateTime(EncodeDate(2000, 1, 1).value
                                       + EncodeTime(init.Hour, init.Minute, init.Second, 0).value);
            // The seconds are turned into days, so a 3600 s delay adds 1/24 of a day.
            start = TDateTime(static_cast<double>(initiation.value + timing.StartDelay / SecondsPerDay));
        }
        // Timing is written only after every read has succeeded, so a throw leaves the previous
        // timing in place.
        core.Timing = timing;
        return start;
    });
}

TDateTime GetRecorderStartTimes(std::uint8_t source, bool showErrors, TDateTime &start)
{
    const RegisterImage &image = DateSourceImage(source);
    return DecodeImage(QStringLiteral("Start times of the %1 image").arg(DateSourceName(source)), [&] {
        const TCurrentLogger &logger = Core().CurrentLogger;
        // Every register first, so a short image shows no box before it fails.
        image.Range(18, (logger.HasStartDate() ? 29 : 65) - 18 + 1);
        TErrorBoxes boxes(showErrors);

        bool initiationError = false;
        auto checked = [&](int value, int low, int high, int fallback) {
            if (InRange(value, low, high))
                return value;
            initiationError = true;
            return fallback;
        };
        // Here the initiation registers run day 18, month 19, year 20, then second 21, minute 22
        // and hour 23. The second is read on every firmware.
        int year = image[20] + 2000;
        const int thisYear = ThisYear();
        if (year > thisYear + 1) {
            year = thisYear;
            initiationError = true;
        }
        const int month = checked(image[19], 1, 12, 1);
        const int day = checked(image[18], 1, 31, 1);
        const int second = checked(image[21], 0, 59, 0);
        const int minute = checked(image[22], 0, 59, 0);
        const int hour = checked(image[23], 0, 23, 0);
        // All initiation replacements share one box.
        if (initiationError)
            boxes.Show(QStringLiteral("Error in recorder Initiation time"));

        TDateTime date;
        if (!TryEncodeDate(year, month, day, date)) {
            date = EncodeDate(2000, 1, 1);
            boxes.Show(QStringLiteral("Error in recorder start date"));
        }
        TDateTime time;
        if (!TryEncodeTime(hour, minute, second, 0, time)) {
            time = TDateTime(0);
            boxes.Show(QStringLiteral("Error in recorder start time\rBattery life will be incorrectly "
                                      "calculated\rThe number in the RID will stay as is"));
        }
        const TDateTime initiation(date.value + time.value);

        // The recorder's own start date is read through the same boxes, so "Error in recorder
        // start date" appears at most once for both dates.
        if (logger.HasStartDate()) {
            start = ImageStartDateTime(image, boxes);
            return initiation;
        }

        const TStartDelay delay = DecodeStartDelay(image, logger.IsNewFirmware());
        TDateTime delayTime;
        // Days are kept apart from this time of day and added as whole days below.
        if (!TryEncodeTime(delay.Hours, delay.Minutes, delay.Seconds, 0, delayTime)) {
            delayTime = TDateTime(0);
            boxes.Show(QStringLiteral("Error in recorder delay time"));
        }
        // The correction uses register 65 as stored. Example: second 50 and register 65 at 20 give
        // 70, so 10 seconds are taken off.
        const long double correction = WholeMinuteCorrection(second + image[65]);
        // The whole days, the time-of-day delay and the correction in days are summed in long
        // double and then narrowed to double.
        start = TDateTime(static_cast<double>(static_cast<long double>(initiation.value) + delay.Days
                                              + delayTime.value + correction / SecondsPerDay));
        return initiation;
    });
}

TDateTime GetImageStartDateTime(std::uint8_t source, bool showErrors)
{
    const RegisterImage &image = DateSourceImage(source);
    return DecodeImage(QStringLiteral("Start date of the %1 image").arg(DateSourceName(source)), [&] {
        TErrorBoxes boxes(showErrors);
        return ImageStartDateTime(image, boxes);
    });
}

QString MakeStartTimeText()
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(SequenceServices().SequenceTimingSettings().StartTime, hour, minute, second, msec);
    // Each field is zero-padded to two digits, so 9:05:03 becomes "09:05:03".
    auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return two(hour) + u':' + two(minute) + u':' + two(second);
}

QString MeasurementCountText(std::uint8_t source, std::uint8_t which)
{
    const CoreState &core = Core();
    const RegisterImage &image = source == 1 ? core.RidImage : core.MidImage;
    const QString what =
        QStringLiteral("Measurement count of the %1 image").arg(source == 1 ? u"RID" : u"MID");
    return DecodeImage(what, [&] {
        const TCurrentLogger &logger = core.CurrentLogger;
        const TLoggerType type = logger.Model;
        // Registers first, first+1 and first+2 hold the bank, the high address byte and the low
        // address byte.
        const RegisterImage::Register first = which == 1 ? 33 : 36;
        const std::int64_t bank = image[first];
        // The address is 256 × high + low − 1, so the bytes 0x10 and 0x00 give 4095.
        const std::int64_t address = (std::int64_t(image[first + 1]) << 8) + image[first + 2] - 1;
        const std::int64_t ridLength = RecorderTypes[type].RIDLength;
        // d is what bank 0 holds after the RID: 32767 minus the RID length.
        const std::int64_t d = 32767 - ridLength;
        const bool classic = ClassicVostrelTypes[type];

        // e is the number of bytes recorded. Bank 0 takes off the RID, and each later bank adds
        // 32767 less a small per-bank amount, which is larger on classic types. For example, bank
        // 1 on a classic type gives address + d − 2. Banks above 15 leave e at 0.
        std::int64_t e = 0;
        if (bank == 0)
            e = address - ridLength;
        else if (bank == 1)
            e = address + d - (classic ? 2 : 0);
        else if (bank == 2)
            e = address + d + 32767 - (classic ? 3 : 1);
        else if (bank == 3)
            e = address + 2 * 32767 + d - (classic ? 4 : 2);
        else if (bank <= 15)
            e = address + (bank - 1) * 32767 + d - bank + 1;
        // An address still inside the RID would give a negative e; it is raised to 0.
        e = std::max<std::int64_t>(e, 0);

        std::int64_t count = 0;
        if (TesselCtdTypes[type]) {
            // The T variant uses 3 bytes per measurement, the others 2 measurements per 9 bytes:
            // an e of 900 gives 300 or 200.
            count = logger.IsTVariant() ? e / 3 : e * 2 / 9;
        } else {
            const long double bytes = BytesPerMeasurement[type];
            // The count is rounded to the nearest whole number. A type with no positive byte count
            // leaves the count at 0.
            if (bytes > 0)
                count = static_cast<std::int64_t>(std::nearbyint(e / bytes));
            if (logger.IsTVariant() && core.Edition != 3)
                count *= 2;
        }
        // A count of 0, including that of an empty memory, is shown as "1".
        return count == 0 ? QStringLiteral("1") : QString::number(count);
    });
}

void SetIntervalsFromSequenceSettings()
{
    const TSequenceTimingSettings settings = SequenceServices().SequenceTimingSettings();
    TSequenceTiming &timing = Core().Timing;
    auto seconds = [](const TIntervalValues &interval) {
        return static_cast<long double>(interval.Hours) * 3600 + interval.Minutes * 60 + interval.Seconds;
    };
    // Multi-interval mode takes both intervals and their counts from the two-interval settings.
    if (settings.MultiIntervalMode) {
        timing.Interval1Seconds = seconds(settings.TwoIntervals[0]);
        timing.Interval2Seconds = seconds(settings.TwoIntervals[1]);
        timing.Interval1Count = static_cast<std::uint16_t>(settings.TwoIntervals[0].Count);
        timing.Interval2Count = static_cast<std::uint16_t>(settings.TwoIntervals[1].Count);
    } else {
        timing.Interval1Seconds = seconds(settings.SingleInterval);
        // With a single interval, Interval2Seconds keeps its earlier value and both counts become
        // 25700.
        timing.Interval1Count = 25700;
        timing.Interval2Count = 25700;
    }
}

void SetStartFromSequenceSettings()
{
    const TSequenceTimingSettings settings = SequenceServices().SequenceTimingSettings();
    // The start date and start time are added into one moment.
    SetStartFromDateTime(TDateTime(settings.StartDate.value + settings.StartTime.value));
}

void SetStartFromDateTime(TDateTime start)
{
    TSequenceTiming &timing = Core().Timing;
    // Only the start changes; intervals and counts keep their values.
    timing.InitiationDate = DateTimeToDateRecord(start);
    timing.StartDelay = 0;
    timing.DelayDays = 0;
    timing.DelayHours = 0;
    timing.DelayMinutes = 0;
    timing.DelaySeconds = 0;
}

} // namespace pelagon
