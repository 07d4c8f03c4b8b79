#pragma once

class QWidget;

namespace pelagon {

class TMainForm;

// The retrieve question by the program setting "AutoDataRetrieve": 0 yes,
// 1 no, otherwise asked with a "remember" box, whose tick stores the answer
// and saves the program settings.
bool AskRetrieveRecorderData(QWidget *parent = nullptr);

// Copies the current measurement's result files into the sequence folder
// (data path + sequence number) as "0-" + their names. Throws EKelvaraError
// "Cannot create " + folder when the folder cannot be made, and what a copy
// throws.
void CopyResultFilesToSequenceFolder();

// "Retrieve and Convert Data": checks that the recorder is on-line, asks how
// much to retrieve, runs the retrieval and afterwards saves the recorder's
// settings, copies the result files into the sequence folder and shows the
// reports when showReports is set or mode is -1. True when data came.
bool RetrieveAndConvert(TMainForm &form, bool showReports, int mode);

} // namespace pelagon
