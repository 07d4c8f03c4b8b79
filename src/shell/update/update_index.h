#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace pelagon {

// One file an update source offers.
struct TFile {
    QString Name;
    double Date = 0.0;      // days since 1899-12-30; 0 when the index gives none
    std::int32_t Size = 0;  // bytes
    QStringList Extra;      // names of files this one needs, fetched with it
};
using RArrayOfFile = std::vector<TFile>;

// Splits at every separator; consecutive separators give empty fields and a
// trailing empty field is dropped.
QStringList SplitAtChar(const QString &text, QChar separator);

// An index file's lines: ended by CR or CR LF (a lone LF also ends a line, so
// a file saved on a Unix server still reads).
QStringList SplitIndexLines(const QByteArray &data);

// A version "major.minor"; none for anything else.
struct TVersionNumber {
    bool Valid = false;
    std::uint32_t Major = 0;
    QString Fraction; // the digits after the point, compared as a decimal fraction
};
TVersionNumber ParseVersionNumber(const QString &text);
// -1, 0 or 1, comparing the two as decimal numbers (4.1 is above 4.07).
int CompareVersionNumbers(const TVersionNumber &a, const TVersionNumber &b);

// What the application index offers: the archive program + "." + version +
// ".zip" when the listed version is above ours, and the index lines for the
// change log (the dialog shows them from the version line on). A newer
// version whose size line is not a positive number is refused: without the
// size the archive cannot be checked, so nothing is offered and Refusal says
// why.
struct TApplicationOffer {
    RArrayOfFile Files;
    QStringList ChangeLog;
    QString Refusal;
};
TApplicationOffer ApplicationList(const QStringList &lines, const QString &ownVersion, const QString &programName);

// A PDF manual present in the local help folder.
struct TLocalFile {
    QString Name;
    double Date = 0.0;
    std::int64_t Size = 0;
};
// Help index lines "name TAB date TAB size"; a manual is offered when it is
// missing locally or listed as newer (by more than two seconds, the file
// systems' date resolution). Names other than plain PDF names and malformed
// lines are skipped.
RArrayOfFile HelpFileList(const QStringList &lines, const std::vector<TLocalFile> &localFiles);
bool IsValidHelpFileName(const QString &name);

// The local files of a folder matching a wildcard mask (name, date, size).
std::vector<TLocalFile> ListLocalFiles(const QString &folder, const QString &mask);

} // namespace pelagon
