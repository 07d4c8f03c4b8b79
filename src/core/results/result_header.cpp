/*
 * Builds the "#n" header lines for the tilt-family, heart and out-of-range result files and writes
 * them through a FileWriter. The line builders use a THeaderBuilder fed with the core state. They
 * add the common lines, then the channel lines, the line-colour line and the trend line, in tag
 * order. Each Write* form only builds its lines with a fresh default stamp and passes them to
 * WriteHeaderLines. ChannelTag and ChannelOfTag map channel numbers 1..9 to their header tags and
 * back; the reader uses ChannelOfTag to recognise channel lines.
 */
#include "core/results/result_header.h"

#include "core/results/header_builder.h"
#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "platform/file_writer.h"

#include <algorithm>
#include <span>

namespace pelagon {

using header_builder::Body;
using header_builder::THeaderBuilder;

namespace {

// Entry i holds the tag of channel i+1, so changing an entry changes both the writing and the
// reading of that channel line.
constexpr std::array<int, 9> ChannelTags{9, 10, 14, 18, 22, 23, 24, 25, 32};

} // namespace

int ChannelTag(int k)
{
    // Example: ChannelTag(5) gives 22; k of 0 or 10 gives 0, which is no channel tag.
    return k >= 1 && k <= 9 ? ChannelTags[static_cast<std::size_t>(k - 1)] : 0;
}

int ChannelOfTag(int tag)
{
    const auto it = std::find(ChannelTags.begin(), ChannelTags.end(), tag);
    // Example: tag 22 is found at index 4, giving channel 5; tag 19 is not in the table, giving 0.
    return it == ChannelTags.end() ? 0 : static_cast<int>(it - ChannelTags.begin()) + 1;
}

namespace {

// The tilt family's files: fixed counts, one name pair per channel, decimals
// 0 and axis 1.
template <std::size_t N>
QStringList NamedChannelLines(int columns, std::span<const TChannelName, N> channels, const QString &lineColors,
                              int trend, const THeaderStamp &stamp, int channelCount = static_cast<int>(N))
{
    THeaderBuilder h(Core());
    // channelCount can differ from N: BMD and BAD name 6 channels but declare 8.
    h.Common(false, columns, channelCount, stamp);
    // In tag order: "#19" stands between channels 4 (#18) and 5 (#22).
    for (std::size_t i = 0; i < N; ++i) {
        // Emitting the colour line just before channel 5 keeps the lines in tag order.
        if (i == 4)
            h.LineColor(lineColors);
        h.Channel(static_cast<int>(i) + 1, Body(channels[i], 0, 1));
    }
    // With 4 or fewer channels the loop never reaches i == 4, so the colour line goes after the
    // last channel; either way it is written exactly once.
    if (N <= 4)
        h.LineColor(lineColors);
    h.Trend(trend);
    return h.Take();
}

std::array<TChannelName, 6> DifferenceChannels(const QString &rawLong, const QString &diffLong, QChar a, QChar b, QChar c)
{
    // Three raw channels come first, then three difference channels; the short caption is the axis
    // letter plus "r" or "d", e.g. 'U' gives "Ur" and "Ud".
    return {{{rawLong, QString(a) + u'r'},
             {rawLong, QString(b) + u'r'},
             {rawLong, QString(c) + u'r'},
             {diffLong, QString(a) + u'd'},
             {diffLong, QString(b) + u'd'},
             {diffLong, QString(c) + u'd'}}};
}

} // namespace

QStringList TnrFileHeaderLines(const std::array<TChannelName, 8> &channels, const THeaderStamp &stamp)
{
    return NamedChannelLines<8>(11, channels, QStringLiteral("1\t2\t3\t4"), 7, stamp);
}

QStringList BmdFileHeaderLines(const THeaderStamp &stamp)
{
    const auto channels = DifferenceChannels(QStringLiteral("UVWuncor"), QStringLiteral("UVWrcor-UVWr"), u'U', u'V', u'W');
    return NamedChannelLines<6>(9, channels, QStringLiteral("1\t2\t3\t4"), 22, stamp, 8);
}

QStringList BadFileHeaderLines(const THeaderStamp &stamp)
{
    const auto channels = DifferenceChannels(QStringLiteral("XYZ"), QStringLiteral("Diff-XYZ"), u'X', u'Y', u'Z');
    return NamedChannelLines<6>(9, channels, QStringLiteral("1\t2\t3\t4"), 23, stamp, 8);
}

QStringList MhnFileHeaderLines(const std::array<TChannelName, 3> &channels, const THeaderStamp &stamp)
{
    return NamedChannelLines<3>(6, channels, QStringLiteral("1\t2\t3\t4"), 2, stamp);
}

QStringList AccMagFileHeaderLines(bool magnetic, const std::array<TChannelName, 4> &channels,
                                  const THeaderStamp &stamp)
{
    // ACC and MAG share channel layout and colours; only the trend value, 8 or 9, tells them
    // apart.
    return NamedChannelLines<4>(7, channels, QStringLiteral("9\t3\t4\t5"), magnetic ? 9 : 8, stamp);
}

QStringList HeartFileHeaderLines(const THeartBurst &heart, const THeaderStamp &stamp)
{
    THeaderBuilder h(Core());
    // One channel with fixed captions, decimals 0 and axis 1; the heart burst lines follow the
    // trend line.
    h.Common(false, 4, 1, stamp);
    h.Channel(1, QStringLiteral("Bin ECG\tBin ECG\t0\t1"));
    h.LineColor(QStringLiteral("1\t2\t3\t4"));
    h.Trend(1);
    h.HeartLines(heart);
    return h.Take();
}

QStringList OorFileHeaderLines(const QString &dataFileName, TOorDetection detection, TOorCorrection dvCorrection,
                               TOorCorrection uvCorrection, const THeaderStamp &stamp)
{
    // The tables are indexed by the enums' underlying values, so their order must follow the enum
    // declarations; e.g. TOorCorrection::Limits (2) selects "Max/Min DV-limits".
    static const std::array<QString, 4> detections{QStringLiteral("Full Scale (1-4094)"), QStringLiteral("RBD values"),
                                                   QStringLiteral("RID values"), QStringLiteral("User definition")};
    static const std::array<QString, 3> dvCorrections{QStringLiteral("No correction"),
                                                      QStringLiteral("Last value before"),
                                                      QStringLiteral("Max/Min DV-limits")};
    static const std::array<QString, 3> uvCorrections{QStringLiteral("No correction"),
                                                      QStringLiteral("Last value before"),
                                                      QStringLiteral("Max/Min UV-limits")};
    return {
        QStringLiteral("\tFilename               : ") + dataFileName,
        QStringLiteral("\tTime of Conversion     : ") + FormatDateTime(u"ddddd tt", stamp.Time, stamp.Format),
        QStringLiteral("\tDV OOR detection method: ") + detections[static_cast<std::size_t>(detection)],
        QStringLiteral("\tDV correction method   : ") + dvCorrections[static_cast<std::size_t>(dvCorrection)],
        QStringLiteral("\tUV correction method   : ") + uvCorrections[static_cast<std::size_t>(uvCorrection)],
        QString(),
        QStringLiteral("     \t              Measurement"),
        QStringLiteral("\tMeas.Nr. Time&Date         Type    Value  OOR   CORR.-Value"),
        QStringLiteral("\t------------------------------------------------------------"),
    };
}

void WriteHeaderLines(FileWriter &file, const QStringList &lines)
{
    for (const QString &line : lines)
        file.appendLine(line);
    // One check of the error text after every line has been appended covers the whole header.
    if (!file.errorText().isEmpty())
        throw EKelvaraError(file.errorText());
}

void WriteTnrFileHeader(FileWriter &file, const std::array<TChannelName, 8> &channels)
{
    // No stamp is passed, so the default THeaderStamp takes Now() and the default format settings
    // at the moment of this call.
    WriteHeaderLines(file, TnrFileHeaderLines(channels));
}

void WriteBmdFileHeader(FileWriter &file)
{
    WriteHeaderLines(file, BmdFileHeaderLines());
}

void WriteBadFileHeader(FileWriter &file)
{
    WriteHeaderLines(file, BadFileHeaderLines());
}

void WriteMhnFileHeader(FileWriter &file, const std::array<TChannelName, 3> &channels)
{
    WriteHeaderLines(file, MhnFileHeaderLines(channels));
}

void WriteAccMagFileHeader(FileWriter &file, bool magnetic, const std::array<TChannelName, 4> &channels)
{
    WriteHeaderLines(file, AccMagFileHeaderLines(magnetic, channels));
}

void WriteHeartFileHeader(FileWriter &file, const THeartBurst &heart)
{
    WriteHeaderLines(file, HeartFileHeaderLines(heart));
}

void WriteOorFileHeader(FileWriter &file, const QString &dataFileName, TOorDetection detection,
                        TOorCorrection dvCorrection, TOorCorrection uvCorrection)
{
    WriteHeaderLines(file, OorFileHeaderLines(dataFileName, detection, dvCorrection, uvCorrection));
}

} // namespace pelagon
