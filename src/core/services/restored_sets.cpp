#include "core/services/restored_sets.h"

#include "core/services/message_box.h"
#include "platform/set_commit.h"

namespace pelagon {

QString RestoredSetText(const TRecoveredSet &set)
{
    QString text = QStringLiteral("The program ended while it replaced a set of files in ") + set.Folder +
                   QStringLiteral(".\r");
    const QString names = set.Names.join(QStringLiteral(", "));
    if (set.Restored) {
        text += set.NewerSet ? QStringLiteral("The new set was completed: ")
                             : QStringLiteral("The older set was put back: ");
        return text + names + u'.';
    }
    if (!set.Names.isEmpty())
        text += QStringLiteral("The set (") + names + QStringLiteral(") could not be restored:\r");
    text += set.ErrorText;
    if (set.RecordKept)
        text += QStringLiteral("\rThe program tries again at its next start and before it next replaces files "
                               "there.");
    return text;
}

void TellRestoredSet(const TRecoveredSet &set)
{
    ShowLoggedFailure(RestoredSetText(set), QString::fromLatin1(RestoredSetCaption),
                      MB_OK | (set.Restored ? MB_ICONWARNING : MB_ICONERROR));
}

void InstallRestoredSetTeller()
{
    SetCommitRecoveryListener(TellRestoredSet);
}

} // namespace pelagon
