/*
 * Checks the message shown when a data file cannot be found. MissingFileText begins with the path
 * and "does not exist.". For TSD and ROC files in either case it adds the command that writes
 * them, plus "it is not ticked now" only when the matching flag is false. For MDT it adds the
 * measurement-start sentence. A path with no name before its extension gets a "nothing is open"
 * text instead, and NoCurrentFileText words that text by the file's owner.
 */
#include "shell/data_files/missing_file_text.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

TEST(MissingFileText, NamesTheFileAndWhatWritesTheFilesOnlySomeCommandsWrite)
{
    // Used by the TSD row with makeTsd off and makeRoc on: only the TSD flag decides the "not
    // ticked now" tail for a TSD file.
    const QString tsdOff = "/d/12C0105.TSD does not exist.\rA TSD file is written by File > Reconvert Data while "
                           "\"Make TSD file when converting DAD -> DAT\" is ticked in Settings > TSD; it is not "
                           "ticked now.";
    // Each row holds a path, the two settings flags and the exact text expected. DAT and CIT get
    // only the first sentence, whatever the flags.
    const struct {
        const char *file;
        bool makeTsd, makeRoc;
        QString text;
    } cases[] = {
        {"/d/12C0105.DAT", false, false, "/d/12C0105.DAT does not exist."},
        {"/d/12C0105.CIT", true, true, "/d/12C0105.CIT does not exist."},
        {"/d/12C0105.TSD", false, true, tsdOff},
        {"/d/12C0105.tsd", false, false,
         "/d/12C0105.tsd does not exist.\rA TSD file is written by File > Reconvert Data while \"Make TSD file when "
         "converting DAD -> DAT\" is ticked in Settings > TSD; it is not ticked now."},
        {"/d/12C0105.TSD", true, false,
         "/d/12C0105.TSD does not exist.\rA TSD file is written by File > Reconvert Data while \"Make TSD file when "
         "converting DAD -> DAT\" is ticked in Settings > TSD."},
        {"/d/12C0105.ROC", true, false,
         "/d/12C0105.ROC does not exist.\rA ROC file is written by File > Reconvert Data while \"Make ROC file when "
         "converting DAD->DAT\" is ticked in Settings > ROC; it is not ticked now."},
        {"/d/12C0105.ROC", false, true,
         "/d/12C0105.ROC does not exist.\rA ROC file is written by File > Reconvert Data while \"Make ROC file when "
         "converting DAD->DAT\" is ticked in Settings > ROC."},
        {"/d/12C0105.MDT", false, false,
         "/d/12C0105.MDT does not exist.\rThe download definition is written when this program starts a measurement "
         "sequence (Recorder > Start New Measurement Sequence); no start of this sequence here wrote one."},
    };
    // The path is streamed after a failure so the failing row's file is named.
    for (const auto &c : cases)
        EXPECT_EQ(MissingFileText(QString::fromLatin1(c.file), c.makeTsd, c.makeRoc), c.text) << c.file;
}

// A name with no file name before its extension (nothing open to name it
// after) is never put in a box: the box says what is missing instead.
TEST(MissingFileText, ANameWithoutAFileNameSaysThereIsNoneInsteadOfNamingTheExtension)
{
    // %1 receives the extension with its dot, so ".DAT" and "/d/.CIT" read "no .DAT file" and "no
    // .CIT file". The empty name below drops both the extension and its blank.
    const QString either = "No recorder or measurement is open, so there is no %1 file to show: connect a recorder "
                           "or select one (File > Select Recorder, File > Select Measurement) first.";
    EXPECT_EQ(MissingFileText(".DAT", false, false), either.arg(".DAT"));
    EXPECT_EQ(MissingFileText("/d/.CIT", false, false), either.arg(".CIT"));
    EXPECT_EQ(MissingFileText("", false, false),
              "No recorder or measurement is open, so there is no file to show: connect a recorder or select one "
              "(File > Select Recorder, File > Select Measurement) first.");
    // NoCurrentFileText takes the owner directly: Recorder and Measurement differ in subject, verb
    // and the menu path named.
    EXPECT_EQ(NoCurrentFileText(".RDT", TFileOwner::Recorder),
              "No recorder is open, so there is no .RDT file to show: connect a recorder or select one (File > "
              "Select Recorder) first.");
    EXPECT_EQ(NoCurrentFileText(".MDT", TFileOwner::Measurement),
              "No measurement is current, so there is no .MDT file to show: connect a recorder or select a "
              "measurement (File > Select Measurement) first.");
    // HasFileName picks between the two kinds of text: a dot right after the last slash counts as
    // no name.
    EXPECT_TRUE(HasFileName("/d/12C0105.DAT"));
    EXPECT_FALSE(HasFileName("/d/.DAT"));
}

} // namespace
} // namespace pelagon
