#pragma once

#include "platform/file_writer.h"

#include <QString>

#include <vector>

class QWidget;

namespace pelagon {

// The retrieve question by the program setting "AutoDataRetrieve": 0 yes,
// 1 no, otherwise asked with a "remember" box, whose tick stores the answer
// and saves the program settings.
bool AskRetrieveRecorderData(QWidget *parent = nullptr);

// Copies the current measurement's result files into the sequence folder
// (data path + sequence number) as "0-" + their names, all of them or none.
// False with *errorText "Cannot create " + folder when the folder cannot be
// made, and when a copy fails the failure CopyFilesForceDir names, with the
// result files that are written all the same; *cancelled says whether the
// user cancelled the copies' wait for the held folder.
bool CopyResultFilesToSequenceFolder(QString *errorText = nullptr, bool *cancelled = nullptr);

// Said after a set of copies of result files that was not made: the result
// files themselves (the copies' sources that exist) are written all the same,
// named with their folder; one sentence, led by "\r".
QString ResultFilesWrittenText(const std::vector<TFileCopy> &copies);

// True when the folder exists or could be made with its parents; otherwise
// the user is told which path failed.
bool EnsurePath(const QString &path);

// How the event log names the recorder's state: "sleep" while register 45
// of the information image says so (1 to 3), else "measurement".
QString RecorderStateText();

} // namespace pelagon
