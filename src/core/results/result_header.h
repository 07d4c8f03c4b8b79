#pragma once

#include "platform/date_time.h"
#include "platform/format_settings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace pelagon {

class FileWriter;

// The "#n" header that opens every tab-separated result file: one line per
// tag, "#<tag>\t<caption>:\t<value>[\t<value>...]". The writers below build
// the lines of one file kind for the current recorder (Core().CurrentLogger)
// and the current unit and data-file format settings; the Write* forms append
// them to a result file, each line ending with CR LF.

// When the first line says the file was made, and in which format.
struct THeaderStamp {
    TDateTime Time = Now();
    TFormatSettings Format = DefaultFormatSettings();
};

// Long and short caption of a channel column, both with their unit.
struct TChannelName {
    QString Long;
    QString Short;

    bool operator==(const TChannelName &) const = default;
};

// Burst count and measurement interval of the heart-rate recorders.
struct THeartBurst {
    int Count = 0;
    int IntervalMs = 0;
};

// What the conversion applied to a .DAT, beyond what the core state holds
// (the switches for temperatures outside the calibration range are read
// from the core state): each correction line is written as the conversion
// that applied it says, for the channels its recorder measures, and for
// nothing else. Offsets are given as applied; the header writes them
// negated.
struct TDatHeaderOptions {
    bool Reconversion = false;

    bool TemperatureOffsetApplied = false;
    double TemperatureOffset = 0;
    bool PressureOffsetApplied = false;
    double PressureOffset = 0;
    bool ConductivityOffsetApplied = false;
    double ConductivityOffset = 0;

    // The temperature a pressure-only variant's pressure was compensated
    // at: its own reference (1), or its calibration's reference (0).
    bool TemperatureReferenceMeasured = false;
    double TemperatureReference = 0;
    // The fixed correction temperature of the pressure, when it was used.
    bool FixedTemperatureReferenceOn = false;
    double FixedTemperatureReference = 0;
    // Reference pressure of the conductivity-only variants (types 6 and 25).
    double PressureReference = 0;
    // The pressure's temperature correction was switched off.
    bool NoTemperatureCorrection = false;

    bool ConductivityLinearCorrection = false;
    long double ConductivityLinearSpanDays = 0;
    bool PressureLinearCorrection = false;
    int PressureLinearValue = 0;
    int PressureLinearSpanDays = 0;
    bool PressureLinearEstimation = false;
    bool TimeLinearCorrection = false;
    int TimeLinearSpanDays = 0;
    bool ConductivityLoadCorrection = false;
    double ConductivityLoadX = 0;
    double ConductivityLoadY = 0;

    THeartBurst Heart;
};

// .DAT of a conversion or reconversion.
QStringList DatFileHeaderLines(const TDatHeaderOptions &options, const THeaderStamp &stamp = {});
// .DAT of the pasteurisation and CO2 recorders.
QStringList PUDatFileHeaderLines(const THeaderStamp &stamp = {});
// .DAB, the raw values of the conversion.
QStringList DabFileHeaderLines(const THeartBurst &heart, const THeaderStamp &stamp = {});
// .TNR and .MNR; names from the conversion's channel table.
QStringList TnrFileHeaderLines(const std::array<TChannelName, 8> &channels, const THeaderStamp &stamp = {});
QStringList BmdFileHeaderLines(const THeaderStamp &stamp = {});
QStringList BadFileHeaderLines(const THeaderStamp &stamp = {});
QStringList MhnFileHeaderLines(const std::array<TChannelName, 3> &channels, const THeaderStamp &stamp = {});
// .ACC (magnetic false) and .MAG (magnetic true).
QStringList AccMagFileHeaderLines(bool magnetic, const std::array<TChannelName, 4> &channels,
                                  const THeaderStamp &stamp = {});
// .HAT and .HAS.
QStringList HeartFileHeaderLines(const THeartBurst &heart, const THeaderStamp &stamp = {});

// How the out-of-range report found and replaced values.
enum class TOorDetection { FullScale, RbdValues, RidValues, UserDefinition };
enum class TOorCorrection { None, LastValueBefore, Limits };
// .OOR: not a "#n" header but the report's own head.
QStringList OorFileHeaderLines(const QString &dataFileName, TOorDetection detection, TOorCorrection dvCorrection,
                               TOorCorrection uvCorrection, const THeaderStamp &stamp = {});

// Appends the lines with CR LF; throws EKelvaraError with the file's error
// text when the file has failed.
void WriteHeaderLines(FileWriter &file, const QStringList &lines);

void WriteDatFileHeader(FileWriter &file, const TDatHeaderOptions &options);
void WritePUDatFileHeader(FileWriter &file);
void WriteDabFileHeader(FileWriter &file, const THeartBurst &heart);
void WriteTnrFileHeader(FileWriter &file, const std::array<TChannelName, 8> &channels);
void WriteBmdFileHeader(FileWriter &file);
void WriteBadFileHeader(FileWriter &file);
void WriteMhnFileHeader(FileWriter &file, const std::array<TChannelName, 3> &channels);
void WriteAccMagFileHeader(FileWriter &file, bool magnetic, const std::array<TChannelName, 4> &channels);
void WriteHeartFileHeader(FileWriter &file, const THeartBurst &heart);
void WriteOorFileHeader(FileWriter &file, const QString &dataFileName, TOorDetection detection,
                        TOorCorrection dvCorrection, TOorCorrection uvCorrection);

// Tag of the header line of channel k (1..9): 9, 10, 14, 18, 22, 23, 24, 25, 32.
int ChannelTag(int k);
// Channel 1..9 of a tag, 0 when the tag is no channel line.
int ChannelOfTag(int tag);

// ---- Reading ----

// One header line as read: the tag ("0".."34", "B", "D" or "#" for the
// "##" chart lines), the caption without its closing colon, and the values.
struct THeaderLine {
    QString Tag;
    QString Caption;
    bool CaptionColon = true; // the heart lines #33 and #34 may have none
    QStringList Values;

    // The line as the writers write it.
    QString Text() const;
    bool operator==(const THeaderLine &) const = default;
};

// A header line's text: UTF-8 where it reads as such, else Latin-1, the
// result files' own encoding.
QString DecodeHeaderLine(QByteArrayView bytes);

// Parts one header line at its tabs without judging it: the tag is the first
// field without its "#" (empty when it has none), the caption the second
// without its closing colon ("##" lines keep theirs, and CaptionColon is
// false for them), the values the fields after it. A line without a tab has
// only its tag.
THeaderLine SplitHeaderLine(const QString &text);

struct TChannelHeader {
    TChannelName Name;
    int Decimals = 0;
    int Axis = 1; // 1 left, 2 right

    bool operator==(const TChannelHeader &) const = default;
};

struct TResultFileHeader {
    QList<THeaderLine> Lines; // every header line in file order, "##" lines included
    std::array<std::optional<TChannelHeader>, 9> Channels;

    // The first line of the tag, or nullptr.
    const THeaderLine *Find(const QString &tag) const;
    // Lines with the "##" tag, as they stand in the file.
    QStringList ChartLines() const;
};

struct TResultHeaderReadResult {
    bool Ok = false;
    QString Error;                 // names the file and the line
    TResultFileHeader Header;
    // The first line after the header (1-based) and its byte offset; 0 and -1
    // when the file ends with the header.
    int DataLine = 0;
    qsizetype DataOffset = -1;
};

// Reads the header at the start of a result file. Lines end with LF or CR LF;
// bytes that are not UTF-8 are read as Latin-1, the result files' own
// encoding. The header ends at the first line that does not start with "#"
// (or at an empty line, or at the end). A file without header reads as an
// empty header. A line with an unknown tag or a malformed value of a line
// whose format is fixed (separators, counts, channel lines, line colours)
// fails the read with a message naming the file and the line.
TResultHeaderReadResult ReadResultFileHeader(const QByteArray &bytes, const QString &fileName = {});

} // namespace pelagon
