#pragma once

#include "platform/date_time.h"
#include "platform/register_image.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace pelagon {

// Routines on the register images of the core state and the link's receive
// buffer, for the current recorder. "The image length" is the information-
// image length of the type's model-table row. A routine whose image or buffer
// is too short throws EImageTooShort before it changes anything.

// Takes the image just read from the recorder (receive buffer bytes 1..image
// length) into ReadBackImage.
void CopyLinkBufferToRecorderImage();
// Puts NewSettingsImage into the receive buffer, ready to be written.
void CopyNewImageToLinkBuffer();
// Starts the new settings from RidImage, from ReadBackImage or from RbdImage.
void CopyRidImageToNewImage();
void CopyRecorderImageToNewImage();
void CopyRbdImageToNewImage();
// The block of NewSettingsImage the recorder rewrites, into the receive
// buffer from byte 1: from register 16 (15 on type 32) for the type's write
// length; the heart-rate types with the longer image send registers 16..132
// and then 201..image length.
void CopyUpdateBlockToLinkBuffer();

// Writes the update block of NewSettingsImage with the type's settings-write
// command and write length, in the write form the recorder on the link
// understands: echoed for the first sarvo series, confirmed once per byte for
// the clock-trim types from firmware 1 (the heart-rate recorders before
// firmware 7 take a shorter block), else confirmed twice.
bool WriteSettingsBlock();

// True when NewSettingsImage and ReadBackImage agree on the registers the
// recorder keeps as written (never register 9, its firmware version); the
// first differing register goes to CompareMismatchRegister, 0 when none.
bool CompareNewWithRecorderImage();

// The PC clock as six BCD bytes in receive buffer bytes 1..6: day, month,
// year, second, minute, hour; older firmware codes the hour on the recorder's
// 12-hour clock.
void PutPcClockIntoLinkBuffer();
void PutPcClockIntoLinkBuffer(TDateTime now);

// Stamps the PC clock into NewSettingsImage registers 18..23 (day, month,
// year - 2000, second, minute, hour).
void SetStartDateTimeToNow();
void SetStartDateTimeToNow(TDateTime now);

// Zeroes the run-status registers of NewSettingsImage.
void ClearRunStatusRegisters();

// The reply to the identification command in the receive buffer (type code,
// firmware, serial low, serial high) names the expected recorder: its type
// and, while on line, the current recorder ID, else the serial number of
// NewSettingsImage.
bool TestRecorderId();

// The backup image in NewSettingsImage and the recorder's ID reply in the
// receive buffer belong to the same generation of type-0 recorders (serial
// numbers below 550 or not). When they do not, text says which way round and
// oldCommandForms becomes the command forms of the backup's generation (the
// backup's ID sets them for its write); otherwise text is a line of dashes
// and oldCommandForms is left as it was. No flag of the program changes: the
// user may still cancel the restore.
bool CompareBackupIdGeneration(QString &text, bool &oldCommandForms);

// The clock control bytes the recorder clock test writes (command 0x18) and
// expects back (command 0x19), for the current recorder: A, then B.
std::array<std::uint8_t, 2> ClockTestControlBytes();

// Writes the two clock control bytes and reads them back, with a pause of
// 500 ms before each exchange, reporting each step through the two
// callbacks. 2 passed, 1 the link failed, 0 the bytes came back different.
using TLineCallback = std::function<void(const QString &)>;
int TestRecorderClock(const TLineCallback &addLine, const TLineCallback &replaceLastLine);

// Type 32: the six release limits of the Quorvan settings from the 16-bit
// words at registers 175..186 of image; other types: nothing.
void LoadQuorvanLimitsFromImage(const RegisterImage &image);

// The start reference in MidImage registers 18..23 as a date and a time;
// invalid fields are replaced and reported in error boxes.
void DecodeMeasurementStart(TDateTime &date, TDateTime &time);

// Drift of the recorder clock over the measurement sequence, in seconds and
// parts per million, into ClockDriftValid, ClockDriftSecText and
// ClockDriftPpmText. Valid only for a measuring recorder whose listing image
// (the measurement's .MED) shows it running, that took no extra measurement,
// whose clock was read whole (the current clock record's Valid) and whose
// clock unit (register 46 of the link buffer) is one of 1, 2, 4, 6;
// otherwise both texts are "0". Throws EImageTooShort (with the
// drift left invalid) when an image or the receive buffer is too short.
void CalcRecorderClockDrift();

} // namespace pelagon
