/*
 * Tests chart templates. A TChartLook is written to JSON bytes and read back, and
 * TChartTemplateFolder keeps each template as a pair: a .sct look file and a .desc description,
 * named from a type number and a column count. The folder creates itself, proposes names, lists,
 * loads, describes, deletes and saves these pairs. Errors come back through a QString
 * out-parameter carrying the native path and the reason. ScopedWriteFault injects write failures
 * to check that a failed save leaves the older pair as it was.
 */
#include "charts/templates/chart_template.h"

#include "platform/write_fault.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

// A look that fills most fields and leaves one axis's optional values empty, with one series on
// each axis, so a round trip checks both set and empty values.
TChartLook SampleLook()
{
    TChartLook look;
    look.Background = 0xfff0f0f0u;
    look.MarginLeft = 12;
    look.MarginBottom = 4;
    look.TitleFont = QStringLiteral("Arial,12,-1,5,700,0,0,0,0,0");
    look.Axes = {{0xffff0000u, true, true, -5.0, 40.0, QStringLiteral("0.0")}, {0xff0000ffu, false, false, {}, {}, {}}};
    look.Series = {{0xffff0000u, 2, 1, true, true, 0}, {0xff00ff00u, 1, 3, false, false, TemplateRightAxis}};
    return look;
}

// An ASSERT here leaves only this helper, not the calling test.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ChartTemplateTest, WritesAndReadsTheSameLook)
{
    QString error;
    // A look written and read back must compare equal to the original.
    const std::optional<TChartLook> read = ReadChartTemplate(WriteChartTemplate(SampleLook()), error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(*read, SampleLook());
    // The axis colour 0xffff0000 is written as "#FF0000".
    EXPECT_TRUE(WriteChartTemplate(SampleLook()).contains("\"#FF0000\""));
}

TEST(ChartTemplateTest, RefusesBadFilesAndIgnoresUnknownKeys)
{
    struct Case {
        QByteArray bytes;
        bool valid;
    };
    // Only the expected format at version 1 is read, and unknown keys such as "extra" are skipped.
    // A wrong version, another format, a missing version, cut-off JSON, a top-level array and
    // input over MaximumChartTemplateSize are each refused.
    const Case cases[] = {
        {R"({"format":"pelagon-chart-template","version":1,"extra":{"x":1},"series":[{"colour":"#00FF00","axis":"left","size":3}]})",
         true},
        {R"({"format":"pelagon-chart-template","version":2})", false},
        {R"({"format":"other","version":1})", false},
        {R"({"format":"pelagon-chart-template"})", false},
        {"{\"format\":", false},
        {"[1,2]", false},
        {QByteArray(MaximumChartTemplateSize + 1, ' '), false},
    };
    for (const Case &c : cases) {
        QString error;
        const std::optional<TChartLook> look = ReadChartTemplate(c.bytes, error);
        EXPECT_EQ(look.has_value(), c.valid) << c.bytes.left(60).toStdString();
        // The error is empty exactly when the read succeeds.
        EXPECT_EQ(error.isEmpty(), c.valid);
    }
    QString error;
    const std::optional<TChartLook> look = ReadChartTemplate(cases[0].bytes, error);
    ASSERT_TRUE(look);
    ASSERT_EQ(look->Series.size(), 1u);
    // "axis":"left" reads as TemplateLeftAxis, and "#00FF00" as the opaque 0xff00ff00.
    EXPECT_EQ(look->Series[0].Axis, TemplateLeftAxis);
    EXPECT_EQ(look->Series[0].Colour, 0xff00ff00u);
}

class ChartTemplateFolderTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    // The folder lies two levels below a new temporary root, so Ensure has to create it.
    QString Folder() const { return root.filePath(QStringLiteral("Templates/GMT")); }
};

TEST_F(ChartTemplateFolderTest, SavesNumberedPairsAndListsThemByName)
{
    // Type 12 with 4 columns gives names beginning "13_4-".
    const TChartTemplateFolder folder(Folder(), 12, 4);
    QString error;
    ASSERT_TRUE(folder.Ensure(error)) << error.toStdString();
    // The first name is numbered 1, and each save moves NextName on by one.
    EXPECT_EQ(folder.NextName(), "13_4-1.sct");
    ASSERT_TRUE(folder.Save(folder.NextName(), SampleLook(), QStringLiteral("Warm days"),
                            QStringLiteral("Measurement time:"), error));
    EXPECT_TRUE(QFile::exists(folder.PathOf(QStringLiteral("13_4-1.desc"))));
    EXPECT_EQ(folder.NextName(), "13_4-2.sct");
    ASSERT_TRUE(folder.Save(folder.NextName(), SampleLook(), QStringLiteral("Second"), QStringLiteral("Zeit:"), error));
    // Another type or column count is not listed.
    ASSERT_TRUE(TChartTemplateFolder(Folder(), 12, 5).Save(QStringLiteral("13_5-1.sct"), SampleLook(), {}, {}, error));
    EXPECT_EQ(folder.List(), QStringList({"13_4-1.sct", "13_4-2.sct"}));

    const TChartTemplateFolder::TDescription description = folder.Description(QStringLiteral("13_4-2.sct"));
    EXPECT_EQ(description.Text, "Second");
    EXPECT_EQ(description.TimeTitlePrefix, QStringLiteral("Zeit:"));

    const std::optional<TChartLook> look = folder.Load(QStringLiteral("13_4-1.sct"), error);
    ASSERT_TRUE(look);
    EXPECT_EQ(*look, SampleLook());
}

TEST_F(ChartTemplateFolderTest, DeleteReportsTheMissingDescription)
{
    const TChartTemplateFolder folder(Folder(), 12, 4);
    QString error;
    ASSERT_TRUE(folder.Ensure(error));
    ASSERT_TRUE(folder.Save(QStringLiteral("13_4-1.sct"), SampleLook(), QStringLiteral("x"), QStringLiteral("y"), error));
    // With the description gone, Description returns empty text and no prefix, and Delete still
    // removes the template while reporting the file it could not delete.
    QFile::remove(folder.PathOf(QStringLiteral("13_4-1.desc")));
    const TChartTemplateFolder::TDescription description = folder.Description(QStringLiteral("13_4-1.sct"));
    EXPECT_EQ(description.Text, "");
    EXPECT_FALSE(description.TimeTitlePrefix.has_value());
    EXPECT_EQ(folder.Delete(QStringLiteral("13_4-1.sct")), QStringList({"Unable to delete 13_4-1.desc"}));
    EXPECT_TRUE(folder.List().isEmpty());
}

TEST_F(ChartTemplateFolderTest, BadFilesAndFoldersAreNamed)
{
    const TChartTemplateFolder folder(Folder(), 22, 3);
    QString error;
    ASSERT_TRUE(folder.Ensure(error));
    // Content that is not JSON fails to load, and the error names the file's path.
    WriteFile(folder.PathOf(QStringLiteral("23_3-1.sct")), "not json");
    EXPECT_FALSE(folder.Load(QStringLiteral("23_3-1.sct"), error));
    EXPECT_TRUE(error.contains(folder.PathOf(QStringLiteral("23_3-1.sct"))));

    // A file where the folder should be.
    WriteFile(root.filePath(QStringLiteral("Blocked")), "x");
    const TChartTemplateFolder blocked(root.filePath(QStringLiteral("Blocked/GMT")), 22, 3);
    error.clear();
    EXPECT_FALSE(blocked.Ensure(error));
    EXPECT_TRUE(error.contains(QStringLiteral("Blocked")));
}

TEST_F(ChartTemplateFolderTest, AFailedDescriptionTakesTheTemplateWithIt)
{
    const TChartTemplateFolder folder(Folder(), 12, 4);
    QString error;
    ASSERT_TRUE(folder.Ensure(error));
    // A folder in the description's place makes its writing fail.
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("13_4-1.desc")));
    EXPECT_FALSE(folder.Save(QStringLiteral("13_4-1.sct"), SampleLook(), QStringLiteral("x"), QStringLiteral("y"), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(folder.PathOf(QStringLiteral("13_4-1.sct"))));
}

// A template or description that is there but cannot be read is told with
// the reason, never taken for a missing one; a missing description still
// reads as empty and leaves the prefix alone.
TEST_F(ChartTemplateFolderTest, AFileThatCannotBeReadIsToldWithItsReason)
{
    const TChartTemplateFolder folder(Folder(), 12, 4);
    QString error;
    ASSERT_TRUE(folder.Ensure(error));
    // A folder where a file should be cannot be read as one.
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("13_4-1.sct")));
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("13_4-1.desc")));
    const QString reason = QStringLiteral("\": file to open is a directory");

    EXPECT_FALSE(folder.Load(QStringLiteral("13_4-1.sct"), error));
    EXPECT_EQ(error, "Cannot read file \"" + QDir::toNativeSeparators(folder.PathOf(QStringLiteral("13_4-1.sct"))) + reason);

    // An unreadable description reports its reason in Error, while a missing one (13_4-2) has an
    // empty Error.
    const TChartTemplateFolder::TDescription unreadable = folder.Description(QStringLiteral("13_4-1.sct"));
    EXPECT_EQ(unreadable.Text, "");
    EXPECT_FALSE(unreadable.TimeTitlePrefix.has_value());
    EXPECT_EQ(unreadable.Error,
              "Cannot read file \"" + QDir::toNativeSeparators(folder.PathOf(QStringLiteral("13_4-1.desc"))) + reason);

    const TChartTemplateFolder::TDescription missing = folder.Description(QStringLiteral("13_4-2.sct"));
    EXPECT_EQ(missing.Error, QString());
    EXPECT_FALSE(missing.TimeTitlePrefix.has_value());
}

// A template and its description are one: a save that fails at either file,
// while writing or while taking the name, leaves the older template of that
// name and its description as they were, and no second name behind.
TEST_F(ChartTemplateFolderTest, ATemplateAndItsDescriptionAreReplacedTogetherOrNotAtAll)
{
    const TChartTemplateFolder folder(Folder(), 12, 4);
    const QString sct = folder.PathOf(QStringLiteral("13_4-1.sct"));
    const QString desc = folder.PathOf(QStringLiteral("13_4-1.desc"));
    struct Case {
        const char *what;
        TWriteFault fault;
        QString error;
    };
    // One fault is injected per case: no space while writing the .desc, or EBUSY while moving the
    // .desc or the .sct to its name. The expected message differs between the writing step and the
    // naming step.
    const Case cases[] = {
        {"the description cannot be written", {QStringLiteral(".desc")},
         "Cannot write file \"" + QDir::toNativeSeparators(desc) + "\": No space left on device"},
        {"the description cannot take its name", {QStringLiteral(".desc"), 1, 0, EBUSY, TFaultStep::Rename},
         "Cannot save file \"" + QDir::toNativeSeparators(desc) + "\": Device or resource busy"},
        {"the template cannot take its name", {QStringLiteral(".sct"), 1, 0, EBUSY, TFaultStep::Rename},
         "Cannot save file \"" + QDir::toNativeSeparators(sct) + "\": Device or resource busy"},
    };
    // The newer look differs only in its background, so a half-made replacement would show on
    // load.
    TChartLook newer = SampleLook();
    newer.Background = 0xff102030u;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder holding only the older pair.
        QDir(Folder()).removeRecursively();
        QString error;
        ASSERT_TRUE(folder.Ensure(error));
        ASSERT_TRUE(folder.Save(QStringLiteral("13_4-1.sct"), SampleLook(), QStringLiteral("Older"),
                                QStringLiteral("Measurement time:"), error));
        {
            // The fault holds only inside this block, so the checks below read with normal file
            // access.
            const ScopedWriteFault fault(c.fault);
            EXPECT_FALSE(folder.Save(QStringLiteral("13_4-1.sct"), newer, QStringLiteral("Newer"),
                                     QStringLiteral("Zeit:"), error));
        }
        EXPECT_EQ(error, c.error);
        const std::optional<TChartLook> look = folder.Load(QStringLiteral("13_4-1.sct"), error);
        ASSERT_TRUE(look) << error.toStdString();
        EXPECT_EQ(*look, SampleLook());
        const TChartTemplateFolder::TDescription description = folder.Description(QStringLiteral("13_4-1.sct"));
        EXPECT_EQ(description.Text, "Older");
        EXPECT_EQ(description.TimeTitlePrefix, QStringLiteral("Measurement time:"));
        // Hidden and system entries are listed too, so any file left from the failed save would
        // show here.
        EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  (QStringList{"13_4-1.desc", "13_4-1.sct"}));
    }
}

} // namespace
} // namespace pelagon
