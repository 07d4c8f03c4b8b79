/*
 * Converts tilt-family records: it reads the acceleration words and, for heading types, the
 * magnetometer words from the reader, moves the pass on one measurement, converts the pressure,
 * angles and heading into the pass and tilt state, and then writes out-of-range lines, main rows,
 * acceleration and magnetic rows and channel statistics, but only when the measurement lies in the
 * output window. The record form decides which of the angle words and the temperature/pressure
 * pair are present. The pressure arrives as wordB, while the temperature must already be converted
 * into pass.Samples. A record that opens a burst is followed at once by TiltBurstLoop, which reads
 * its sub-samples.
 */
#include "conversion/families/tilt_record_parts.h"

#include "conversion/readers/download_readers.h"
#include "conversion/state/conversion_state.h"
#include "core/results/channel_statistics.h"
#include "core/results/conversion_helpers.h"
#include "core/model/type_families.h"
#include "core/state/core_state.h"

#include <cstdio>
#include <string>

namespace pelagon {

using namespace tilt_parts;

// ---- Burst ----

bool TiltBurstLoop(TRecordPass &pass, const TRecordOutputs &out, TTiltState &tilt, TDownloadReader &reader)
{
    // Sub-samples read so far in this burst, each 200 ms after the last, so the fourth is stamped
    // 800 ms.
    int counter = 0;
    while (tilt.Burst) {
        // A failed read ends the pass with tilt.Burst still set.
        if (!reader.ReadDadSextet())
            return false;
        const auto &b = reader.B;
        // Each sub-sample counts as its own measurement and record, so it shifts the window test
        // and numbering like a full record.
        ++pass.MeasNr;
        ++pass.RecordCount;
        ++counter;
        const int milliseconds = counter * 200;
        SetTimeSuffix(out.Format.DecimalPoint, milliseconds);
        ConvertAcceleration3D(pass, tilt, {Word(b[0], b[1]), Word(b[2], b[3]), Word(b[4], b[5])});

        if (InWindow(pass, out)) {
            for (std::size_t i = 0; i < 3; ++i)
                WriteAngleOor(pass, out, tilt, i, AngleLabels[i]);
            const std::string &dateTime = CurrentRowDateTime();
            WriteAccelerationRows(pass, out, tilt, dateTime);
            const auto &angles = tilt.Angles;
            // Burst sextets carry only acceleration, so the temperature and pressure columns stay
            // empty to keep the angle columns in place.
            WriteMainRows(pass, out, dateTime, {std::nullopt, std::nullopt, angles[0].Raw, angles[1].Raw, angles[2].Raw},
                          {TCell(), TCell(), angles[0].Text, angles[1].Text, angles[2].Text},
                          {TDataValue(), TDataValue(), double(angles[0].Value), double(angles[1].Value),
                           double(angles[2].Value)},
                          milliseconds);
            for (std::size_t i = 0; i < 3; ++i)
                AddChannelStatistics(FirstAngleChannel + i, angles[i].Raw, angles[i].Value);
        }
        // After four sub-samples the burst is cleared, so the next record is read as a normal one.
        if (counter >= 4) {
            tilt.Burst = false;
            return true;
        }
    }
    // Reached only when tilt.Burst was already false on entry.
    return true;
}

namespace tilt_parts {

// Kind 9: the tilt family.
bool ConvertTiltFamilyRecord(TRecordPass &pass, const TRecordOutputs &out, TTiltState &tilt, TDownloadReader &reader,
                             std::uint16_t wordB, TTiltRecordForm form)
{
    // Full has both parts, AngleOnly has no temperature/pressure, and TemperaturePressureOnly has
    // no angles.
    const bool angles = form != TTiltRecordForm::TemperaturePressureOnly;
    const bool temperaturePressure = form != TTiltRecordForm::AngleOnly;
    // hasW marks types whose field reading has a third word; the others send a four-byte quad.
    const bool magnetic = HeadingTiltTypes[tilt.Type];
    const bool hasW = MagneticTypes[tilt.Type];

    std::array<std::uint16_t, 3> acceleration{};
    std::array<std::uint16_t, 3> field{};
    if (angles) {
        if (temperaturePressure)
            reader.CheckBankEnd(TBankCheck::Tilt);
        if (!reader.ReadDadSextet(temperaturePressure))
            return false;
        const auto &b = reader.B;
        acceleration = {Word(b[0], b[1]), Word(b[2], b[3]), Word(b[4], b[5])};
        if (magnetic) {
            if (!(hasW ? reader.ReadDadSextet(true) : reader.ReadDadQuad(true)))
                return false;
            // A missing third field word is filled with 1.
            field = {Word(b[0], b[1]), Word(b[2], b[3]), hasW ? Word(b[4], b[5]) : std::uint16_t(1)};
        }
    }

    // Moved on before the burst test, so MeasNr > 1 means the record is not the pass's first
    // measurement.
    NextMeasurement(pass);
    const CoreState &core = Core();
    const ConversionState &conversion = Conversion();
    // CurrentRow is 1-based; a value of 0 wraps to the largest size_t, which the row < size() test
    // below rejects, so no burst follows.
    const std::size_t row = static_cast<std::size_t>(conversion.IntervalPlan.CurrentRow - 1);
    // A burst is possible only for the Tessel tilt type from firmware 5, after the first
    // measurement, and only when the current interval row's flag asks for it.
    tilt.Burst = angles && tilt.Type == TesselTiltNr && tilt.Firmware >= 5 && pass.MeasNr > 1
        && row < core.IntervalFlags.size() && core.IntervalFlags[row].Burst;

    TRecordSamples &s = pass.Samples;
    if (temperaturePressure) {
        s.RawPressure[0] = wordB;
        s.Pressure[0] = ConvertPressure(pass, wordB);
    }
    if (angles) {
        ConvertAcceleration3D(pass, tilt, acceleration);
        if (magnetic)
            ConvertMagnetometer(pass, tilt, field, hasW);
    }

    if (InWindow(pass, out)) {
        if (temperaturePressure)
            WriteTemperaturePressureOor(pass, out);
        if (angles)
            for (std::size_t i = 0; i < 3; ++i)
                WriteAngleOor(pass, out, tilt, i, AngleLabels[i]);
        const std::string &dateTime = CurrentRowDateTime();
        std::vector<TRawCell> raws;
        std::vector<TCell> texts;
        std::vector<TDataValue> values;
        // The first two columns are always temperature and pressure; empty cells keep the column
        // positions fixed when the form lacks them.
        if (temperaturePressure) {
            raws = {s.RawTemperature[0], wordB};
            texts = {TemperatureText(pass, out), PressureText(pass, out)};
            values = {double(s.Temperature[0].Value), double(s.Pressure[0].Value)};
        } else {
            raws = {std::nullopt, std::nullopt};
            texts = {TCell(), TCell()};
            values = {TDataValue(), TDataValue()};
        }
        const TMagneticResult &m = tilt.Magnetic;
        for (std::size_t i = 0; i < 3; ++i) {
            raws.push_back(angles ? TRawCell(tilt.Angles[i].Raw) : TRawCell());
            texts.push_back(angles ? TCell(tilt.Angles[i].Text) : TCell());
            values.push_back(angles ? TDataValue(double(tilt.Angles[i].Value)) : TDataValue());
        }
        if (magnetic) {
            // Two or three raw magnetic counts, then the heading and direction texts, then
            // inclination only with the third word.
            for (std::size_t i = 0; i < (hasW ? 3u : 2u); ++i)
                raws.push_back(angles ? TRawCell(m.Raw[i]) : TRawCell());
            texts.push_back(angles ? TCell(m.HeadingText) : TCell());
            texts.push_back(angles ? TCell(m.DirectionText) : TCell());
            values.push_back(angles ? TDataValue(double(m.Heading)) : TDataValue());
            values.push_back(angles ? TDataValue(std::stod(m.DirectionText)) : TDataValue());
            if (hasW) {
                texts.push_back(angles ? TCell(IntegerText(m.Inclination)) : TCell());
                values.push_back(angles ? TDataValue(double(m.Inclination)) : TDataValue());
            }
        }
        WriteMainRows(pass, out, dateTime, raws, texts, values);
        if (angles) {
            WriteAccelerationRows(pass, out, tilt, dateTime);
            if (magnetic)
                WriteMagneticRows(pass, out, tilt, dateTime);
        }
        if (temperaturePressure)
            AddTemperaturePressureStatistics(pass);
        if (angles) {
            for (std::size_t i = 0; i < 3; ++i)
                AddChannelStatistics(FirstAngleChannel + i, tilt.Angles[i].Raw, tilt.Angles[i].Value);
            if (magnetic) {
                AddChannelStatistics(HeadingChannel, m.Raw[0], m.Heading);
                AddChannelStatistics(DirectionChannel, m.Raw[1], std::stold(m.DirectionText));
                if (hasW)
                    AddChannelStatistics(InclinationChannel, m.Raw[2], m.Inclination);
            }
        }
    }
    // Forms other than Full advance the interval count here.
    if (form != TTiltRecordForm::Full)
        AdvanceIntervalCount(pass);
    // The burst follows this record's own row.
    if (tilt.Burst)
        return TiltBurstLoop(pass, out, tilt, reader);
    return true;
}

} // namespace tilt_parts

} // namespace pelagon
