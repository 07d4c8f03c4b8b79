#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace pelagon {

// A support ticket as the compose form fills it.
struct TTicket {
    QString Name;
    QString Email;
    QString Category;    // "3" .. "7"
    QString Subject;
    QString Description; // with the category line and the list of included files
    std::uint8_t RecorderData = 0; // 0 none, 1 current recorder sequence, 2 all recorder sequences
    bool IncludeLog = true;
    bool IncludeScreenshot = true;
    bool IncludeSystemInfo = true;
    bool IncludeIni = true;
    QStringList Images;
    QStringList Files;
};

// Where the ticket's automatic files come from.
struct TTicketSources {
    QString LogFolder;          // "*.log"
    QStringList SettingsFiles;  // this program's own settings files
    QString RecorderIniFolder;  // "*.ini"
    QString DataPath;           // recorder files
    QString RecorderId;
    QString SequenceNumber;
};

// One file of the archive: its name there and the file it is read from.
struct TTicketEntry {
    QString EntryName;
    QString Path;
};

// The files the ticket carries besides the screenshot and the system
// information: regular files only, links not followed, in the order the
// archive lists them. Files of sequence 3 do not include those of 13 or 23.
std::vector<TTicketEntry> CollectTicketFiles(const TTicket &ticket, const TTicketSources &sources);

// The list caption of an added file: "name (folder)".
QString TicketFileCaption(const QString &fileName);

// The five fields of the wire message: each a 32-bit little-endian count of
// UTF-16 code units followed by those units, little-endian.
QByteArray EncodeTicketFields(const TTicket &ticket);

} // namespace pelagon
