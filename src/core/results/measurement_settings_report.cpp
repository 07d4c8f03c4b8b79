/*
 * Builds the "Measurement settings" text block from a recorder's register image.
 * MeasurementSettingsLines reads the current logger's type and firmware from the core state and
 * emits lines in this order: the start time, the transmission time (Tarnel Tx only), a column
 * header, the start delay, one line per interval period, and the interval sequence. OptionHeader
 * supplies the headers of the type-specific option columns, and OptionColumns fills them, so both
 * must change together for a given type and firmware. WriteMeasurementSettings appends the
 * finished lines to a file.
 */
#include "core/results/measurement_settings_report.h"

#include "core/state/core_state.h"
#include "core/images/image_errors.h"
#include "core/images/image_timing.h"
#include "core/images/interval_flags.h"
#include "core/util/text_format.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "platform/file_writer.h"

namespace pelagon {

namespace {


// Three texts appended to the fixed header lines; they default to empty strings, so a type without
// options adds nothing.
struct THeader {
    const char *First = "";
    const char *Second = "";
    const char *Underline = "";
};

// The GPS test comes first, so its header takes precedence over the secondary-interval header.
THeader OptionHeader(const TCurrentLogger &logger)
{
    const TLoggerType type = logger.Model;
    const std::uint8_t fw = logger.FirmwareVersion;
    if (type == TesselGPSNr)
        return {"  Secondary       GPS     --------- After GOOD -------",
                "  x primary     Primary   Do SI   Change interval def.",
                "-------------------------------------------------------"};
    // The first header line names the option marks that OptionColumns appends for the same type
    // and firmware, for example Zerva from firmware 14 ("Burst", bit 5) and Tilt from firmware 5
    // (bits 5 and 6).
    if (HasSecondaryInterval()) {
        const char *first = "  Secondary     TD-P/S    ";
        if (type == TesselBirdNr)
            first = "  Secondary     TL-P/S    ";
        else if (type == TesselHeartNr || type == TesselSarvoHRTnr)
            first = "  Secondary    TH-P/S   Save-Buff. Blink";
        else if (type == TesselHeartRFnr)
            first = "  Secondary     TH-P/S    Save-Buff. Blink  RF";
        else if (type == TesselZervaNr && fw > 13)
            first = "  Secondary     TD-P/S      Burst";
        else if (type == TesselMagneticNr && !Core().OldImageMagnetic)
            first = "  Secondary     TD-P/S    NoAccFilter";
        else if (type == TesselTiltNr && fw > 4)
            first = "  Secondary     TD-P/S    NoAccFilt  Burst";
        return {first, "  x primary     Selection ", "---------------------------------"};
    }
    if (type == TesselHulmaRFNr || type == TesselIrvaRFnr)
        return {"     RF", " x primary  Blink", "------------------"};
    if (type == VostrelTDNr)
        return {"", "    Burst     Blink", "-------------------"};
    if (type == TesselHulmaNr && fw > 17)
        return {"", "    Blink", "---------"};
    return {};
}

// Zero-pads to a minimum width of two, so 7 gives "07"; values above 99 keep all their digits.
QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Six characters wide either way, so the columns stay aligned; for example, flags 0x20 with bit 5
// gives "     x".
QString Mark(std::uint8_t flags, int bit)
{
    return ((flags >> bit) & 1) ? QStringLiteral("     x") : QStringLiteral("      ");
}

// Bit 6 (0x40) overrides the rest and gives 20x. Otherwise bits 4–5 give 0 to 3: for example,
// flags 0x20 gives (0x20>>4)&3 = 2, which is "10x". Every result is 10 characters wide.
QString BurstText(std::uint8_t flags)
{
    if (flags & 0x40)
        return QStringLiteral("      20x ");
    switch ((flags >> 4) & 3) {
    case 1: return QStringLiteral("       5x ");
    case 2: return QStringLiteral("      10x ");
    case 3: return QStringLiteral("      15x ");
    default: return Spaces(10);
    }
}

// The columns after the count: the secondary counter, the sensor choice and
// the type's option marks, under the headers of OptionHeader.
QString OptionColumns(const RegisterImage &image, int row, std::uint8_t flags, const TCurrentLogger &logger)
{
    const TLoggerType type = logger.Model;
    const std::uint8_t fw = logger.FirmwareVersion;
    // Each of the seven rows takes 7 registers starting at 66, so row 3 starts at 80. The base
    // register is the row's flags byte, and its interval starts at base+1.
    const RegisterImage::Register base = 66 + 7 * (row - 1);

    if (type == TesselGPSNr)
        return PadLeftSpaces(9, QString::number(image[base + 2])) + Spaces(5) + GpsOptionsText(flags);

    if (HasSecondaryInterval() || type == TesselHulmaRFNr || type == TesselIrvaRFnr) {
        // The secondary counter sits at base+2 by default, at base+4 from the type's
        // IntervalFlagsVersion onward, and at base+3 on other new firmware; the version test is
        // checked first.
        RegisterImage::Register byteRegister = base + 2;
        if (fw >= IntervalFlagsVersion[type])
            byteRegister = base + 4;
        else if (logger.IsNewFirmware())
            byteRegister = base + 3;
        QString text = PadLeftSpaces(9, QString::number(image[byteRegister])) + Spaces(5)
                       + PadRightSpaces(20, PrimarySensorText(flags, type));
        // Heart-rate types mark bits 4 and 7 (Save-Buff., Blink), and the RF heart recorder adds
        // bit 5 (RF), matching its header.
        if (HeartRateTypes[type]) {
            text += Mark(flags, 4) + Mark(flags, 7);
            if (type == TesselHeartRFnr)
                text += Mark(flags, 5);
        } else if ((type == TesselZervaNr && fw > 13) || (type == TesselMagneticNr && !Core().OldImageMagnetic)) {
            text += Mark(flags, 5);
        } else if (type == TesselTiltNr && fw > 4) {
            text += Mark(flags, 5) + Mark(flags, 6);
        }
        return text;
    }
    if (type == VostrelTDNr)
        return BurstText(flags) + Mark(flags, 7);
    if (type == TesselHulmaNr && fw > 17)
        return Mark(flags, 7);
    return {};
}

// hh:mm:ss and count of an interval: the two intervals of the classic types
// keep hours in a word; the seven-row types keep hours in one register, or
// on newer firmware all minutes in a word.
QString IntervalText(const RegisterImage &image, RegisterImage::Register first, bool classic, bool newFirmware)
{
    int hours = 0;
    int minutes = 0;
    if (classic) {
        hours = image.Word(first);
        minutes = image[first + 2];
    } else if (newFirmware) {
        hours = image.Word(first) / 60;
        minutes = image.Word(first) % 60;
    } else {
        hours = image[first];
        minutes = image[first + 2];
    }
    return TwoDigits(hours) + u':' + TwoDigits(minutes) + u':' + TwoDigits(image[first + 3]);
}

} // namespace

QStringList MeasurementSettingsLines(const RegisterImage &image, TDateTime startTime, TDateTime endTime,
                                     const QString &transmissionTime)
{
    return DecodeImage(QStringLiteral("Measurement settings"), [&] {
        const TCurrentLogger &logger = Core().CurrentLogger;
        const TLoggerType type = logger.Model;
        const bool classic = ClassicVostrelTypes[type];
        const bool newFirmware = logger.IsNewFirmware();

        QStringList lines;
        // The leading empty line separates this block from the preceding text.
        lines << QString();
        lines << QStringLiteral("\tMeasurement start time     : ") + FormatDateTime(u"ddddd tt", startTime);
        if (type == TarnelTxNr)
            lines << QStringLiteral("\tTransmission time          : ") + transmissionTime;
        lines << QStringLiteral("\t----------------------------------------------");

        const THeader header = OptionHeader(logger);
        lines << QStringLiteral("\tMeasurement settings:  [dd:hh:mm:ss] x number") + QLatin1String(header.First);
        lines << QStringLiteral("\t                                             ") + QLatin1String(header.Second);
        lines << QStringLiteral("\t----------------------------------------------------------")
                     + QLatin1String(header.Underline);

        // Without a start date the delay is decoded from the image; with one, it is the span from
        // startTime to endTime.
        if (!logger.HasStartDate()) {
            const TStartDelay delay = DecodeStartDelay(image, newFirmware);
            lines << QStringLiteral("\tStart delay          :  ") + TwoDigits(delay.Days) + u':' + TwoDigits(delay.Hours)
                         + u':' + TwoDigits(delay.Minutes) + u':' + TwoDigits(delay.Seconds);
        } else {
            lines << QStringLiteral("\tStart delay          : ") + DurationText(startTime, endTime);
        }

        // The count is the word at first+4, right-aligned in five characters.
        auto periodLine = [&](int k, RegisterImage::Register first, const QString &separator) {
            return QStringLiteral("\t%1. interval period   :     ").arg(k)
                   + IntervalText(image, first, classic, newFirmware) + separator
                   + PadLeftSpaces(5, QString::number(image.Word(first + 4)));
        };
        // Classic types have exactly two intervals, starting at 67 and 75.
        if (classic) {
            lines << periodLine(1, 67, QStringLiteral("   x"));
            lines << periodLine(2, 75, QStringLiteral("   x"));
        } else {
            // Row k is printed only if k appears among the 14 sequence entries at 115. For
            // example, the sequence 1-3-1-0… lists rows 1 and 3 once each, in row order rather
            // than sequence order.
            const auto sequence = image.Range(115, 14);
            for (int k = 1; k <= 7; ++k) {
                bool named = false;
                for (const std::uint8_t entry : sequence)
                    named = named || entry == k;
                if (!named)
                    continue;
                const RegisterImage::Register first = 67 + 7 * (k - 1);
                // The flags byte sits just before the interval (first-1), which is the base
                // register OptionColumns computes.
                lines << periodLine(k, first, QStringLiteral("  x  ")) + OptionColumns(image, k, image[first - 1], logger);
            }
        }

        // The GPS special interval is read with the classic layout at 166, with its count in the
        // word at 170.
        if (type == TesselGPSNr)
            lines << QStringLiteral("\tSpecial Interval (SI)  :    ") + IntervalText(image, 166, true, false)
                         + QStringLiteral("  x  ") + PadLeftSpaces(5, QString::number(image.Word(170)));

        lines << QString();
        QStringList entries;
        // All 14 entries are printed, zeros included, joined with "-".
        for (const std::uint8_t entry : image.Range(115, 14))
            entries << QString::number(entry);
        lines << QStringLiteral("\tMeasurement interval sequence: ") + entries.join(u'-');
        return lines;
    });
}

void WriteMeasurementSettings(FileWriter &file, const RegisterImage &image, TDateTime startTime,
                              TDateTime endTime, const QString &transmissionTime)
{
    // The lines are written in the order MeasurementSettingsLines built them.
    for (const QString &line : MeasurementSettingsLines(image, startTime, endTime, transmissionTime))
        file.appendLine(line);
}

} // namespace pelagon
