#pragma once

#include "core/results/sound_files.h"
#include "platform/date_time.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>

namespace pelagon {

class FileWriter;
class TConversionFiles;
class TDownloadReader;

// What the sound files of one measurement are named after and state in
// their headers.
struct TSoundMeasurement {
    QString ResultFileName;        // the pass's result file; its folder and name
    std::int32_t SequenceNumber = 0;
    QString RecorderId;
    QString SequencePrefix;        // of the result file names
    std::int32_t MeasNr = 0;
    QString DateText;
    QString TimeText;
    std::uint8_t DspVersion = 0;
    TDateTime ConversionTime;
};

// The measurement as the current recorder, its measurement image and the
// conversion's clock give it, named after resultFileName.
TSoundMeasurement CurrentSoundMeasurement(const QString &resultFileName, const QString &sequencePrefix,
                                          std::int32_t measNr);

// The sound samples a measurement recorded and the files that keep them.
inline constexpr int EchoSounderSampleBytes = 400;
inline constexpr std::uint32_t EchoSounderSampleRate = 432152;
inline constexpr int SoundSegmentSamples = 320;

// The folder of the sound files: the result file's folder, the sequence
// number, then SSD.
QString SoundFolder(const TSoundMeasurement &m);
QString SoundFilePath(const TSoundMeasurement &m);               // .SSD
QString SegmentFilePath(const TSoundMeasurement &m, int segment); // .SFS, segment 1..4

// Line 2 of a segment file: blank or minus, one digit, a point, 14 digits,
// "E", the exponent's sign and four digits.
std::string SegmentDurationText(long double value);

// The four 10-bit samples of a group of five bytes (b0..b3, then the high bits).
std::array<std::uint16_t, 4> DecodeSoundGroup(const std::array<std::uint8_t, 5> &bytes);

// Distance to the echo in metres for the 1-based index of the loudest sample.
std::int64_t EchoDistance(int loudestIndex);

// One measurement's sound: reads its segments through reader, writes the
// .SSD, .SFS and .SSC files into the conversion's set (they go into place
// with the result files, all or none) and echoes the bytes into dac (when
// given). The result is the text for the measurement's row. Throws
// EKelvaraError when the folder or a file cannot be created. At the end of
// the download the reader's EndOfData is set and what was read so far is
// kept.
QString ConvertEchoSounderRecord(const TSoundMeasurement &m, TDownloadReader &reader, FileWriter *dac,
                                 TConversionFiles &set);
QString ConvertSoundRecord(const TSoundMeasurement &m, TDownloadReader &reader, FileWriter *dac,
                           std::uint8_t firmware, TConversionFiles &set);

} // namespace pelagon
