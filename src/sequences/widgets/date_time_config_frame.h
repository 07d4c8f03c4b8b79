#pragma once

#include "platform/date_time.h"

#include <QWidget>

class QDateEdit;
class QSpinBox;

namespace pelagon {

// The start date and time of the sequence dialogs: a date picker that goes
// back no further than 3 July 2001, hour and minute spins. Seconds are
// always 0.
class TDateTimeConfigFrame : public QWidget {
public:
    explicit TDateTimeConfigFrame(QWidget *parent = nullptr);

    TDateTime GetDate() const;
    TDateTime GetTime() const;
    TDateTime GetDateTime() const;
    void SetDate(TDateTime date);
    void SetTime(TDateTime time);
    void SetDateTime(TDateTime dateTime);

    QDateEdit *StartDatePck = nullptr;
    QSpinBox *StartTimeHourSpn = nullptr;
    QSpinBox *StartTimeMinSpn = nullptr;
};

} // namespace pelagon
