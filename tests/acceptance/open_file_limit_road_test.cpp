// A retrieval and a reconversion under a limit on open files that cannot hold
// the conversion's set of result files: each stops at the file that finds no
// handle, told in a box and the log in the system's words with handles to
// spare (a box on the screen needs one, or the program waits for ever), and
// nothing is lost: the download is kept, the older results stay as they were.
#include "acceptance_fixture.h"
#include "core/services/event_log.h"

#include "platform/open_file_limit.h"
#include "support/file_handles.h"
#include "support/folder_digest.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace pelagon::test {
namespace {

constexpr int LimitedRoadMeasurements = 60;

class OpenFileLimitRoadTest : public AcceptanceTest {
protected:
    // The boxes shown and the log lines written by one command chosen under
    // a soft limit that leaves room handles beyond the kept ones; with the
    // handles that were free as each box came up.
    struct TOutcome {
        std::vector<AskedBox> Boxes;
        std::vector<int> FreeAtBox;
        QStringList LogLines;
    };

    TOutcome ChooseUnderLimit(const char *item, int room)
    {
        boxes.clear();
        TOutcome outcome;
        // The question of a second retrieval is answered OK.
        answerBox = [&outcome](const QString &) {
            outcome.FreeAtBox.push_back(FreeHandles(8));
            return IDOK;
        };
        const qsizetype logStart = EventLogText().size();
        {
            const ScopedFreeHandleRun run(KeptFreeHandles + room + 1);
            ScopedOpenFileLimit limit(static_cast<rlim_t>(run.Start() + KeptFreeHandles + room));
            EXPECT_TRUE(limit.Set());
            EXPECT_TRUE(Choose(item)) << item;
        }
        answerBox = [](const QString &) { return IDOK; };
        outcome.Boxes = boxes;
        for (const QString &line : EventLogText().mid(logStart).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            outcome.LogLines.append(line.mid(line.indexOf(u']') + 1));
        return outcome;
    }

    // The conversion's refusal of one of its result files (base and an
    // extension), in the system's words.
    static bool IsRefusalOfAResultFile(const QString &text, const QString &base)
    {
        const QString head = "Cannot create file \"" + base + '.';
        const QString tail = QStringLiteral("\": Too many open files\rTerminating conversion!");
        if (!text.startsWith(head) || !text.endsWith(tail))
            return false;
        const QString extension = text.mid(head.size(), text.size() - head.size() - tail.size());
        return extension.size() == 3 && extension == extension.toUpper() && !extension.contains(u'/');
    }

    static QStringList Names(const QStringList &digest)
    {
        QStringList names;
        for (const QString &entry : digest)
            names.append(entry.section(u' ', 0, -2));
        return names;
    }

    static ino_t InodeOf(const QString &path)
    {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
    }

    // The entry of name in a folder digest, without its name.
    static QString Digest(const QStringList &digest, const QString &name)
    {
        for (const QString &entry : digest)
            if (entry.section(u' ', 0, -2) == name)
                return entry.section(u' ', -1);
        return QStringLiteral("<missing>");
    }
};

TEST_F(OpenFileLimitRoadTest, ARetrievalAndAReconversionThatFindNoHandleStopAtTheFileAndLoseNothing)
{
    sim::TRecorderSim recorder(TesselZervaNr, Serial);
    const sim::TSimRecording recording = recorder.UseRealisticMemory(sim::RealisticProfile(LimitedRoadMeasurements));
    testing::ServedRecorder served(recorder);
    ASSERT_FALSE(served.Path().isEmpty());
    Start(TesselZervaNr, served.Path());
    Core().AutoDataRetrieve = 1;
    Core().ViewDatAfterConversion = false;
    Core().ViewDatAfterReconversion = false;
    ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
    ASSERT_TRUE(Core().RecorderOnLine);
    ASSERT_TRUE(Choose("RecorderRetrieveAndConvertData"));
    const QString base = Link().MeasurementBaseName;
    const QString name = QFileInfo(base).fileName();
    const QString folder = QFileInfo(base).path();
    ASSERT_TRUE(QFileInfo::exists(base + ".DAT"));
    const QStringList before = FolderDigest(folder);

    // Recorder > Retrieve Data again, with handles for only three files
    // more: the download comes and is kept, its conversion stops at one of
    // its result files. Which one depends on what else holds a handle at
    // that moment (the link's and the log's), so any of the set will do.
    const TOutcome retrieval = ChooseUnderLimit("RecorderRetrieveAndConvertData", 3);
    ASSERT_EQ(retrieval.Boxes.size(), 2u);
    EXPECT_TRUE(retrieval.Boxes[0].Text.startsWith("Data is already retrieved")) << retrieval.Boxes[0].Text.toStdString();
    const QString refusal = retrieval.Boxes[1].Text;
    EXPECT_TRUE(IsRefusalOfAResultFile(refusal, base)) << refusal.toStdString();
    EXPECT_EQ(retrieval.Boxes[1].Caption, "File handle error");
    EXPECT_EQ(retrieval.FreeAtBox.back(), 8) << "handles left when the box came up";
    EXPECT_TRUE(retrieval.LogLines.contains("File handle error: " + LogLineText(refusal)))
        << retrieval.LogLines.join(u'|').toStdString();
    const QStringList after = FolderDigest(folder);
    // The new download and its report, the earlier ones under a number, the
    // results as they were, and no file left half-way.
    EXPECT_EQ(Read(base + ".DAD"), ExpectedDad(recorder, static_cast<std::int32_t>(recording.Memory.size())));
    EXPECT_EQ(Digest(after, "1#" + name + ".DAD"), Digest(before, name + ".DAD"));
    EXPECT_EQ(Digest(after, "1#" + name + ".MIT"), Digest(before, name + ".MIT"));
    QStringList expectedNames = Names(before) << "1#" + name + ".DAD" << "1#" + name + ".MIT";
    expectedNames.sort();
    EXPECT_EQ(Names(after).join(u'|').toStdString(), expectedNames.join(u'|').toStdString());
    for (const char *ext : {".DAT", ".DAB", ".DAC", ".OOR", ".CIT"})
        EXPECT_EQ(Digest(after, name + ext), Digest(before, name + ext)) << ext;

    // File > Reconvert Data > Current under the same limit: the same stop,
    // and the results still as they were.
    const QStringList beforeReconversion = FolderDigest(folder);
    const TOutcome reconversion = ChooseUnderLimit("Current16", 3);
    ASSERT_EQ(reconversion.Boxes.size(), 1u);
    const QString reconversionRefusal = reconversion.Boxes[0].Text;
    EXPECT_TRUE(IsRefusalOfAResultFile(reconversionRefusal, base)) << reconversionRefusal.toStdString();
    EXPECT_EQ(reconversion.FreeAtBox, std::vector<int>{8}) << "handles left when the box came up";
    EXPECT_TRUE(
        reconversion.LogLines.contains("File handle error: " + LogLineText(reconversionRefusal)))
        << reconversion.LogLines.join(u'|').toStdString();
    EXPECT_EQ(FolderDigest(folder).join(u'\n').toStdString(), beforeReconversion.join(u'\n').toStdString());

    // With the limit back, the same command converts: a new .DAT takes the
    // name.
    const ino_t olderDat = InodeOf(base + ".DAT");
    boxes.clear();
    ASSERT_TRUE(Choose("Current16"));
    for (const AskedBox &box : boxes)
        EXPECT_FALSE(box.Caption.contains("error", Qt::CaseInsensitive)) << box.Text.toStdString();
    EXPECT_NE(InodeOf(base + ".DAT"), olderDat);
}

} // namespace
} // namespace pelagon::test
