/*
 * Turns a recovered-set record into the text of one box, shows that box logged, and hooks the
 * teller into the step engine's recovery notifications. RestoredSetText picks an opening line from
 * the cause (an unusable record, a failed put-back or an interrupted run) and from whether the
 * program's own files were being updated. It then adds either which set now stands there, or why
 * none could be restored and where the files were left. A note on what the set's writer still had
 * to do comes last. TellRestoredSet passes this text to ShowLoggedFailure, and
 * InstallRestoredSetTeller registers TellRestoredSet through SetCommitRecoveryListener.
 */
#include "core/services/restored_sets.h"

#include "core/services/message_box.h"
#include "core/util/menu_paths.h"
#include "platform/step_engine.h"

namespace pelagon {

namespace {

// The steps that follow a set and were not done, for the box; empty for a
// writer that names none (or one this program does not know).
QString FollowingText(const QString &follows)
{
    // Only the two known writer names produce a note. The note starts with CR, so it sits on a
    // line of its own after the text before it.
    if (follows == QLatin1String(RetrievalFollows))
        return QStringLiteral("\rThe retrieval ended before it copied these files into the sequence folder (0-) and "
                              "added their statistics to the .MIT: %1 converts the download again and brings the "
                              "result files, their report and a numbered copy in the sequence folder in line with "
                              "it.")
            .arg(ReconvertCurrentMenuPath());
    if (follows == QLatin1String(ReconversionFollows))
        return QStringLiteral("\rThe reconversion ended before it made the files that follow these (the numbered "
                              "copies in the sequence folder, and the .TSD and .ROC files where chosen): reconverting "
                              "the data again makes them.");
    // Any other name produces no note, so the box ends where the rest of its text ends.
    return QString();
}

} // namespace

QString RestoredSetText(const TRecoveredSet &set)
{
    const QString names = set.Names.join(QStringLiteral(", "));
    const bool putBackFailed = set.Cause == TRecoveredSet::TCause::PutBackFailed;
    QString text;
    // An unusable record comes first, so its opening line ignores putBackFailed. Every opening
    // line ends with CR, ready for the next sentence.
    if (set.Cause == TRecoveredSet::TCause::UnusableRecord) {
        text = (set.ProgramUpdate ? QStringLiteral("A record of an update of the program's files in ")
                                  : QStringLiteral("A record of a replacement of files in ")) +
               set.Folder + QStringLiteral(" could not be used.\r");
    } else if (set.ProgramUpdate) {
        text = putBackFailed ? QStringLiteral("An update of the program's files in ") + set.Folder +
                                   QStringLiteral(" failed, and not every older file could be put back then.\r")
                             : QStringLiteral("The program ended while an update replaced its files in ") +
                                   set.Folder + QStringLiteral(".\r");
    } else {
        text = putBackFailed ? QStringLiteral("A replacement of a set of files in ") + set.Folder +
                                   QStringLiteral(" failed, and not every older file could be put back then.\r")
                             : QStringLiteral("The program ended while it replaced a set of files in ") + set.Folder +
                                   QStringLiteral(".\r");
    }
    // What the writer of the set had still to do after it.
    const QString note = FollowingText(set.Note);
    // A restored set returns here. ErrorText, the list of files left behind and the retry sentence
    // are only added for a set that was not restored.
    if (set.Restored) {
        // For an update, NewerSet tells a completed update apart from older files that were put
        // back. Only the put-back case points to Help > Check for Updates.
        if (set.ProgramUpdate)
            return text + (set.NewerSet ? QStringLiteral("The update was completed: ") + names + u'.'
                                        : QStringLiteral("The older files were put back: ") + names +
                                              QStringLiteral(".\rThe update was not applied; Help > Check for "
                                                             "Updates offers it again.")) +
                   note;
        return text +
               (set.NewerSet ? QStringLiteral("The new set was completed: ")
                             : QStringLiteral("The older set was put back: ")) +
               names + u'.' + note;
    }
    // Example: not restored, not an update, Names {a, b}, ErrorText "X". The text reads
    // "...failed, and not every older file could be put back then.\rThe set (a, b) could not be
    // restored:\rX". Without names, X follows the opening line directly.
    if (!set.Names.isEmpty())
        text += (set.ProgramUpdate ? QStringLiteral("The files (") : QStringLiteral("The set (")) + names +
                QStringLiteral(") could not be restored:\r");
    text += set.ErrorText;
    // Settled closes the error text with "." and lists the files inside the folder, then, under
    // their own heading, the files outside it. It also names the record that was removed.
    if (set.Settled) {
        text += QStringLiteral(".\rEvery file was left as it was found:");
        for (const QString &line : set.Where)
            text += u'\r' + line;
        // A file outside the set's folder may be someone else's: listed
        // apart, and never among the files the user is asked to remove.
        const bool outside = !set.WhereOutside.isEmpty();
        if (outside)
            text += QStringLiteral("\rOutside ") + set.Folder + u':';
        for (const QString &line : set.WhereOutside)
            text += u'\r' + line;
        text += QStringLiteral("\rThe record ") + set.Record +
                QStringLiteral(" was removed, so that files can be replaced there again.");
        // The advice to remove files only appears when there are files inside the folder. " in
        // <folder>" is added only when outside files exist, so that advice never covers them.
        if (!set.Where.isEmpty())
            text += QStringLiteral(" Keep the files you need under the names they belong to, and remove the others") +
                    (outside ? QStringLiteral(" in ") + set.Folder : QString()) + u'.';
        if (outside)
            text += QStringLiteral(" The files outside that folder may not be the program's: leave them as they are.");
    }
    // A kept record gets a retry sentence. This can follow the settled text or the bare error
    // text.
    if (set.RecordKept)
        text += set.ProgramUpdate ? QStringLiteral("\rThe program tries again at its next start and before it "
                                                   "next applies an update.")
                                  : QStringLiteral("\rThe program tries again at its next start and before it "
                                                   "next replaces files there.");
    return text + note;
}

void TellRestoredSet(const TRecoveredSet &set)
{
    // Restored sets get a warning icon and the rest get an error icon. The log line is
    // RestoredSetCaption, ": " and this text.
    ShowLoggedFailure(RestoredSetText(set), QString::fromLatin1(RestoredSetCaption),
                      MB_OK | (set.Restored ? MB_ICONWARNING : MB_ICONERROR));
}

void InstallRestoredSetTeller()
{
    // From now on, each recovery the engine reports to this listener is told through
    // TellRestoredSet.
    SetCommitRecoveryListener(TellRestoredSet);
}

} // namespace pelagon
