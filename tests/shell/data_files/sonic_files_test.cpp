/*
 * Tests OpenSonicSoundFiles, which reads an SSC set record and hands each sound file marked
 * present to a viewer callback. The fixture writes sets with SaveSscFile into a temporary
 * directory and records every file the callback receives in viewed, while boxes from ShellTest
 * gather the messages. A flagged entry whose file is absent gives a "File not found" box. A count
 * line that disagrees with the data lines is rewritten before the file opens. A set with the wrong
 * extension or a missing path is refused with one box and nothing viewed.
 */
#include "shell/data_files/sonic_files.h"

#include "core/results/sound_files.h"
#include "shell_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelagon::test {
namespace {

class SonicFilesTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Every helper writes into dir, so a directory that could not be made stops the test here.
        ASSERT_TRUE(dir.isValid());
    }

    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A set whose entries present[k] name "seg<k+1>.SFS".
    QString WriteSet(const QString &name, std::array<bool, 4> present)
    {
        TSscRecord record;
        // Resetting first gives every field the test does not set its reset value.
        ResetSscRecord(record);
        record.Valid = 1;
        for (std::size_t k = 0; k < present.size(); ++k) {
            record.FilePresent[k] = present[k] ? 1 : 0;
            // Names are stored bare and expected to be resolved in the set's own directory, so
            // "seg1.SFS" opens as dir.filePath("seg1.SFS").
            record.FileNames[k] = "seg" + QByteArray::number(int(k) + 1) + ".SFS";
        }
        const QString path = dir.filePath(name);
        EXPECT_TRUE(SaveSscFile(path, record));
        return path;
    }

    void Open(const QString &file, bool fromList)
    {
        // The callback stands in for the viewer, so the order of viewed is the order the files
        // were opened.
        OpenSonicSoundFiles(file, fromList, [this](const QString &soundFile) { viewed.append(soundFile); });
    }

    QTemporaryDir dir;
    QStringList viewed;
};

TEST_F(SonicFilesTest, EveryPresentSoundFileOpensAndAMissingOneIsNamed)
{
    Write("seg1.SFS", "3\r\n1.5\r\nsegment\r\n1\r\n2\r\n3\r\n");
    // Its count line says 5 for 2 data lines: corrected before it opens.
    const QString second = Write("seg2.SFS", "5\r\n10\r\nsegment\r\n7\r\n8\r\n");
    // seg4.SFS is on disk but its flag is false, so it must stay unopened; seg3 is flagged but
    // never written.
    Write("seg4.SFS", "1\r\n1\r\nnot in the set\r\n9\r\n");
    const QString set = WriteSet("12S0001.SSC", {true, true, true, false});

    Open(set, true);

    // Only seg1 and seg2 open, in set order.
    EXPECT_EQ(viewed, (QStringList{dir.filePath("seg1.SFS"), second}));
    QFile corrected(second);
    ASSERT_TRUE(corrected.open(QIODevice::ReadOnly));
    // After the three leading lines two data lines remain, so the count line now starts with 2
    // instead of 5.
    EXPECT_TRUE(corrected.readLine().startsWith("2"));
    ASSERT_EQ(boxes.size(), 1U);
    // The box text is just the full path of the missing file.
    EXPECT_EQ(boxes[0].Text, dir.filePath("seg3.SFS"));
    EXPECT_EQ(boxes[0].Caption, "File not found");
}

TEST_F(SonicFilesTest, ASetThatIsNotAnSscOrIsGoneIsRefused)
{
    struct Case {
        const char *name;
        bool fromList;
        bool exists;
        const char *text;
        const char *caption;
    };
    // With fromList true the wrong-extension text points to the browser; with false it is the
    // retry line. A missing set gets its path followed by "\rPlease use the browser", which a null
    // text stands for below.
    const Case cases[] = {
        {"12S0001.SSD", true, true, PleaseUseTheBrowserText, "Wrong file extension: .SSD"},
        {"12S0001.SSD", false, true, "----------------------- Please try again --------------------",
         "Wrong file extension: .SSD"},
        {"12S0002.SSC", true, false, nullptr, "File not found"},
    };
    for (const Case &c : cases) {
        boxes.clear();
        viewed.clear();
        // The wrong-extension case is a real SSC record under an SSD name, so its refusal rests on
        // the extension alone.
        const QString path = c.exists ? WriteSet(c.name, {true, false, false, false}) : dir.filePath(c.name);
        Open(path, c.fromList);
        ASSERT_EQ(boxes.size(), 1U) << c.name;
        EXPECT_EQ(boxes[0].Text, c.text ? QString::fromLatin1(c.text) : path + "\rPlease use the browser") << c.name;
        EXPECT_EQ(boxes[0].Caption, c.caption) << c.name;
        EXPECT_TRUE(viewed.isEmpty()) << c.name;
    }
}

TEST_F(SonicFilesTest, AnSscInLowerCaseIsASetToo)
{
    Write("seg1.SFS", "1\r\n1\r\nsegment\r\n4\r\n");
    // The extension check ignores case: "12s0001.ssc" opens as a set, here with fromList false.
    Open(WriteSet("12s0001.ssc", {true, false, false, false}), false);
    EXPECT_EQ(viewed, QStringList{dir.filePath("seg1.SFS")});
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace pelagon::test
