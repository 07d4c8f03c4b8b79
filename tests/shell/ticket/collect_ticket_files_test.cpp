/*
 * Tests CollectTicketFiles, which turns a TTicket and its TTicketSources into entries named by a
 * folder inside the ticket and a file name. Touch creates an empty file and any folders above it.
 * Names takes the entry names in the order they are returned, so each comparison also checks that
 * order.
 */
#include "shell/ticket/ticket.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace pelagon {
namespace {

void Touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

QStringList Names(const std::vector<TTicketEntry> &entries)
{
    QStringList names;
    for (const TTicketEntry &entry : entries)
        names.append(entry.EntryName);
    return names;
}

TEST(CollectTicketFiles, TakesTheRecorderFilesOfItsSequenceOnly)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    // The recorder is A123 and the sequence 3; B99.RID and the other sequence numbers serve as
    // files that must not be taken.
    for (const char *name : {"A123.RID", "A123.INI", "x3A123.MID", "3A123.LF9", "13A123.MID", "23A123.MID", "4A123.MID",
                             "B99.RID"})
        Touch(data + QLatin1Char('/') + QString::fromLatin1(name));
    // A symbolic link named like a sequence-3 RID, which the first choice leaves out.
    QFile::link(data + QStringLiteral("/A123.RID"), data + QStringLiteral("/link3A123.RID"));
    TTicket ticket;
    ticket.IncludeLog = ticket.IncludeIni = false;
    TTicketSources sources;
    sources.DataPath = data;
    sources.RecorderId = QStringLiteral("A123");
    sources.SequenceNumber = QStringLiteral("3");
    ticket.RecorderData = 1;
    // With RecorderData 1 the entries are 3A123.LF9, A123.INI, A123.RID and x3A123.MID;
    // 13A123.MID, 23A123.MID and 4A123.MID are not taken.
    EXPECT_EQ(Names(CollectTicketFiles(ticket, sources)),
              (QStringList{"Recorder/3A123.LF9", "Recorder/A123.INI", "Recorder/A123.RID", "Recorder/x3A123.MID"}));
    ticket.RecorderData = 2;
    // RecorderData 2 gives seven entries, and 0 gives none.
    EXPECT_EQ(CollectTicketFiles(ticket, sources).size(), 7u);
    ticket.RecorderData = 0;
    EXPECT_TRUE(CollectTicketFiles(ticket, sources).empty());
}

TEST(CollectTicketFiles, TakesLogsSettingsAndAddedFilesThatExist)
{
    QTemporaryDir dir;
    Touch(dir.filePath(QStringLiteral("log/Pelagon.log")));
    Touch(dir.filePath(QStringLiteral("log/other.txt")));
    Touch(dir.filePath(QStringLiteral("config/Pelagon.ini")));
    Touch(dir.filePath(QStringLiteral("config/Sibling.ini")));
    Touch(dir.filePath(QStringLiteral("types/A123.ini")));
    Touch(dir.filePath(QStringLiteral("shot.jpg")));
    TTicket ticket;
    // gone.jpg is never created, so only shot.jpg is taken.
    ticket.Images = {dir.filePath(QStringLiteral("shot.jpg")), dir.filePath(QStringLiteral("gone.jpg"))};
    TTicketSources sources;
    sources.LogFolder = dir.filePath(QStringLiteral("log"));
    sources.SettingsFiles = {dir.filePath(QStringLiteral("config/Pelagon.ini"))};
    sources.RecorderIniFolder = dir.filePath(QStringLiteral("types"));
    EXPECT_EQ(Names(CollectTicketFiles(ticket, sources)),
              (QStringList{"Images/shot.jpg", "LOG/Pelagon.log", "INI/Pelagon.ini", "Recorder INI/A123.ini"}));
}

} // namespace
} // namespace pelagon
