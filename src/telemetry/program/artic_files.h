#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace pelagon {

// A transceiver program file that is missing or malformed; the text names
// the file, the line where there is one, and the setting that names the file.
class EArticFileError final : public std::runtime_error {
public:
    explicit EArticFileError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString &Text() const { return text_; }

private:
    QString text_;
};

// Where the chip maker's files are and where the telemetry tools write.
// Empty values mean the defaults in the data folder.
struct TelemetryState {
    QString ArticFolder;    // the memory files and ARTIC.APB; default <data folder>/Artic
    QString ArticImageFile; // the built loader image; default ArticLoader.bin in the Artic folder
    QString WorkFolder;     // scratch and test files; default <data folder>/Telemetry
};

TelemetryState &Telemetry();
void ResetTelemetryState();

// The setting names the messages quote.
inline constexpr char ArticFolderSetting[] = "ArticFolder";
inline constexpr char ArticImageSetting[] = "ArticImageFile";

QString ArticFolder();
QString ArticImagePath();
// The work folder, created when missing.
QString TelemetryWorkFolder();
QString TelemetryWorkFile(const QString &name);

// Names of the chip maker's files inside the Artic folder.
inline constexpr char ProgramMemoryFile[] = "p1.c.x.PMEM";
inline constexpr char XMemoryFile[] = "p1.c.x.XMEM";
inline constexpr char YMemoryFile[] = "p1.c.x.YMEM";
inline constexpr char ArticApbFile[] = "ARTIC.APB";

// Each part of the program is counted in 16 bits in its header.
inline constexpr std::size_t MaxMemoryFileBytes = 65535;
// No program file of the chip comes near this; a larger one is refused
// before it is read.
inline constexpr qint64 MaxArticTextFileBytes = 16 * 1024 * 1024;

// The bytes of a memory file's text: per line, 8 characters skipped, then
// hexadecimal pairs (an odd last character ignored); a line under 10
// characters adds nothing. Throws EArticFileError naming fileName and the
// line for a pair that is not hexadecimal or more than MaxMemoryFileBytes.
std::vector<std::uint8_t> ParseHexMemoryText(const QByteArray &text, const QString &fileName);
// Reads and parses the memory file at path.
std::vector<std::uint8_t> ReadHexMemoryFile(const QString &path);

// ARTIC.APB's text: one decimal integer per line, its low 8 bits stored;
// the buffer grows in whole blocks of 256. Throws EArticFileError naming the
// file and line of a line that is not an integer.
void ParseArticApbText(const QByteArray &text, const QString &fileName, std::vector<std::uint8_t> &buffer);

// The header and padded image from the three parts; throws EArticFileError
// when a part is too long for its header.
void BuildArticProgram(const std::vector<std::uint8_t> &p, const std::vector<std::uint8_t> &x,
                       const std::vector<std::uint8_t> &y, std::vector<std::uint8_t> &header,
                       std::vector<std::uint8_t> &image);

// The decimal lines of a download file (a.tmp); nothing when unreadable.
std::vector<std::uint8_t> ReadDecimalByteFile(const QString &path, std::size_t atMost);

} // namespace pelagon
