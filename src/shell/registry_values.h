#pragma once

#include "core/model/logger_type.h"
#include "platform/ini_file.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pelagon {

// The program's registry key, kept as an INI file in the config folder under
// the program's name (Pelagon.ini). Every sub-key is a section ("Recorder",
// "Mode", "Connection Wizard", "Update", "Support"); the key's own value
// "Directory" sits in the section with the empty name, "[]".
QString ProgramName();
// The edition's entry of ProgramNames; an edition without one gives this
// build's name, so that the registry file is never left without a name.
QString ProgramName(std::uint8_t edition);
QString RegistryFileName();

// The registry file as last loaded or saved.
IniFile &Registry();
// Forgets the registry file held in memory (tests).
void ResetRegistry();

// Reads the registry file into Registry() and Shell().RegistryValues. Missing
// values, values that are not numbers and numbers out of range read as their
// defaults; "Recorder"/"Nr" is kept as it is, as any number has a meaning
// there (see SelectRegistryRecorderType). False, with errorText, when the file exists but cannot be read;
// the values are the defaults then.
bool LoadRegistryValues(QString *errorText = nullptr);
// Writes Shell().RegistryValues into the registry file, keeping what else it
// holds, and creates the config folder when needed. "Mode"/"M" is only ever
// read, so a value set by hand survives. False, with errorText, when the
// file could not be written; the file on disk is then as it was.
bool SaveRegistryValues(QString *errorText = nullptr);

// Saves the full path of the running executable as "Directory" at once.
bool RegisterProgramDirectory(QString *errorText = nullptr);
// Notes the current recorder type in "Recorder"/"Nr" and "Recorder"/"Type"
// of Shell().RegistryValues; nothing is saved.
void NoteRecorderTypeInRegistry();
// The same, saved at once (at every change of type).
bool StoreRecorderTypeInRegistry(QString *errorText = nullptr);

// "Recorder"/"Nr" when missing: 5 in edition 3, 7 in edition 1, 3 otherwise.
std::int32_t DefaultRecorderNr(std::uint8_t edition);
// The type "Recorder"/"Nr" names (Nr - 1); none when Nr names no type at all.
std::optional<TLoggerType> RegistryRecorderType();
// Makes that type the current one through TCurrentLogger::SetLoggerType: a
// type the edition does not offer, or no type at all, gives the edition's
// first type.
void SelectRegistryRecorderType();
// "Mode"/"M" asks for production mode.
bool RegistryAsksProductionMode();
// The first command-line argument is the production keyword (any letter case).
bool ArgumentsAskProductionMode(const QStringList &arguments);

} // namespace pelagon
