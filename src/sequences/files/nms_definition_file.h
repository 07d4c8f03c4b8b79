#pragma once

#include "core/model/logger_type.h"
#include "platform/date_time.h"
#include "platform/ini_file.h"
#include "sequences/sequence_definition.h"

#include <QString>
#include <QStringList>

namespace pelagon {

// Measurement-sequence definitions kept as small INI files in the NMS folder:
// templates the user saves (kind 0) and the three the program writes from a
// recorder's settings image (kinds 1..3), plus the list of templates.

inline constexpr int NmsTemplateKind = 0;
inline constexpr int NmsRecorderKind = 1;    // "MS-RID"
inline constexpr int NmsMeasurementKind = 2; // "MS-MID"
inline constexpr int NmsOnlineKind = 3;      // "MS-ONL"
// The name no written file has, so every value comes from the reader defaults.
inline constexpr char16_t NmsBuiltInDefaultName[] = u"--------";

// Templets.INI keeps at most this many entries; a larger count is taken as
// corrupt and capped.
inline constexpr int MaxTemplateCount = 10000;

// The template name and its description live with the core's template
// settings, where MakeNmsTemplateName puts them: slot 0 and slot 1.
QString &NmsTemplateName();
QString &NmsFileDescription();

// The NMS folder (Sequences().NmsDirectory, or NMS in the data folder) and
// the template list file (Sequences().TemplateListFile, or Templets.INI in
// the data folder).
QString NmsFolder();
QString TemplateListPath();

// The base name of a kind's file: NmsTemplateName() for kind 0.
QString NmsDefinitionBaseName(int kind);

// The record as a definition file for a recorder of the given type; the
// start keeps its date, hour and minute.
void WriteNmsDefinition(IniFile &ini, const TNmsFileRecord &record, TDateTime start, TLoggerType type);

// Reads a definition file for a recorder of the given type into record
// (its sections by that type, not by the file's PTNr). Missing keys and
// non-numbers take the reader defaults, numbers out of range are clamped.
// A bad SHour or SMin gives false and its key in badKey; record and start are
// then left as they were.
bool ReadNmsDefinition(const IniFile &ini, TNmsFileRecord &record, TDateTime &start, TLoggerType type,
                       QString *badKey = nullptr);

// The definition record of the sequence state into the file of that kind,
// with the current model; false, after a message, when the template name is
// not a plain base name or the file cannot be read or written.
bool SaveNmsDefinitionFile(int kind, TDateTime start);
// NmsTemplateName() + ".INI" in the NMS folder into the definition record;
// the file is saved back (a missing one is left empty; a save that fails is
// told in a box naming the file and the reason, and logged). False, after a
// message naming the file, when the name is not a plain base name, the file
// is there but cannot be read (it is then not saved back) or SHour or SMin is
// bad; the record and start are then unchanged.
bool LoadNmsDefinitionFile(TDateTime &start);

// The listed templates: four parallel lists, the entry chosen last and the
// number listed. Read marks that the list was read in this run.
struct TTemplateList {
    QStringList Names;
    QStringList Descs;
    QStringList Types;
    QStringList Models;
    int Index = 0;
    int Count = 0;
    bool Read = false;
};

// "Single Interval" or "Multible Intervals".
QString TemplateIntervalTypeText(int multiInterval);

// Reads the list from an INI (the count capped, the index clamped into it).
TTemplateList ReadTemplateList(const IniFile &ini);
// Templets.INI into Sequences().Templates. False, after a message, when the
// file is there but cannot be read; the list is then unchanged.
bool LoadTemplateList();
// append: the template just saved becomes entry Count; else entries
// 0..Count-1 are written from the lists. Then [Count]. False, after a
// message, when the file cannot be read or written; nothing is written then.
bool SaveTemplateList(bool append);

// Decodes the measurement-settings image of the core (MidImage) into the
// definition record and writes it as a kind 1..3 file. Impossible fields are
// replaced; with showErrors the replacements are reported.
void SaveImageNmsDefinition(int kind, bool showErrors);
// The decoding alone, for the current recorder; returns the start.
TDateTime DecodeImageNmsDefinition(bool showErrors, TNmsFileRecord &record);

} // namespace pelagon
