#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace pelagon {

// One use of the main window's open dialog.
struct TOpenDialogRequest {
    QString Title;
    QString Directory;
    // Entries "description|patterns" joined by "|", patterns split by ";".
    QString Filter;
    int FilterIndex = 1; // from 1
    QString FileName;
    bool MultiSelect = false;
};

// The main window's own filter, entry by entry from 0: all files, .RID,
// .MID, .TEE, .INI, .INI and .RID, data files, sonic files, screenshots.
const QStringList &OpenDialogFilterEntries();
QString OpenDialogFilter();

// Where the dialog goes instead of the screen (tests): it answers the chosen
// files, none for Cancel. An empty sink restores the dialog; the previous one
// comes back.
using TOpenDialogSink = std::function<QStringList(const TOpenDialogRequest &request)>;
TOpenDialogSink SetOpenDialogSink(TOpenDialogSink sink);

// Shows the dialog (or asks the sink); the chosen files, empty on Cancel. A
// dialog's file-name box is cleared when the user changes the filter. The
// process's current directory is the same afterwards.
QStringList RunOpenDialog(const TOpenDialogRequest &request, QWidget *parent = nullptr);

// The dialog with only entry `entry` of the main window's filter; true with
// chosen when the user confirmed.
bool ExecuteOpenDialog(const QString &title, const QString &directory, int entry, const QString &fileName,
                       QString &chosen, QWidget *parent = nullptr);

} // namespace pelagon
