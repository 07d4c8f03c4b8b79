#pragma once

#include "conversion/readers/dad_source.h"
#include "core/model/logger_type.h"
#include "core/results/result_header.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace pelagon {

class FileWriter;
class TData;

// The name of a result file: fileName with its extension replaced by ext
// (given without the dot, e.g. "DAT").
QString ResultFileName(const QString &fileName, const QString &ext);

// The family files that a pass creates after the .DAB, .DAT, .DAC and .OOR
// (and .HAT, .HAS), in their order, for the current recorder and the .BMD
// and .BAD output switches. supportsBmd/supportsBad: what the identification
// found the recorder able to write.
struct TFamilyFileOptions {
    TLoggerType Type = VostrelOrviNr;
    std::uint8_t Firmware = 1;
    bool SupportsBmd = false;
    bool SupportsBad = false;
    bool BmdSwitch = true;
    bool BadSwitch = true;
};
QStringList FamilyFileExtensions(const TFamilyFileOptions &options);

// Whether the download (or ring file) a conversion reads is there; when not,
// the conversion's "Not found" box (caption kind + " File Not Found") is
// shown and logged. Callers that would write anything before the conversion
// runs ask first.
bool SourceFound(const QString &sourceName, const QString &kind = QStringLiteral("DAD"));
// The label of a download given to a conversion by name: its extension with
// the dot (".DAD").
QString GivenSourceKind(const QString &sourceName);

// The download and the result files of one conversion pass. Every result
// file is written under a temporary name beside its target; only Commit()
// at the end of a completed conversion moves them into place, so a failed
// pass leaves the older files of those names as they were. Destroying the
// set without Commit() drops what it wrote.
class TConversionFiles {
public:
    TConversionFiles();
    ~TConversionFiles();
    TConversionFiles(const TConversionFiles &) = delete;
    TConversionFiles &operator=(const TConversionFiles &) = delete;

    // The label of the download at the start of message captions ("DAD", "DAR", ...).
    QString SourceKind = QStringLiteral("DAD");
    // What the conversion's caller does after the files are in place
    // (RetrievalFollows, ReconversionFollows of core/services/restored_sets.h):
    // told with a restore of the set should the program end while the files
    // are moved into place. Empty: nothing.
    QString Follows;
    // What the headers of the heart-rate burst files state.
    THeartBurst HeartBurst;

    // Opens the download and creates the .DAB, .DAT, .DAC (with its first
    // line) and .OOR, and for the heart-rate types the .HAT and .HAS with
    // their headers. On failure the message has been shown, everything is
    // closed and nothing is left behind.
    bool SetupDataFiles(const QString &fileName, const QString &sourceName);

    // One family file each, created empty.
    bool CreateTnrFile(const QString &fileName) { return CreateResultFile(fileName, QStringLiteral("TNR")); }
    bool CreateAccFile(const QString &fileName) { return CreateResultFile(fileName, QStringLiteral("ACC")); }
    bool CreateMnrFile(const QString &fileName) { return CreateResultFile(fileName, QStringLiteral("MNR")); }
    bool CreateMhnFile(const QString &fileName) { return CreateResultFile(fileName, QStringLiteral("MHN")); }
    bool CreateMagFile(const QString &fileName) { return CreateResultFile(fileName, QStringLiteral("MAG")); }
    bool CreateBmdFile(const QString &fileName) { return CreateResultFile(fileName, QStringLiteral("BMD")); }
    bool CreateBadFile(const QString &fileName) { return CreateResultFile(fileName, QStringLiteral("BAD")); }
    // With their short trend headers.
    bool CreateBtdFile(const QString &fileName);
    bool CreateBcdFile(const QString &fileName);
    // Creates the result file ext; false (message shown, all closed) when an
    // older file of that name is held by another program ("in use") or
    // cannot be opened for another reason (the system's).
    bool CreateResultFile(const QString &fileName, const QString &ext);

    // The open result file ext, or nullptr.
    FileWriter *File(const QString &ext) const;
    TDadSource &Source() { return source_; }

    // Writes a data table under a temporary name beside its output file; it
    // is moved into place with the result files. Throws EKelvaraError naming
    // the file when it cannot be created.
    void SaveTable(const TData &table, const QString &separator, const TFormatSettings &settings);
    void SaveTable(const TData &table, const QString &separator, const TFormatSettings &settings,
                   TDateTime created);

    // A file of the conversion that its owner writes as a whole at the end of
    // a pass (the .A90): opened under a temporary name at path, written by the
    // caller and moved into place or dropped with the result files. Throws
    // EKelvaraError naming the file when it cannot be created.
    FileWriter &AddWholeFile(const QString &path);
    // A file written by its owner (a table that took its rows as they came,
    // a sound recording), moved into place or dropped with the result files.
    void AdoptWholeFile(std::unique_ptr<FileWriter> file);

    // The end of a conversion: a completed one moves every result file and
    // table into place (Commit), a failed one drops them (CloseAll), so the
    // older files of those names stay. False when a file of a completed
    // conversion could not be moved into place; ErrorText() says which.
    bool Finish(bool completed);
    // Moves every result file and table into place, all or none: when one
    // fails, those moved already give their names back to the older files
    // and the rest are dropped. False then, with ErrorText() naming the file.
    bool Commit();
    // Drops every result file and table and closes the download.
    void CloseAll();
    const QString &ErrorText() const { return errorText_; }
    // The last Commit replaced nothing because the user cancelled its wait
    // for a held folder.
    bool WaitCancelled() const { return waitCancelled_; }

private:
    // Why the older file at path may not be replaced; empty when it may.
    QString Refusal(const QString &path);
    bool CreateTrendFile(const QString &fileName, const QString &ext, bool conductivity);

    TDadSource source_;
    std::map<QString, std::unique_ptr<FileWriter>> files_;
    // Tables and other files written as a whole.
    std::vector<std::unique_ptr<FileWriter>> tables_;
    QString errorText_;
    bool waitCancelled_ = false;
};

// Files a caller adds to a conversion's set once the pass has completed, so
// that they go into place with the results, all or none (a reconversion's
// correction tables, the report of the earlier download it reconverts).
// They may throw EKelvaraError naming a file that cannot be created: the
// conversion then fails and replaces nothing.
using TCompanionFiles = std::function<void(TConversionFiles &files)>;

// Tells that the result files of a completed conversion could not be put in
// place (text: TConversionFiles::ErrorText): a box, and the event log. For
// a retrieval's conversion, retrievedDownload names the download it read:
// the box goes on with RetrievedDownloadKeptText. cancelled: the user
// cancelled the wait for a held folder (TConversionFiles::WaitCancelled),
// which is told as that, not as a failure.
void TellResultFilesFailure(const QString &text, const QString &retrievedDownload = QString(),
                            bool cancelled = false);
// That the download is kept, and what converts it once the results can be
// written.
QString RetrievedDownloadKeptText(const QString &download);

} // namespace pelagon
