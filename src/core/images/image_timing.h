#pragma once

#include "platform/date_time.h"
#include "platform/register_image.h"

#include <QString>

#include <cstdint>

namespace pelagon {

// A date and time as the recorder registers hold it; Year counts from 2000.
struct TDateRecord {
    std::uint16_t Year = 0;
    std::uint16_t Month = 0;
    std::uint16_t Day = 0;
    std::uint16_t Hour = 0;
    std::uint16_t Minute = 0;
    std::uint16_t Second = 0;

    bool operator==(const TDateRecord &) const = default;
};

// False, with result untouched, when the fields name no date or time. A
// Year of 1000 and more is taken as a full year (DateTimeToDateRecord keeps
// years up to 2000 whole).
bool DateRecordToDateTime(const TDateRecord &record, TDateTime &result);
void SetDateRecord(TDateRecord &record, std::uint16_t year, std::uint16_t month, std::uint16_t day,
                   std::uint16_t hour, std::uint16_t minute, std::uint16_t second);
// Second becomes 0; 2000 is taken off the year only above 2000.
TDateRecord DateTimeToDateRecord(TDateTime dateTime);

// The timing of the measurement sequence that the conversion steps through,
// decoded from MidImage (DecodeMidTiming) or taken from the sequence settings.
struct TSequenceTiming {
    TDateRecord InitiationDate;
    std::uint16_t DelayDays = 0;
    std::uint16_t DelayHours = 0;
    std::uint16_t DelayMinutes = 0;
    std::uint16_t DelaySeconds = 0;
    long double StartDelay = 0; // seconds
    long double Interval1Seconds = 0;
    long double Interval2Seconds = 0;
    std::uint16_t Interval1Count = 0;
    std::uint16_t Interval2Count = 0;

    bool operator==(const TSequenceTiming &) const = default;
};

// A start delay as registers 62 to 65 of a settings image hold it: older
// firmware keeps hours (62-63, at most 60000), minutes and seconds; newer
// firmware keeps the minutes plus one in 62-63 and no seconds.
struct TStartDelay {
    std::uint16_t Days = 0;
    std::uint16_t Hours = 0;
    std::uint16_t Minutes = 0;
    std::uint16_t Seconds = 0;

    bool operator==(const TStartDelay &) const = default;
};

// Throws std::out_of_range when the image ends before register 65.
TStartDelay DecodeStartDelay(const RegisterImage &image, bool newFirmware);

// The decoders below read the register images of the core state and throw
// EImageTooShort when an image does not hold the registers they need.

// Initiation, start delay and the two intervals of MidImage into the core's
// Timing; returns the measurement start (initiation plus delay, or the
// image's own start date on firmware that has one). Out-of-range fields are
// replaced silently.
TDateTime DecodeMidTiming();

// Source 1 RidImage, 2 MidImage. Returns the initiation time; start gets the
// first measurement. Invalid fields are replaced and, with showErrors, each
// kind of error is shown once in an information box.
TDateTime GetRecorderStartTimes(std::uint8_t source, bool showErrors, TDateTime &start);
// Source 1 RidImage, 2 MidImage, 3 ReadBackImage: the start in registers 24 to 29.
TDateTime GetImageStartDateTime(std::uint8_t source, bool showErrors);

// "hh:mm:ss" of the sequence settings' start time.
QString MakeStartTimeText();

// Source 1 RidImage, else MidImage; which 1: address registers 33 to 35,
// else 36 to 38. Never "0": an empty memory reads "1".
QString MeasurementCountText(std::uint8_t source, std::uint8_t which);

// For a conversion without a measurement image.
void SetIntervalsFromSequenceSettings();
void SetStartFromSequenceSettings();
// A reconversion's start: the given moment (the reconversion settings'
// start), with no delay after it.
void SetStartFromDateTime(TDateTime start);

} // namespace pelagon
