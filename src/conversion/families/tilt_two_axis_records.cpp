/*
 * Converts a kind 6 (pitch and roll) or kind 7 (2D compass) record and writes its rows. An
 * AngleOnly record carries the two angle counts in wordA and wordB. Otherwise wordB is the
 * pressure count, and a Full record reads a further triple for X and Y. The angle converters fill
 * tilt, the lambdas read the angles or heading back out as cells, values and statistics, and
 * output happens only inside the window. The function returns false only when that extra triple
 * cannot be read.
 */
#include "conversion/families/tilt_record_parts.h"

#include "conversion/readers/download_readers.h"
#include "conversion/state/conversion_state.h"
#include "core/results/channel_statistics.h"
#include "core/results/conversion_helpers.h"
#include "core/model/type_families.h"
#include "core/state/core_state.h"

#include <string>

namespace pelagon::tilt_parts {

// Kinds 6 and 7: pitch and roll, and the 2D compass.
bool ConvertTwoAxisRecord(int kind, TRecordPass &pass, const TRecordOutputs &out, TTiltState &tilt,
                          TDownloadReader &reader, std::uint16_t wordA, std::uint16_t wordB, TTiltRecordForm form)
{
    const bool compass = kind == 7;
    // The pitch-and-roll logger writes every record whole.
    if (tilt.Type == TesselLogicPRNr)
        form = TTiltRecordForm::Full;
    const std::array<const char *, 2> labels =
        compass ? std::array<const char *, 2>{"Compass-X", "Compass-Y"} : std::array<const char *, 2>{"Pitch", "Roll"};
    // convertAngles picks the 2D compass or the pitch-and-roll converter; their results stay in
    // tilt for the lambdas below.
    const auto convertAngles = [&](std::uint16_t x, std::uint16_t y) {
        if (compass)
            ConvertCompass2D(pass, tilt, x, y);
        else
            ConvertTilt2D(pass, tilt, x, y);
    };
    // For the compass, the cells are heading and direction text, and the direction's value is
    // parsed back from its text with std::stod.
    const auto angleCells = [&]() -> std::pair<std::vector<TCell>, std::vector<TDataValue>> {
        if (compass)
            return {{tilt.Magnetic.HeadingText, tilt.Magnetic.DirectionText},
                    {double(tilt.Magnetic.Heading), std::stod(tilt.Magnetic.DirectionText)}};
        return {{tilt.Angles[0].Text, tilt.Angles[1].Text},
                {double(tilt.Angles[0].Value), double(tilt.Angles[1].Value)}};
    };
    const auto angleValue = [&](std::size_t i) -> long double {
        if (compass)
            return i == 0 ? tilt.Magnetic.Heading : std::stold(tilt.Magnetic.DirectionText);
        return tilt.Angles[i].Value;
    };

    // An AngleOnly record has no temperature or pressure, so its first two columns stay empty.
    if (form == TTiltRecordForm::AngleOnly) {
        NextMeasurement(pass);
        convertAngles(wordA, wordB);
        if (InWindow(pass, out)) {
            for (std::size_t i = 0; i < 2; ++i)
                WriteAngleOor(pass, out, tilt, i, labels[i]);
            auto [texts, values] = angleCells();
            WriteMainRows(pass, out, CurrentRowDateTime(),
                          {std::nullopt, std::nullopt, tilt.Angles[0].Raw, tilt.Angles[1].Raw},
                          {TCell(), TCell(), texts[0], texts[1]}, {TDataValue(), TDataValue(), values[0], values[1]});
            for (std::size_t i = 0; i < 2; ++i)
                AddChannelStatistics(FirstAngleChannel + i, tilt.Angles[i].Raw, angleValue(i));
        }
        // A non-full record advances the interval count whether it falls inside the window or not.
        AdvanceIntervalCount(pass);
        return true;
    }

    std::uint16_t rawX = 0;
    std::uint16_t rawY = 0;
    if (form == TTiltRecordForm::Full) {
        reader.CheckBankEnd();
        // A failed triple read ends the record with false before any measurement is counted.
        if (!reader.ReadDadTriple(true))
            return false;
        std::tie(rawX, rawY) = TripleWords(reader);
    }
    NextMeasurement(pass);
    TRecordSamples &s = pass.Samples;
    // In the Full and pressure-only forms, wordB is the pressure count.
    s.RawPressure[0] = wordB;
    s.Pressure[0] = ConvertPressure(pass, wordB);
    if (form == TTiltRecordForm::Full)
        convertAngles(rawX, rawY);

    if (InWindow(pass, out)) {
        WriteTemperaturePressureOor(pass, out);
        const std::string &dateTime = CurrentRowDateTime();
        const double t = double(s.Temperature[0].Value);
        const double p = double(s.Pressure[0].Value);
        if (form == TTiltRecordForm::Full) {
            for (std::size_t i = 0; i < 2; ++i)
                WriteAngleOor(pass, out, tilt, i, labels[i]);
            auto [texts, values] = angleCells();
            WriteMainRows(pass, out, dateTime, {s.RawTemperature[0], wordB, rawX, rawY},
                          {TemperatureText(pass, out), PressureText(pass, out), texts[0], texts[1]},
                          {t, p, values[0], values[1]});
        } else {
            // A record without angles writes temperature and pressure only, leaving the angle
            // cells and values empty.
            WriteMainRows(pass, out, dateTime, {s.RawTemperature[0], wordB, std::nullopt, std::nullopt},
                          {TemperatureText(pass, out), PressureText(pass, out), TCell(), TCell()}, {t, p, {}, {}});
        }
        AddTemperaturePressureStatistics(pass);
        if (form == TTiltRecordForm::Full)
            for (std::size_t i = 0; i < 2; ++i)
                AddChannelStatistics(FirstAngleChannel + i, tilt.Angles[i].Raw, angleValue(i));
    }
    // A full compass record resets the interval count, while a full pitch-and-roll record leaves
    // it unchanged.
    if (form == TTiltRecordForm::Full) {
        if (compass)
            pass.IntervalRecordCount = 0;
    } else {
        AdvanceIntervalCount(pass);
    }
    return true;
}

} // namespace pelagon::tilt_parts
