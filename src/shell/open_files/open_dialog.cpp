/*
 * Shows the file-open dialog for a request whose filters are written as "description|patterns", or
 * hands the request to an installed sink instead. QtFilters turns such a filter string into Qt
 * name filters. RunOpenDialog sets up and runs a QFileDialog and then puts the process's current
 * directory back. ExecuteOpenDialog narrows the request to one entry of the shared filter list and
 * returns the first chosen file.
 */
#include "shell/open_files/open_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

#include <utility>

namespace pelagon {

namespace {

TOpenDialogSink &Sink()
{
    static TOpenDialogSink sink;
    return sink;
}

// "description|a;b|description|c" as Qt's filter list; patterns are listed in
// both letter cases, since Linux file names are case-sensitive.
QStringList QtFilters(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Fields are read in pairs, and a trailing description without patterns is dropped. For
    // example, "Data (*.dat)|*.DAT;*.ROC" becomes "Data (*.dat *.DAT *.roc *.ROC)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &pattern : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
            patterns.append(pattern.toLower());
            patterns.append(pattern.toUpper());
        }
        // Removes doubles such as "*.*", whose lower- and upper-case forms are the same.
        patterns.removeDuplicates();
        // A description that names its patterns already has them replaced.
        QString description = parts.at(i);
        if (description.endsWith(u')') && description.contains(u'('))
            description = description.left(description.lastIndexOf(u'(')).trimmed();
        filters.append((description.isEmpty() ? QString() : description + u' ') + u'(' + patterns.join(u' ') + u')');
    }
    return filters;
}

} // namespace

const QStringList &OpenDialogFilterEntries()
{
    static const QStringList entries{
        QStringLiteral("All files (*.*)|*.*"),
        QStringLiteral("Recorder information files (*.RID)|*.RID"),
        QStringLiteral("Measurement files (*.MID)|*.MID"),
        QStringLiteral("Chart files (*.TEE)|*.TEE"),
        QStringLiteral("Recorder settings files (*.INI)|*.INI"),
        QStringLiteral("Recorder files (*.INI *.RID)|*.INI;*.RID"),
        QStringLiteral("Data files (*.DAT *.DAB *.TSD *.ROC)|*.DAT;*.DAB;*.TSD;*.ROC"),
        QStringLiteral("Sonic files (*.SSC *.SFS *.WAV)|*.SSC;*.SFS;*.WAV"),
        QStringLiteral("Screenshots (*.JPG *.BMP)|*.JPG;*.BMP"),
    };
    return entries;
}

QString OpenDialogFilter()
{
    return OpenDialogFilterEntries().join(u'|');
}

TOpenDialogSink SetOpenDialogSink(TOpenDialogSink sink)
{
    // The caller gets the old sink back, so a test can put it back when it is done.
    TOpenDialogSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

QStringList RunOpenDialog(const TOpenDialogRequest &request, QWidget *parent)
{
    if (const TOpenDialogSink &sink = Sink())
        return sink(request);
    const QString currentDirectory = QDir::currentPath();
    QFileDialog dialog(parent ? parent : QApplication::activeWindow(), request.Title, request.Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QStringList filters = QtFilters(request.Filter);
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1; a value out of range leaves the dialog's own default filter
    // selected.
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(request.FilterIndex - 1));
    // A name with a wildcard, such as "*ABC12.mid", is not preselected as a file.
    if (!request.FileName.isEmpty() && !request.FileName.contains(u'*'))
        dialog.selectFile(request.FileName);
    // Clears the name box whenever the user picks another filter, so a name chosen under the old
    // filter is not carried over.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog] { dialog.selectFile(QString()); });
    QStringList chosen;
    if (dialog.exec() == QDialog::Accepted)
        chosen = dialog.selectedFiles();
    // Puts back the directory read before the dialog, whatever the dialog changed.
    QDir::setCurrent(currentDirectory);
    return chosen;
}

bool ExecuteOpenDialog(const QString &title, const QString &directory, int entry, const QString &fileName,
                       QString &chosen, QWidget *parent)
{
    const QStringList &entries = OpenDialogFilterEntries();
    TOpenDialogRequest request;
    request.Title = title;
    request.Directory = directory;
    // An entry out of range falls back to entry 0, all files.
    request.Filter = entry >= 0 && entry < entries.size() ? entries.at(entry) : entries.at(0);
    request.FileName = fileName;
    const QStringList files = RunOpenDialog(request, parent);
    if (files.isEmpty())
        return false;
    chosen = files.first();
    return true;
}

} // namespace pelagon
