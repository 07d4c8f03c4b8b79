#pragma once

#include "platform/date_time.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace pelagon {

// What a start of a new measurement sequence leaves on disk: the settings
// image written (.RDD for the recorder's latest start, .MDD per sequence),
// the sequence reports (.RDT, .MDT), one line per attempt in the type's start
// log, and the error report that stands in for the .MDT when a start fails.
// Every file is written as a whole, so a failed write leaves the old one.

// The data path + recorder ID, or empty when the ID is not a plain file name.
QString RecorderFileBase();
// The new sequence's base (Sequences().SequenceFileBase); empty when none.
QString SequenceFileBase();
// Data path + seq + ID; empty when the ID is not a plain file name.
QString MakeSequenceFileBase(std::uint16_t sequenceNumber);

// Registers 1..GetRIDLength of NewSettingsImage as raw bytes. False when the
// image is shorter or the file could not be written.
bool WriteImageFile(const QString &fileName);

// The report of the sequence just started, describing NewSettingsImage (the
// settings written, whether or not they were read back).
QStringList SequenceReportLines(const QString &fileName, TDateTime now);
bool WriteSequenceReport(const QString &fileName);
bool WriteSequenceReport(const QString &fileName, TDateTime now);

// The result text of a failure code in the start log (0 "OK").
QString SnmsResultText(int failureCode);
// The log line without its leading TAB.
QString SnmsLogLine(const QString &recorderId, std::uint16_t sequenceNumber, TDateTime now, int failureCode);
// Name of the type's start log in the log folder: <ModelFileNames>.LOG.
QString SnmsLogFileName();
// One line (and a form-feed line) in the type's start log, three lines in the
// event log.
void AppendSnmsLog(int failureCode);
void AppendSnmsLog(int failureCode, TDateTime now);

// The error report of a failed start.
QStringList SnmsErrorReportLines(int failureCode, TDateTime now);
// Writes it as the recorder's .RDT (replacing the file whole) and appends
// the log line whatever became of the file. Nothing of the sequence that
// did not start is written: no .MDT.
void WriteSnmsErrorReport(int failureCode);
void WriteSnmsErrorReport(int failureCode, TDateTime now);

} // namespace pelagon
