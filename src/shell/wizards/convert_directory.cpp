/*
 * Converts every recorder in a chosen folder. ConvertSourceStep asks for the folder and the
 * options through a replaceable runner, or the Qt form when none is set, and the options are kept
 * in one shared object. ConvertFilesStep then reads those options, lets ScanConvertDirectory pair
 * each .RID with its newest .MID that has a .DAD beside it, and for each pair opens the recorder,
 * selects the measurement, reconverts it when its .DAB is missing and shows the requested files.
 * The source step must run first, because the files step reads only the options it stored.
 */
#include "shell/wizards/convert_directory.h"

#include "core/services/message_box.h"
#include "shell/on_line_refusal.h"
#include "shell/wizards/convert_directory_form.h"
#include "shell/wizards/wizard_operations.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace pelagon {

namespace {

TConvertSourceRunner &SourceRunner()
{
    // Empty until SetConvertSourceRunner is called, which makes ConvertSourceStep fall back to the
    // Qt dialog.
    static TConvertSourceRunner runner;
    return runner;
}

// A sequence number is decimal digits; its value orders them.
bool ParseNumber(const QString &text, qulonglong &value)
{
    // At most 18 digits always fit in qulonglong; only ASCII digits pass, and leading zeros are
    // kept in the text but ignored in the value, so "007" is 7.
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    value = text.toULongLong();
    return true;
}

} // namespace

TConvertDirectoryOptions &ConvertDirectoryOptions()
{
    static TConvertDirectoryOptions options;
    return options;
}

bool ValidateConvertSourcePath(const QString &path)
{
    if (!path.isEmpty() && QFileInfo(path).isDir())
        return true;
    ShowKelvaraMessage(QString::fromLatin1(InvalidDirectoryText), QString(), MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    return false;
}

std::vector<TConvertJob> ScanConvertDirectory(const QString &folder, bool viewOld)
{
    QString base = folder;
    if (!base.endsWith(u'/'))
        base += u'/';
    // One listing of the folder; every later test is a look-up in it.
    const QDir dir(base);
    // Names are listed once, sorted ignoring case; present holds them in upper case so every later
    // test is a look-up that ignores case.
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    QSet<QString> present;
    QStringList rids;
    QStringList mids; // upper case, without the extension
    for (const QString &name : names) {
        const QString upper = name.toUpper();
        present.insert(upper);
        if (upper.endsWith(QStringLiteral(".RID")))
            rids.append(name);
        else if (upper.endsWith(QStringLiteral(".MID")))
            mids.append(upper.chopped(4));
    }

    std::vector<TConvertJob> jobs;
    for (const QString &rid : rids) {
        const QString ridBase = rid.chopped(4);
        const QString ridUpper = ridBase.toUpper();
        bool found = false;
        qulonglong best = 0;
        QString bestNumber;
        for (const QString &mid : mids) {
            // The .MID must be the RID's name with something in front of it; an exact match is
            // skipped, because no sequence number would be left.
            if (!mid.endsWith(ridUpper) || mid.size() == ridUpper.size())
                continue;
            const QString number = mid.left(mid.size() - ridUpper.size());
            qulonglong value = 0;
            if (!ParseNumber(number, value) || !present.contains(mid + QStringLiteral(".DAD")))
                continue;
            // The comparison is numeric and strict, so "12" beats "9", and of two equal values
            // such as "01" and "1" the one listed first is kept.
            if (!found || value > best) {
                found = true;
                best = value;
                bestNumber = number;
            }
        }
        if (!found)
            continue;
        TConvertJob job;
        job.RidFile = base + rid;
        job.Number = bestNumber;
        // Example: with "Abc.RID", "1ABC.MID", "12ABC.MID" and both .DAD files present, the number
        // is "12" and the stem is base + "12Abc".
        const QString stem = base + bestNumber + ridBase;
        job.MidFile = stem + QStringLiteral(".MID");
        job.DatFile = stem + QStringLiteral(".DAT");
        job.DabFile = stem + QStringLiteral(".DAB");
        // A .DAB beside the chosen measurement means it was converted already: left out unless
        // viewOld, and otherwise listed with Reconvert false.
        const bool converted = present.contains(bestNumber + ridUpper + QStringLiteral(".DAB"));
        if (converted && !viewOld)
            continue;
        job.Reconvert = !converted;
        jobs.push_back(job);
    }
    return jobs;
}

void SetConvertSourceRunner(TConvertSourceRunner runner)
{
    SourceRunner() = std::move(runner);
}

std::uint8_t ConvertSourceStep(QString *, int)
{
    // The conversion makes each recorder of the folder the current one.
    if (RefuseRecorderChangeWhileOnLine())
        return 0;
    TConvertDirectoryOptions &options = ConvertDirectoryOptions();
    const TConvertSourceRunner &runner = SourceRunner();
    // The runner receives the shared options by reference, so an accepted dialog leaves them for
    // ConvertFilesStep.
    const bool accepted = runner ? runner(options) : ExecuteConvertDirectoryForm(options);
    return accepted ? 1 : 0;
}

std::uint8_t ConvertFilesStep(QString *, int)
{
    // A copy is taken, so the options stay fixed for the whole loop.
    const TConvertDirectoryOptions options = ConvertDirectoryOptions();
    TWizardOperations &ops = WizardOperations();
    for (const TConvertJob &job : ScanConvertDirectory(options.Path, options.ViewOld)) {
        // A recorder that did not open would leave the one before current,
        // and its measurement would be reconverted in this one's place.
        if (!ops.OpenRecorderFile(job.RidFile) || !ops.SelectMeasurement(job.MidFile))
            continue;
        if (job.Reconvert)
            ops.ReconvertQuietly();
        if (options.ViewDAT)
            ops.ViewDataFile(job.DatFile, 1);
        if (options.ViewDAB)
            ops.ViewDataFile(job.DabFile, 4);
    }
    // Jobs that fail to open are skipped, and the step reports 1 regardless.
    return 1;
}

} // namespace pelagon
