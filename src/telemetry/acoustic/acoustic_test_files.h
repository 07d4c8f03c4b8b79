#pragma once

#include "platform/date_time.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <span>

namespace pelagon {

// The acoustic controllers' text files in the test tools' work folder.
inline constexpr char TestTxdFile[] = "test.TXD";
inline constexpr char TestRxdFile[] = "test.RXD";
inline constexpr char TestLogFile[] = "test.log";

// Header of test.TXD and test.RXD, written when the file is new.
QString PackageFileHeader();
// Header of test.log, which each receiver run starts afresh.
QString TestLogHeader();

// A test.TXD or test.RXD line: number, date and time, the six bytes in hex
// first byte first, then code, measurement number and the two values.
QString PackageFileLine(std::int32_t number, TDateTime time, std::span<const std::uint8_t, 6> package);
// The bytes in hex with blanks between, last byte first.
QString HexLastByteFirst(std::span<const std::uint8_t> bytes);

// Appends lines to a file, creating it with header when it is not there,
// whole or not at all. False with *errorText (when given) naming the file and
// the system's reason when it cannot be written.
bool AppendTextLines(const QString &path, const QStringList &lines, const QString &header,
                     QString *errorText = nullptr);
// A test file that could not be written: told once a run, in the window's
// memo and the event log, as the packages keep coming.
void TellTestFileFailure(const QString &errorText, bool &told, QStringList &memo);

} // namespace pelagon
