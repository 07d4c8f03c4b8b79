#include "shell/data_files/missing_file_text.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

TEST(MissingFileText, NamesTheFileAndWhatWritesTheFilesOnlySomeCommandsWrite)
{
    const QString tsdOff = "/d/12C0105.TSD does not exist.\rA TSD file is written by File > Reconvert Data while "
                           "\"Make TSD file when converting DAD -> DAT\" is ticked in Settings > TSD; it is not "
                           "ticked now.";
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
    for (const auto &c : cases)
        EXPECT_EQ(MissingFileText(QString::fromLatin1(c.file), c.makeTsd, c.makeRoc), c.text) << c.file;
}

} // namespace
} // namespace pelagon
