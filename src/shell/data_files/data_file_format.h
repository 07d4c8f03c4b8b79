#pragma once

#include "core/model/logger_type.h"
#include "core/util/text_format.h"
#include "platform/format_settings.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <string>

namespace pelagon {

class TData;
class TDataLineReader;

// How one channel of a data file is captioned and drawn.
struct TChannelCaption {
    QString LongCaption;
    QString ShortCaption;
    std::uint8_t Decimals = 0;
    bool SecondAxis = false;
    std::uint8_t LineColor = 0;

    bool operator==(const TChannelCaption &) const = default;
};

// The format of the data file being read, and what its header said besides.
// Kept program-wide between reads: the online windows write with it and the
// spike filter checks a file against it.
struct TDataFileReading {
    QChar FieldSeparator = u'\t';
    QChar DecimalSeparator = u'.';
    QString DateFormat = QStringLiteral("dd.mm.yy");
    QChar DateSeparator = u'.';
    QChar TimeSeparator = u':';
    bool JoinedDateTime = true;
    int ChannelCount = 0;
    // Dates, times and numbers of data rows are read with these.
    TFormatSettings FormatSettings = DefaultFormatSettings();

    std::array<TChannelCaption, 9> ChannelCaptions{};
    QString HeaderCorrectionsText;
    QString HeaderRocText;
    std::uint8_t TrendTypeNumber = 1;
    // The rows the "#D" line counts; 0 without one.
    int DeclaredRows = 0;
};

void SetDefaultChannelCaptions(std::array<TChannelCaption, 9> &captions);

// The decimals a header or chart line names in one character: a digit (more
// than 5 count as 5), or 2 for anything else.
std::uint8_t DecimalsOfCharacter(QChar c);

// The format from the user's preferences alone, for files without a header;
// channelCount is the current type's.
void ApplyDataFileFormat(TDataFileReading &state, const TDataFilePrefs &prefs, int channelCount);

// Adjusts the format to one data line; false when anything had to change.
bool DetectDataFileFormat(TDataFileReading &state, QStringView line);

// Reads the "#" lines at the reader's position into the state, the table's
// header lines and the recorder type (left alone unless the "#1" line names
// one). Leaves the first data line (empty at the end of the file) in
// firstDataLine. Throws EKelvaraError when the file cannot be read.
void ReadDataFileHeader(TDataLineReader &reader, std::string &firstDataLine, TData &table, TLoggerType &type,
                        TDataFileReading &state, const TDataFilePrefs &prefs, int channelCount);

// File kinds by extension: ".DAT" gives 1 (any unknown extension too);
// an unknown kind is named "DAT".
int DataFileKind(const QString &extensionWithPoint);
QString DataFileKindName(int kind);

} // namespace pelagon
