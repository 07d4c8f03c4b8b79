#pragma once

#include <QString>

namespace pelagon {

struct TRecoveredSet;

// The caption of the box that tells of a set of files restored after a
// replacement the program's end interrupted (result files, or the program's
// own files that an update was replacing).
inline constexpr char RestoredSetCaption[] = "Interrupted replacement of files";

// What a writer of a set does after it, as its record names it
// (TStepSet::Note): the box says what was not done, and how to do it.
inline constexpr char RetrievalFollows[] = "retrieval";
inline constexpr char ReconversionFollows[] = "reconversion";

// The text of that box: the folder, and which set now stands there (with
// its files), or why the set could not be restored.
QString RestoredSetText(const TRecoveredSet &set);
// Tells it: a box, and the event log.
void TellRestoredSet(const TRecoveredSet &set);
// Every restore from now on is told so (the platform restores sets at
// start-up and before a commit into a folder where one was interrupted; the
// update restores the program's files at start-up and before it applies).
void InstallRestoredSetTeller();

} // namespace pelagon
