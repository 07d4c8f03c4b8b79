#include "core/services/restored_sets.h"

#include "core/services/message_box.h"
#include "platform/set_commit.h"

namespace pelagon {

QString RestoredSetText(const TRecoveredSet &set)
{
    const QString names = set.Names.join(QStringLiteral(", "));
    QString text;
    if (set.ProgramUpdate) {
        text = QStringLiteral("The program ended while an update replaced its files in ") + set.Folder +
               QStringLiteral(".\r");
        if (set.Restored)
            return text + (set.NewerSet ? QStringLiteral("The update was completed: ") + names + u'.'
                                        : QStringLiteral("The older files were put back: ") + names +
                                              QStringLiteral(".\rThe update was not applied; Help > Check for "
                                                             "Updates offers it again."));
    } else {
        text = QStringLiteral("The program ended while it replaced a set of files in ") + set.Folder +
               QStringLiteral(".\r");
        if (set.Restored)
            return text +
                   (set.NewerSet ? QStringLiteral("The new set was completed: ")
                                 : QStringLiteral("The older set was put back: ")) +
                   names + u'.';
    }
    if (!set.Names.isEmpty())
        text += (set.ProgramUpdate ? QStringLiteral("The files (") : QStringLiteral("The set (")) + names +
                QStringLiteral(") could not be restored:\r");
    text += set.ErrorText;
    if (set.RecordKept)
        text += set.ProgramUpdate ? QStringLiteral("\rThe program tries again at its next start and before it "
                                                   "next applies an update.")
                                  : QStringLiteral("\rThe program tries again at its next start and before it "
                                                   "next replaces files there.");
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
