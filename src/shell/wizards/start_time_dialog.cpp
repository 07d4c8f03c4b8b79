/*
 * Asks for a recorder's start date and time in a modal dialog that edits in UTC to the minute. The
 * start is written only when the dialog is accepted and the conversion back from QDateTime
 * succeeds; a cancel or a failed conversion returns false and leaves start as it was.
 */
#include "shell/wizards/start_time_dialog.h"

#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include <stdexcept>

namespace pelagon {

bool AskRecorderStartDateTime(TDateTime &start, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Recorder Start Date & Time"));
    auto *column = new QVBoxLayout(&dialog);
    auto *edit = new QDateTimeEdit(ToQDateTime(start), &dialog);
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    edit->setCalendarPopup(true);
    column->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    try {
        // FromQDateTime may throw std::invalid_argument; that is treated like a cancel.
        start = FromQDateTime(edit->dateTime());
    } catch (const std::invalid_argument &) {
        return false;
    }
    return true;
}

} // namespace pelagon
