#pragma once

#include "shell/recorder_settings/recorder_settings_file.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace pelagon {

// The current recorder as its settings file sees it.
TRecorderSettingsContext CurrentRecorderContext();
// The sequence number in MidImage (registers 43-44); 0 without an image.
std::int32_t MidSequenceNumber();

// The current recorder's settings file into the program-wide settings: the
// record in Shell(), the recent-measurement list, and the settings that live
// with the conversion and the sequence programming. A missing file reads as
// defaults. False with errorText when the file exists but cannot be read
// (the defaults are then in force). A number of the file that is no number
// takes its default (saved with the settings) and is told: a line in the log
// for each, and one box (RefusedSettingsText) listing every one the load
// refused. Reading the same file again (a connect and a retrieval read it
// several times) tells only when something is refused anew.
bool LoadRecorderSettings(QString *errorText = nullptr);
// The box's caption and text: each refused line names its key, value, file
// and the default used (IniFile::ReadFloat's wording).
inline constexpr char RefusedSettingsCaption[] = "Recorder settings";
QString RefusedSettingsText(const QStringList &refused);
// Writes them back, keeping the keys it does not write (groups, statistics).
// False with errorText when the file cannot be read or written.
bool SaveRecorderSettings(QString *errorText = nullptr);
bool SaveConversionStatistics(QString *errorText = nullptr);
// The reconversion counter of the MID image's sequence, into Shell().SeqReconNr.
std::int16_t LoadSeqReconNr();
bool SaveSeqReconNr(QString *errorText = nullptr);

} // namespace pelagon
