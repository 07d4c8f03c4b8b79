#include "shell/groups/group_record.h"

#include "core/groups/logger_group.h"
#include "core/services/message_box.h"
#include "core/util/menu_paths.h"

namespace pelagon {

void TellGroupRecordNotSaved(const QString &done, const QString &reason, const QString &after)
{
    QString text = done.isEmpty() ? QString() : done + u'\r';
    text += QStringLiteral("The group's record could not be written:\r") + reason + u'\r' + after;
    ShowLoggedFailure(text, QStringLiteral("File handle error"), MB_OK | MB_ICONERROR,
                      QStringLiteral("Group record not saved"));
}

QString RecordLacksText(const QString &lacks, bool open)
{
    QString text = QStringLiteral("The record does not hold ") + lacks + u'.';
    if (open)
        text += QStringLiteral("\rThe group open in the program keeps what the record lacks and writes it there "
                               "with its next change, or at ") +
                CloseGroupMenuPath() + QStringLiteral(", once the record can be written.");
    return text;
}

bool ChangeOpenGroup(const QString &lacks, const std::function<void()> &change)
{
    try {
        change();
        return true;
    } catch (const EGroupSaveError &error) {
        TellGroupRecordNotSaved({}, error.Message(), RecordLacksText(lacks, true));
        return false;
    }
}

bool CloseOpenGroup()
{
    try {
        TLoggerGroup::CloseCurrent();
        return true;
    } catch (const EGroupSaveError &error) {
        TellGroupRecordNotSaved({}, error.Message(),
                                QStringLiteral("The group was not closed: it stays open in the program with all it "
                                               "holds.\r") +
                                    CloseGroupMenuPath() +
                                    QStringLiteral(" writes the record and closes the group once the record can be "
                                                   "written."));
        return false;
    }
}

} // namespace pelagon
