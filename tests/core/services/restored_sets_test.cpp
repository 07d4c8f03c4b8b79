/*
 * Tests RestoredSetText, which turns a TRecoveredSet into the text of the box shown after a set of
 * files was restored or left as found. The record's cause and its update or data kind choose the
 * opening line; the Restored, NewerSet, RecordKept and Settled flags choose the outcome;
 * ErrorText, Where and WhereOutside add the details; and a known Note adds a last paragraph. Lines
 * are joined with '\r'. Set builds the common base and each case changes only the fields it is
 * about.
 */
#include "core/services/restored_sets.h"

#include "platform/step_engine.h"

#include <gtest/gtest.h>

#include <functional>

namespace pelagon {
namespace {

// update picks the program-update record and its wording; data sets use the commit record.
TRecoveredSet Set(bool update, TRecoveredSet::TCause cause)
{
    TRecoveredSet set;
    set.Folder = QStringLiteral("/data/Tessel");
    set.Record = update ? QStringLiteral("/data/Tessel/.pelagon-update") : QStringLiteral("/data/Tessel/.pelagon-commit");
    set.Names = {QStringLiteral("R.DAT"), QStringLiteral("R.DAB")};
    set.ProgramUpdate = update;
    set.Cause = cause;
    return set;
}

// The box names what happened (the program's end, or a put-back that
// failed), which set now stands or why none could, where each file was left
// when the record could never be restored, and what the writer of the set
// had still to do.
TEST(RestoredSetTextTest, NamesWhatHappenedWhatStandsNowAndWhatIsLeftToDo)
{
    using TCause = TRecoveredSet::TCause;
    // Both openings end in '\r', so the outcome line follows straight on.
    const QString ended = QStringLiteral("The program ended while it replaced a set of files in /data/Tessel.\r");
    const QString failed = QStringLiteral("A replacement of a set of files in /data/Tessel failed, and not every older "
                                          "file could be put back then.\r");
    struct Case {
        const char *what;
        TRecoveredSet set;
        QString text;
    };
    // Takes the set by value and returns the changed copy, so each case is one expression built
    // from the base.
    const auto with = [](TRecoveredSet set, const std::function<void(TRecoveredSet &)> &change) {
        change(set);
        return set;
    };
    const Case cases[] = {
        {"older set back", with(Set(false, TCause::ProgramEnded), [](TRecoveredSet &s) { s.Restored = true; }),
         ended + "The older set was put back: R.DAT, R.DAB."},
        {"new set completed, a retrieval's",
         with(Set(false, TCause::ProgramEnded),
              [](TRecoveredSet &s) {
                  s.Restored = true;
                  // NewerSet turns "older set was put back" into "new set was completed".
                  s.NewerSet = true;
                  // This note adds the retrieval's paragraph after the list of names.
                  s.Note = QString::fromLatin1(RetrievalFollows);
              }),
         ended + "The new set was completed: R.DAT, R.DAB.\rThe retrieval ended before it copied these files into the "
                 "sequence folder (0-) and added their statistics to the .MIT: File > Reconvert Data > Current converts the "
                 "download again and brings the result files, their report and a numbered copy in the sequence "
                 "folder in line with it."},
        {"a failed put-back completed",
         with(Set(false, TCause::PutBackFailed), [](TRecoveredSet &s) { s.Restored = true; }),
         failed + "The older set was put back: R.DAT, R.DAB."},
        {"a note this program does not know",
         with(Set(false, TCause::ProgramEnded),
              [](TRecoveredSet &s) {
                  s.Restored = true;
                  // A note the text does not know adds nothing, and the text reads as if no note
                  // were given.
                  s.Note = QStringLiteral("something newer");
              }),
         ended + "The older set was put back: R.DAT, R.DAB."},
        {"tried again later",
         with(Set(false, TCause::PutBackFailed),
              [](TRecoveredSet &s) {
                  // A kept record gives the error and the promise to retry, with no list of where
                  // files are.
                  s.RecordKept = true;
                  s.ErrorText = QStringLiteral("R.DAT: Device or resource busy");
              }),
         failed + "The set (R.DAT, R.DAB) could not be restored:\rR.DAT: Device or resource busy\rThe program tries "
                  "again at its next start and before it next replaces files there."},
        {"settled",
         with(Set(false, TCause::ProgramEnded),
              [](TRecoveredSet &s) {
                  s.Settled = true;
                  // In a settled set the error gets a closing period; the other outcomes show it
                  // as given.
                  s.ErrorText = QStringLiteral("Neither the older nor the new file of R.DAT is the one the record names");
                  // Listed one per line under "Every file was left as it was found:", followed by
                  // the removed record's path and the advice.
                  s.Where = {QStringLiteral("/data/Tessel/R.DAT: as found"),
                             QStringLiteral("/data/Tessel/R.DAT.~1.new: the new R.DAT")};
                  s.Note = QString::fromLatin1(ReconversionFollows);
              }),
         ended + "The set (R.DAT, R.DAB) could not be restored:\rNeither the older nor the new file of R.DAT is the "
                 "one the record names.\rEvery file was left as it was found:\r/data/Tessel/R.DAT: as found\r"
                 "/data/Tessel/R.DAT.~1.new: the new R.DAT\rThe record /data/Tessel/.pelagon-commit was removed, so "
                 "that files can be replaced there again. Keep the files you need under the names they belong to, "
                 "and remove the others.\rThe reconversion ended before it made the files that follow these (the "
                 "numbered copies in the sequence folder, and the .TSD and .ROC files where chosen): reconverting "
                 "the data again makes them."},
        {"a record that is a link",
         with(Set(false, TCause::UnusableRecord),
              [](TRecoveredSet &s) {
                  // No names, so the text is just the opening line and the error, with no list of
                  // the set.
                  s.Names.clear();
                  s.ErrorText = QStringLiteral("Cannot read file \"/data/Tessel/.pelagon-commit\": the record is a "
                                               "symbolic link\rThe record was removed; no file was touched.");
              }),
         "A record of a replacement of files in /data/Tessel could not be used.\rCannot read file "
         "\"/data/Tessel/.pelagon-commit\": the record is a symbolic link\rThe record was removed; no file was "
         "touched."},
        {"an update's record that is no record",
         with(Set(true, TCause::UnusableRecord),
              [](TRecoveredSet &s) {
                  s.Names.clear();
                  // The update record's opening says "an update of the program's files" instead of
                  // "a replacement of files".
                  s.ErrorText = QStringLiteral("Cannot read file \"/data/Tessel/.pelagon-update\": unknown stage");
              }),
         "A record of an update of the program's files in /data/Tessel could not be used.\rCannot read file "
         "\"/data/Tessel/.pelagon-update\": unknown stage"},
        {"an update put back", with(Set(true, TCause::ProgramEnded), [](TRecoveredSet &s) { s.Restored = true; }),
         "The program ended while an update replaced its files in /data/Tessel.\rThe older files were put back: "
         "R.DAT, R.DAB.\rThe update was not applied; Help > Check for Updates offers it again."},
        {"an update's failed put-back completed",
         with(Set(true, TCause::PutBackFailed), [](TRecoveredSet &s) { s.Restored = true; }),
         "An update of the program's files in /data/Tessel failed, and not every older file could be put back "
         "then.\rThe older files were put back: R.DAT, R.DAB.\rThe update was not applied; Help > Check for Updates "
         "offers it again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RestoredSetText(c.set), c.text);
    }
}

// A settled set's box lists the files in the set's folder and, apart from
// them, those outside it, which may be someone else's: it asks the user to
// remove only files in the folder.
TEST(RestoredSetTextTest, ASettledSetAsksToRemoveOnlyFilesInItsFolder)
{
    // Shared head of all three cases, up to the list of where files were left.
    const QString head = QStringLiteral("The program ended while it replaced a set of files in /data/Tessel.\rThe set "
                                        "(R.DAT, R.DAB) could not be restored:\r/other/R.DAT lies outside the folder of "
                                        "the set.\rEvery file was left as it was found:");
    const QString removed = QStringLiteral("\rThe record /data/Tessel/.pelagon-commit was removed, so that files can "
                                           "be replaced there again.");
    const QStringList inside{QStringLiteral("/data/Tessel/R.DAB: as found"),
                             QStringLiteral("/data/Tessel/R.DAB.~1.new: the new R.DAB")};
    const QStringList outside{QStringLiteral("/other/R.DAT: as found"),
                              QStringLiteral("/other/R.DAT.~1: the older R.DAT, kept")};
    struct Case {
        const char *what;
        QStringList where;
        QStringList whereOutside;
        QString text;
    };
    // The closing advice depends on which lists have entries: files in the folder only get the
    // plain advice, both lists limit removal to the folder and warn about the rest, and outside
    // files alone get only the warning.
    const Case cases[] = {
        {"in the folder only", inside, {},
         head + "\r/data/Tessel/R.DAB: as found\r/data/Tessel/R.DAB.~1.new: the new R.DAB" + removed +
             " Keep the files you need under the names they belong to, and remove the others."},
        {"in the folder and outside it", inside, outside,
         head + "\r/data/Tessel/R.DAB: as found\r/data/Tessel/R.DAB.~1.new: the new R.DAB\rOutside /data/Tessel:\r"
                "/other/R.DAT: as found\r/other/R.DAT.~1: the older R.DAT, kept" +
             removed +
             " Keep the files you need under the names they belong to, and remove the others in /data/Tessel. The "
             "files outside that folder may not be the program's: leave them as they are."},
        {"outside only", {}, outside,
         head + "\rOutside /data/Tessel:\r/other/R.DAT: as found\r/other/R.DAT.~1: the older R.DAT, kept" + removed +
             " The files outside that folder may not be the program's: leave them as they are."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TRecoveredSet set = Set(false, TRecoveredSet::TCause::ProgramEnded);
        set.Settled = true;
        set.ErrorText = QStringLiteral("/other/R.DAT lies outside the folder of the set");
        set.Where = c.where;
        set.WhereOutside = c.whereOutside;
        // Compared as std::string so that a failure prints both texts readably.
        EXPECT_EQ(RestoredSetText(set).toStdString(), c.text.toStdString());
    }
}

} // namespace
} // namespace pelagon
