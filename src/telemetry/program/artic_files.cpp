/*
 * Locates the transceiver's files and parses them. The folders come from the shared
 * TelemetryState, with defaults under the data path, and the work folder is created on each
 * request. Hex memory files become bytes, and APB decimal lines fill a buffer that grows in
 * 256-byte blocks. BuildArticProgram joins the P, X and Y memories behind a six-byte length header
 * and pads them to a whole block. Parse errors are thrown as EArticFileError naming the file, the
 * line and the folder setting.
 */
#include "telemetry/program/artic_files.h"

#include "core/services/main_window_services.h"

#include <QDir>
#include <QFile>
#include <QList>

namespace pelagon {

namespace {

constexpr char DefaultArticFolder[] = "Artic";
constexpr char DefaultImageFile[] = "ArticLoader.bin";
constexpr char DefaultWorkFolder[] = "Telemetry";
constexpr std::size_t BlockLength = 256;

QString InDataFolder(const QString &name)
{
    return QDir(MainWindow().GetDataPath()).filePath(name);
}

// Returns -1 for any other character so the caller can report the pair.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray ReadSettingFile(const QString &path, const char *setting)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EArticFileError(QStringLiteral("Cannot open %1 (setting %2): %3").arg(path, setting, file.errorString()));
    // The size is checked before reading, so an oversized file is refused rather than cut short.
    if (file.size() > MaxArticTextFileBytes)
        throw EArticFileError(QStringLiteral("%1 (setting %2) is larger than any transceiver program file").arg(path, setting));
    return file.read(MaxArticTextFileBytes);
}

QList<QByteArray> Lines(const QByteArray &text)
{
    // Splitting drops only the empty piece after a final newline; inner empty lines stay, and '\r'
    // is stripped for CRLF files.
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

} // namespace

TelemetryState &Telemetry()
{
    static TelemetryState state;
    return state;
}

void ResetTelemetryState()
{
    // Assigning a default state clears every folder setting back to its default.
    Telemetry() = TelemetryState{};
}

QString ArticFolder()
{
    const QString &folder = Telemetry().ArticFolder;
    return folder.isEmpty() ? InDataFolder(DefaultArticFolder) : folder;
}

QString ArticImagePath()
{
    const QString &file = Telemetry().ArticImageFile;
    // An empty image name means the default loader name in the Artic folder.
    if (file.isEmpty())
        return QDir(ArticFolder()).filePath(DefaultImageFile);
    return QDir(ArticFolder()).filePath(file);
}

QString TelemetryWorkFolder()
{
    const QString folder = Telemetry().WorkFolder.isEmpty() ? InDataFolder(DefaultWorkFolder) : Telemetry().WorkFolder;
    // mkpath runs on each call and its result is not checked, so the path is returned even if the
    // folder could not be made.
    QDir().mkpath(folder);
    return folder;
}

QString TelemetryWorkFile(const QString &name)
{
    return QDir(TelemetryWorkFolder()).filePath(name);
}

std::vector<std::uint8_t> ParseHexMemoryText(const QByteArray &text, const QString &fileName)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(1024);
    const QList<QByteArray> lines = Lines(text);
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray &line = lines[n];
        // A line needs at least ten characters: eight before the data and one byte pair.
        if (line.size() < 10)
            continue;
        // Byte pairs start at column 8, and an odd last character is ignored. Example:
        // "0000000012AB" gives 0x12, 0xAB.
        for (qsizetype at = 8; at + 1 < line.size(); at += 2) {
            const int high = HexDigit(line[at]);
            const int low = HexDigit(line[at + 1]);
            if (high < 0 || low < 0)
                throw EArticFileError(QStringLiteral("%1, line %2: \"%3\" is not a hexadecimal byte (setting %4)")
                                          .arg(fileName)
                                          .arg(n + 1)
                                          .arg(QString::fromLatin1(line.mid(at, 2)), ArticFolderSetting));
            // The check comes before the push, so at most MaxMemoryFileBytes bytes are kept.
            if (bytes.size() == MaxMemoryFileBytes)
                throw EArticFileError(QStringLiteral("%1, line %2: more than %3 bytes (setting %4)")
                                          .arg(fileName)
                                          .arg(n + 1)
                                          .arg(MaxMemoryFileBytes)
                                          .arg(ArticFolderSetting));
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
        }
    }
    return bytes;
}

std::vector<std::uint8_t> ReadHexMemoryFile(const QString &path)
{
    return ParseHexMemoryText(ReadSettingFile(path, ArticFolderSetting), path);
}

void ParseArticApbText(const QByteArray &text, const QString &fileName, std::vector<std::uint8_t> &buffer)
{
    const QList<QByteArray> lines = Lines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        bool ok = false;
        // Line i fills byte i, and an empty or non-numeric line throws. Only the low byte is kept:
        // 300 gives 44 and -1 gives 255.
        const qlonglong value = lines[i].trimmed().toLongLong(&ok);
        if (!ok)
            throw EArticFileError(QStringLiteral("%1, line %2: \"%3\" is not an integer (setting %4)")
                                      .arg(fileName)
                                      .arg(i + 1)
                                      .arg(QString::fromLatin1(lines[i].left(40)), ArticFolderSetting));
        const auto at = static_cast<std::size_t>(i);
        // The buffer grows in whole blocks and never shrinks: line index 256 makes it 512 bytes
        // long, and bytes already past the end stay.
        if (buffer.size() <= at)
            buffer.resize((at / BlockLength + 1) * BlockLength);
        buffer[at] = static_cast<std::uint8_t>(value & 0xFF);
    }
}

void BuildArticProgram(const std::vector<std::uint8_t> &p, const std::vector<std::uint8_t> &x,
                       const std::vector<std::uint8_t> &y, std::vector<std::uint8_t> &header,
                       std::vector<std::uint8_t> &image)
{
    header.clear();
    image.clear();
    for (const std::vector<std::uint8_t> *part : {&p, &x, &y}) {
        if (part->size() > MaxMemoryFileBytes)
            throw EArticFileError(QStringLiteral("A transceiver memory file holds more than %1 bytes (setting %2)")
                                      .arg(MaxMemoryFileBytes)
                                      .arg(ArticFolderSetting));
        // Each part adds its length low byte first, so P of 300 bytes gives 0x2C, 0x01 and the
        // header totals six bytes.
        header.push_back(static_cast<std::uint8_t>(part->size() & 0xFF));
        header.push_back(static_cast<std::uint8_t>(part->size() >> 8 & 0xFF));
        image.insert(image.end(), part->begin(), part->end());
    }
    // Rounds up to whole 256-byte blocks: 700 becomes 768, 512 stays 512 and 0 stays 0.
    const std::size_t padded = (image.size() + BlockLength - 1) / BlockLength * BlockLength;
    image.resize(padded, 0);
}

std::vector<std::uint8_t> ReadDecimalByteFile(const QString &path, std::size_t atMost)
{
    std::vector<std::uint8_t> values;
    QFile file(path);
    // A missing file gives an empty result instead of an error.
    if (!file.open(QIODevice::ReadOnly))
        return values;
    while (values.size() < atMost && !file.atEnd()) {
        // readLine(64) returns at most 63 bytes, so a longer line is read in pieces.
        const QByteArray line = file.readLine(64).trimmed();
        if (line.isEmpty())
            continue;
        bool ok = false;
        const uint value = line.toUInt(&ok);
        // The first non-numeric line ends reading and keeps the values so far; blank lines are
        // skipped.
        if (!ok)
            break;
        values.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
    return values;
}

} // namespace pelagon
