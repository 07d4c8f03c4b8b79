#pragma once

#include <QChar>
#include <QString>

#include <array>

namespace pelagon {

// The conventions used to turn dates, times and numbers into text and back.
// Format strings may contain "/" and ":", which stand for DateSeparator and
// TimeSeparator; "." and "," in number formats stand for DecimalSeparator and
// ThousandSeparator.
struct TFormatSettings {
    QChar DateSeparator = u'-';
    QChar TimeSeparator = u':';
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QString ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    QString LongDateFormat = QStringLiteral("dddd, d mmmm yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    // Indexed by month - 1.
    std::array<QString, 12> ShortMonthNames = {
        QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
        QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
        QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    std::array<QString, 12> LongMonthNames = {
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    // Indexed by DayOfWeek - 1, so Sunday comes first.
    std::array<QString, 7> ShortDayNames = {
        QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
        QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat")};
    std::array<QString, 7> LongDayNames = {
        QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),
        QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
        QStringLiteral("Saturday")};
};

// The program's starting point for every format-settings record.
const TFormatSettings &DefaultFormatSettings();

} // namespace pelagon
