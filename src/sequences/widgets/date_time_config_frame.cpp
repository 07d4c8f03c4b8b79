/*
 * Builds a row with a date picker and hour and minute spins, and converts between those controls
 * and TDateTime. A TDateTime's whole part counts days from DayZero and its fraction is the time of
 * day. The getters build the two parts and add them; the setters split a value back, dropping
 * seconds and milliseconds.
 */
#include "sequences/widgets/date_time_config_frame.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

#include <cmath>

namespace pelagon {

namespace {

// Day 0 of TDateTime is 30 December 1899.
const QDate DayZero(1899, 12, 30);

} // namespace

TDateTimeConfigFrame::TDateTimeConfigFrame(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    StartDatePck = new QDateEdit(this);
    StartDatePck->setObjectName(QStringLiteral("StartDatePck"));
    StartDatePck->setCalendarPopup(true);
    StartDatePck->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    StartDatePck->setMinimumDate(QDate(2001, 7, 3));
    StartTimeHourSpn = new QSpinBox(this);
    StartTimeHourSpn->setObjectName(QStringLiteral("StartTimeHourSpn"));
    StartTimeHourSpn->setRange(0, 23);
    StartTimeMinSpn = new QSpinBox(this);
    StartTimeMinSpn->setObjectName(QStringLiteral("StartTimeMinSpn"));
    StartTimeMinSpn->setRange(0, 59);
    row->addWidget(new QLabel(QStringLiteral("Start date:"), this));
    row->addWidget(StartDatePck);
    row->addWidget(new QLabel(QStringLiteral("Start time:  Hour"), this));
    row->addWidget(StartTimeHourSpn);
    row->addWidget(new QLabel(QStringLiteral("Min"), this));
    row->addWidget(StartTimeMinSpn);
}

TDateTime TDateTimeConfigFrame::GetDate() const
{
    // Whole days from DayZero, e.g. 31 December 1899 gives 1.0; the time part is always 0.
    return TDateTime(static_cast<double>(DayZero.daysTo(StartDatePck->date())));
}

TDateTime TDateTimeConfigFrame::GetTime() const
{
    return EncodeTime(StartTimeHourSpn->value(), StartTimeMinSpn->value(), 0, 0);
}

TDateTime TDateTimeConfigFrame::GetDateTime() const
{
    // The sum relies on GetDate being a whole number of days, so the time from EncodeTime lands
    // within that day.
    return TDateTime(GetDate().value + GetTime().value);
}

void TDateTimeConfigFrame::SetDate(TDateTime date)
{
    // floor picks the day the value lies in, so 2.75 shows day 2. Unlike truncation it also rounds
    // negative values down, e.g. -0.25 goes to day -1, before the picker's minimum date applies.
    StartDatePck->setDate(DayZero.addDays(static_cast<qint64>(std::floor(date.value))));
}

void TDateTimeConfigFrame::SetTime(TDateTime time)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    // Only hour and minute reach the spins; second and msec are decoded and dropped.
    DecodeTime(time, hour, minute, second, msec);
    StartTimeHourSpn->setValue(hour);
    StartTimeMinSpn->setValue(minute);
}

void TDateTimeConfigFrame::SetDateTime(TDateTime dateTime)
{
    SetDate(dateTime);
    SetTime(dateTime);
}

} // namespace pelagon
