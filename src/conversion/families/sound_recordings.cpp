/*
 * Turns one measurement's sound recording in the download into files, for two kinds of record: a
 * single echo-sounder segment, and up to four sound segments. TSoundFiles holds the state that one
 * conversion call shares: the reader, the optional .DAC echo, the open .SSD and .SFS writers and
 * the .SSC record that is filled in on the way. Calls run in a fixed order: ReadHeader for a
 * status byte, OpenSoundFile, then for each segment OpenSegmentFile, ReadSampleBytes with
 * WriteSample and CloseSegmentFile, and Finish last. Each file is handed to the conversion's file
 * set rather than written in place. The free functions build the file paths and names, decode the
 * packed samples and format the duration line.
 */
#include "conversion/families/sound_recordings.h"

#include "conversion/readers/download_readers.h"
#include "conversion/result_files/conversion_files.h"
#include "conversion/state/conversion_state.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "platform/file_writer.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <span>

namespace pelagon {

namespace {

// The status byte at the head of a sound record: with 0 the result stays "-1" and no files are
// made, with 52 the result is "0" and no files are made, and 201 is the echo-sounder status whose
// record yields a distance.
constexpr std::uint8_t NoRecording = 0;
constexpr std::uint8_t NoRecordingStopped = 52;
constexpr std::uint8_t EchoFound = 201;

// The .SSD line that heads one segment, and the status byte that counts the segment as good (+1 to
// the result) rather than bad (-10).
struct TSegmentKind {
    const char *Tag;
    const char *Label;
    std::uint8_t Expected;
};
// Indexed by segment number minus one: segment 1 uses the first entry, segment 4 the last.
constexpr std::array<TSegmentKind, 4> SoundSegments{{
    {"#P0", "Internal sound recording LC:", 101},
    {"#S0", "Fish sound recording LC:", 102},
    {"#T0", "Vessel recording LC:", 103},
    {"#Q0", "Sonar sound LC:", 104},
}};

// Only the file-name part of ResultFileName(m.ResultFileName, ext), without its folder, so it can
// be prefixed with the measurement number.
QString NameWithExtension(const TSoundMeasurement &m, const QString &ext)
{
    return QFileInfo(ResultFileName(m.ResultFileName, ext)).fileName();
}

// Shorter text is kept whole; longer text is cut to capacity bytes, for the fixed-size fields of
// the .SSC record.
QByteArray Latin1Capped(const QString &text, int capacity)
{
    return text.toLatin1().left(capacity);
}

// The files of one measurement while its segments are read. Each finished
// file joins the conversion's set: it replaces the older file of its name
// only when the whole conversion lands.
class TSoundFiles {
public:
    TSoundFiles(const TSoundMeasurement &m, TDownloadReader &reader, FileWriter *dac, TConversionFiles &set)
        : m_(m), reader_(reader), dac_(dac), set_(set)
    {
        // Fields that OpenSoundFile and OpenSegmentFile never set keep the values ResetSscRecord
        // gives them.
        ResetSscRecord(ssc_);
    }

    // One status byte; false at the end of the download. The .DAC gets the
    // record's pending echo, then a line that places the segment in the
    // download: measurement number, line in the bank and status.
    bool ReadHeader(std::uint8_t &status)
    {
        // The bank end is checked only after the .DAC lines are written (below), so the status
        // line comes before any bank-end output.
        if (!ReadByte(status, false))
            return false;
        if (dac_) {
            // The record's echo, which ReadByte kept apart from the sound bytes, goes first so the
            // .DAC keeps download order.
            dac_->append(reader_.RawEchoLine);
            dac_->endLine();
            std::string line("\t");
            AppendRight(line, std::to_string(m_.MeasNr), 7);
            line.push_back(' ');
            // The count before this status line was added.
            AppendRight(line, std::to_string(reader_.BankLineCount - 1), 7);
            line.push_back(' ');
            AppendRight(line, std::to_string(status), 3);
            dac_->append(line);
            dac_->endLine();
        }
        // Cleared even without a .DAC, so the same echo is never written a second time.
        reader_.RawEchoLine.clear();
        reader_.CheckBankEnd(TBankCheck::Sonic);
        return true;
    }

    // Throws EKelvaraError if the folder or the .SSD cannot be created. The .SSD gets header lines
    // #M0 to #M6 and then the first segment's line. The .SSC record takes its header fields from
    // the measurement: a recorder id of 25 characters is cut to 20, Header[0] holds 20 and
    // Header[1..20] hold the characters.
    void OpenSoundFile(const char *dspLabel, const TSegmentKind &first, std::uint8_t status)
    {
        const QString folder = SoundFolder(m_);
        if (!QDir().mkpath(folder))
            throw EKelvaraError(QStringLiteral("Cannot create ") + folder);
        // The .SSD path is kept because Finish names the .SSC after it.
        ssdPath_ = FreePath(SoundFilePath(m_));
        ssd_ = Create(ssdPath_);
        const auto line = [&](const char *tag, const char *label, const QString &value) {
            ssd_->appendLine(QString::fromLatin1(tag) + u'\t' + QString::fromLatin1(label) + u'\t' + value);
        };
        line("#M0", "Filename:", ssdPath_);
        line("#M1", "Time of Conversion:", FormatDateTime(u"ddddd tt", m_.ConversionTime));
        line("#M2", "Recorder number:", m_.RecorderId);
        line("#M3", "Measurement sequence:", m_.SequencePrefix);
        line("#M4", "Measurement Number:", QString::number(m_.MeasNr));
        line("#M5", "Measurement Time:", m_.DateText + u' ' + m_.TimeText);
        line("#M6", dspLabel, QString::number(m_.DspVersion));
        SegmentLine(first, status);

        ssc_.Valid = 1;
        const QByteArray id = Latin1Capped(m_.RecorderId, 20);
        ssc_.Header[0] = static_cast<std::uint8_t>(id.size());
        for (qsizetype i = 0; i < id.size(); ++i)
            ssc_.Header[static_cast<std::size_t>(1 + i)] = static_cast<std::uint8_t>(id[i]);
        ssc_.Word = static_cast<std::uint16_t>(m_.SequenceNumber);
        ssc_.Long = static_cast<std::uint32_t>(m_.MeasNr);
        ssc_.Name = Latin1Capped(m_.DateText + u' ' + m_.TimeText, 20);
        ssc_.Byte = m_.DspVersion;
    }

    // Writes no samples; later segments call it directly once their own status byte has been read.
    void SegmentLine(const TSegmentKind &kind, std::uint8_t status)
    {
        ssd_->appendLine(QString::fromLatin1(kind.Tag) + u'\t' + QString::fromLatin1(kind.Label) + u'\t'
                         + QString::number(status));
    }

    // The .SFS begins with the count, then the duration count/rate, then an empty line. Example:
    // the echo sounder's 400 bytes at 432152 give about 9.256e-4, and a sound segment of 320
    // samples with rate 1 gives " 3.20000000000000E+0002". The segment number (1..4) selects slot
    // segment-1 of the .SSC's file arrays.
    void OpenSegmentFile(int segment, std::uint16_t count, std::uint32_t rate)
    {
        const QString path = FreePath(SegmentFilePath(m_, segment));
        sfs_ = Create(path);
        sfs_->appendLine(QByteArray::number(count));
        sfs_->appendLine(SegmentDurationText(static_cast<long double>(count) / rate));
        sfs_->endLine();
        const auto k = static_cast<std::size_t>(segment - 1);
        ssc_.FilePresent[k] = 1;
        ssc_.FileNames[k] = Latin1Capped(QFileInfo(path).fileName(), 50);
        ssc_.Counters16[k] = count;
        ssc_.Counters32[k] = rate;
    }

    // The sample goes to both the .SSD and the current .SFS, so OpenSoundFile and OpenSegmentFile
    // must have run first.
    void WriteSample(std::uint16_t value)
    {
        const QByteArray text = QByteArray::number(value);
        ssd_->appendLine(text);
        sfs_->appendLine(text);
    }

    // Up to count bytes into bytes, echoed in lines of perLine; how many were
    // read (fewer only at the end of the download).
    int ReadSampleBytes(std::span<std::uint8_t> bytes, int perLine)
    {
        // Each byte is echoed as a blank and a three-character right-aligned number: 7 becomes "
        // 7" and 123 becomes " 123". A .DAC line is flushed after every perLine bytes, and the
        // rest after the loop.
        int n = 0;
        for (; n < static_cast<int>(bytes.size()); ++n) {
            if (!ReadByte(bytes[static_cast<std::size_t>(n)]))
                break;
            const unsigned byte = bytes[static_cast<std::size_t>(n)];
            echo_.push_back(' ');
            echo_.push_back(byte >= 100 ? static_cast<char>('0' + byte / 100) : ' ');
            echo_.push_back(byte >= 10 ? static_cast<char>('0' + byte / 10 % 10) : ' ');
            echo_.push_back(static_cast<char>('0' + byte % 10));
            if ((n + 1) % perLine == 0)
                FlushEcho();
        }
        FlushEcho();
        return n;
    }

    // Hands the segment's .SFS to the conversion's set.
    void CloseSegmentFile() { Keep(sfs_); }

    // The .SSC is named after the .SSD's path with the SSC extension and holds the encoded record
    // that OpenSoundFile and OpenSegmentFile filled in.
    void Finish()
    {
        Keep(sfs_);
        Keep(ssd_);
        std::unique_ptr<FileWriter> ssc = Create(ResultFileName(ssdPath_, QStringLiteral("SSC")));
        ssc->append(EncodeSscRecord(ssc_));
        Keep(ssc);
    }

private:
    // Pads on the left up to width; text that is already wider is appended whole. Example: "42" at
    // width 7 becomes "     42".
    static void AppendRight(std::string &out, const std::string &text, std::size_t width)
    {
        if (text.size() < width)
            out.append(width - text.size(), ' ');
        out += text;
    }

    // ReadDadBytes adds the byte to the reader's echo line, so the line is cut back to its old
    // length; these bytes are echoed through echo_ in their own layout. A failed read sets
    // EndOfData so the callers and the rest of the conversion stop.
    bool ReadByte(std::uint8_t &byte, bool checkBankEnd = true)
    {
        // The reader's own echo line belongs to the record around the sound.
        const std::size_t kept = reader_.RawEchoLine.size();
        const bool read = reader_.ReadDadBytes(std::span<std::uint8_t>(&byte, 1), true) == 1;
        reader_.RawEchoLine.resize(kept);
        if (!read) {
            reader_.EndOfData = true;
            return false;
        }
        if (checkBankEnd)
            reader_.CheckBankEnd(TBankCheck::Sonic);
        return true;
    }

    // echo_ is cleared even when there is no .DAC, so it never grows across lines.
    void FlushEcho()
    {
        if (echo_.empty())
            return;
        if (dac_) {
            dac_->append(echo_);
            dac_->endLine();
        }
        echo_.clear();
    }

    // An older file of the name is replaced when the conversion lands; one
    // that cannot be (a folder) keeps its name, and the new one gets an "x"
    // in front.
    static QString FreePath(const QString &path)
    {
        // Only a path that names a folder is changed; any other path is returned as it is.
        const QFileInfo info(path);
        if (!info.isDir())
            return path;
        ShowLoggedFailure(path + QStringLiteral(" is beeing used (by another program)\nAdding X to filename"),
                          QStringLiteral("File handle error"), MB_OK | MB_ICONERROR);
        return info.dir().filePath(QStringLiteral("x") + info.fileName());
    }

    // Throws EKelvaraError with the writer's reason when the file cannot be opened, so no caller
    // gets a writer that is not open.
    static std::unique_ptr<FileWriter> Create(const QString &path)
    {
        auto writer = std::make_unique<FileWriter>();
        if (!writer->open(path))
            throw EKelvaraError(QStringLiteral("Cannot create ") + path + QStringLiteral(": ") + writer->errorReason());
        return writer;
    }

    // A finished file into the conversion's set; a write that failed on the
    // way says so when the set is moved into place.
    void Keep(std::unique_ptr<FileWriter> &writer) { set_.AdoptWholeFile(std::move(writer)); }

    // m_, reader_ and set_ are references and must outlive the object; dac_ may be null, and every
    // .DAC write checks it.
    const TSoundMeasurement &m_;
    TDownloadReader &reader_;
    FileWriter *dac_;
    TConversionFiles &set_;
    // Collects the .SSC fields across OpenSoundFile and OpenSegmentFile until Finish encodes it.
    TSscRecord ssc_;
    QString ssdPath_;
    std::unique_ptr<FileWriter> ssd_;
    std::unique_ptr<FileWriter> sfs_;
    // Echo text of sample bytes not yet written as a .DAC line.
    std::string echo_;
};

} // namespace

// Gathers the measurement from the current recorder, the conversion's clock and the measurement
// image. The DSP version is the byte at DspRegister of MidImage, or 0 when the image is too short
// to hold it. The conversion time is taken at this call.
TSoundMeasurement CurrentSoundMeasurement(const QString &resultFileName, const QString &sequencePrefix,
                                          std::int32_t measNr)
{
    const CoreState &core = Core();
    const TMeasurementClock &clock = Conversion().Clock;
    TSoundMeasurement m;
    m.ResultFileName = resultFileName;
    m.SequenceNumber = core.CurrentLogger.SeqNumber;
    m.RecorderId = core.CurrentLogger.RecorderID;
    m.SequencePrefix = sequencePrefix;
    m.MeasNr = measNr;
    m.DateText = clock.DateText;
    m.TimeText = clock.TimeText;
    constexpr std::size_t DspRegister = 325;
    m.DspVersion = core.MidImage.size() > DspRegister ? core.MidImage[DspRegister] : 0;
    m.ConversionTime = Now();
    return m;
}

QString SoundFolder(const TSoundMeasurement &m)
{
    // Example: result file /data/run.DAT with sequence number 12 gives /data/12/SSD.
    return QDir(QFileInfo(m.ResultFileName).path())
        .filePath(QString::number(m.SequenceNumber) + QStringLiteral("/SSD"));
}

QString SoundFilePath(const TSoundMeasurement &m)
{
    // The measurement number, an underscore, then the result file's name with the SSD extension.
    return QDir(SoundFolder(m)).filePath(QString::number(m.MeasNr) + u'_' + NameWithExtension(m, QStringLiteral("SSD")));
}

QString SegmentFilePath(const TSoundMeasurement &m, int segment)
{
    // Like the .SSD name, with the segment number and an underscore after the measurement number,
    // and the SFS extension.
    return QDir(SoundFolder(m)).filePath(QString::number(m.MeasNr) + u'_' + QString::number(segment) + u'_'
                                         + NameWithExtension(m, QStringLiteral("SFS")));
}

std::string SegmentDurationText(long double value)
{
    char digits[64];
    // %.14Le gives one digit, a point, 14 digits and an exponent of at least two digits. Example:
    // 320 gives "3.20000000000000e+02", which is returned as " 3.20000000000000E+0002".
    std::snprintf(digits, sizeof digits, "%.14Le", value);
    // digits: [-]d.ddddddddddddddde[+-]xx..
    std::string text(digits);
    const std::size_t e = text.find('e');
    if (e == std::string::npos)
        return text; // not a finite number
    std::string mantissa = text.substr(0, e);
    const char sign = text[e + 1];
    std::string exponent = text.substr(e + 2);
    // Left-pads the exponent digits to four, so "02" becomes "0002".
    while (exponent.size() < 4)
        exponent.insert(exponent.begin(), '0');
    // A blank takes the place of the sign for values that are not negative, so positive and
    // negative lines have the same width.
    if (mantissa[0] != '-')
        mantissa.insert(mantissa.begin(), ' ');
    return mantissa + 'E' + sign + exponent;
}

std::array<std::uint16_t, 4> DecodeSoundGroup(const std::array<std::uint8_t, 5> &bytes)
{
    // Byte 4 carries two high bits for each sample: bits 7-6 for sample 0, 5-4 for sample 1, 3-2
    // for sample 2 and 1-0 for sample 3. The mask 0x3FF keeps only bits 8-9 of the shifted value.
    // Example: h = 0xE4 and b0 = 16 give sample 0 = 3*256+16 = 784; the high bits of samples 1, 2
    // and 3 are then 2, 1 and 0. Every sample lies in 0..1023.
    const unsigned h = bytes[4];
    return {static_cast<std::uint16_t>((h / 64) * 256 + bytes[0]),
            static_cast<std::uint16_t>((((h >> 4) * 256) & 0x3FF) + bytes[1]),
            static_cast<std::uint16_t>((((h >> 2) * 256) & 0x3FF) + bytes[2]),
            static_cast<std::uint16_t>(((h * 256) & 0x3FF) + bytes[3])};
}

std::int64_t EchoDistance(int loudestIndex)
{
    // Example: index 100 gives 100*2.314e-6*340*1000 = 78.676, rounded to 79; index 1 gives 1.
    return std::llround(static_cast<long double>(loudestIndex) * 2.314e-6L * 340 * 1000);
}

QString ConvertEchoSounderRecord(const TSoundMeasurement &m, TDownloadReader &reader, FileWriter *dac,
                                 TConversionFiles &set)
{
    // Stays "-1" when the download ends before the status byte or the status is 0; 52 gives "0"
    // with no files.
    QString result = QStringLiteral("-1");
    TSoundFiles files(m, reader, dac, set);
    std::uint8_t status = 0;
    if (!files.ReadHeader(status))
        return result;
    if (status == NoRecording)
        return result;
    if (status == NoRecordingStopped)
        return QStringLiteral("0");
    // Any other status still writes the files, but the result is "-10" and no distance is
    // computed.
    if (status != EchoFound)
        result = QStringLiteral("-10");

    files.OpenSoundFile("DSP Kovra Version Nr.:", {"#P0", "Kovra sound recording LC:", EchoFound}, status);
    // The count stated is the byte count; the values are two bytes each.
    files.OpenSegmentFile(1, EchoSounderSampleBytes, EchoSounderSampleRate);
    std::array<std::uint8_t, EchoSounderSampleBytes> bytes{};
    // Fewer than 400 bytes come back only at the end of the download; the files are still finished
    // with what was read.
    const int read = files.ReadSampleBytes(bytes, 20);
    int loudest = 1;
    std::uint16_t largest = 0;
    // Pairs low byte first; an odd last byte is left out.
    for (int i = 0; i + 1 < read; i += 2) {
        const auto value = static_cast<std::uint16_t>(bytes[static_cast<std::size_t>(i + 1)] * 256
                                                      + bytes[static_cast<std::size_t>(i)]);
        files.WriteSample(value);
        // Strictly greater, so the first of equal maxima wins. When every value is 0, loudest
        // stays 1, which gives distance 1.
        if (value > largest) {
            largest = value;
            loudest = i / 2 + 1;
        }
    }
    if (status == EchoFound)
        result = QString::number(EchoDistance(loudest));
    files.Finish();
    return result;
}

QString ConvertSoundRecord(const TSoundMeasurement &m, TDownloadReader &reader, FileWriter *dac,
                           std::uint8_t firmware, TConversionFiles &set)
{
    // The result is rewritten after each segment, so an end of download partway through leaves the
    // sum of the segments that were started.
    QString result = QStringLiteral("-1");
    TSoundFiles files(m, reader, dac, set);
    std::uint8_t status = 0;
    if (!files.ReadHeader(status) || status == NoRecording)
        return result;
    if (status == NoRecordingStopped)
        return QStringLiteral("0");

    int value = 0;
    const auto readSegment = [&](int segment) {
        const TSegmentKind &kind = SoundSegments[static_cast<std::size_t>(segment - 1)];
        // Segment 1 starts the sum and each later segment adds to it: +1 when its status matches
        // its kind's expected byte, -10 when it does not. Example: statuses 101, 102, 50, 104 give
        // 1+1-10+1 = -7.
        value = segment == 1 ? (status == kind.Expected ? 1 : -10) : value + (status == kind.Expected ? 1 : -10);
        result = QString::number(value);
        // The rate written for a segment is its segment number, so the duration line shows
        // 320/segment.
        files.OpenSegmentFile(segment, SoundSegmentSamples, static_cast<std::uint32_t>(segment));
        // 320 samples packed four to five bytes make 400 bytes.
        std::array<std::uint8_t, SoundSegmentSamples / 4 * 5> bytes{};
        const int read = files.ReadSampleBytes(bytes, 50);
        // Only whole five-byte groups are decoded; a group cut short by the end of the download is
        // dropped.
        for (int g = 0; g + 5 <= read; g += 5) {
            std::array<std::uint8_t, 5> group{};
            std::copy_n(bytes.begin() + g, 5, group.begin());
            for (const std::uint16_t sample : DecodeSoundGroup(group))
                files.WriteSample(sample);
        }
        files.CloseSegmentFile();
    };

    files.OpenSoundFile("DSP Sonic Version Nr.:", SoundSegments[0], status);
    readSegment(1);
    // Firmware 6 and 7 record only segment 1, and no further segment is read once the download has
    // ended.
    if (!reader.EndOfData && firmware != 6 && firmware != 7) {
        for (int segment = 2; segment <= 4; ++segment) {
            // Each later segment has its own status byte. If the download ends at that byte, the
            // loop stops before the segment's line is written.
            if (!files.ReadHeader(status))
                break;
            files.SegmentLine(SoundSegments[static_cast<std::size_t>(segment - 1)], status);
            readSegment(segment);
            if (reader.EndOfData)
                break;
        }
    }
    files.Finish();
    return result;
}

} // namespace pelagon
