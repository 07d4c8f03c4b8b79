#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace pelagon {

class TLoggerGroup;

// The sibling programs that take groups and files from this one: Pevo
// (program index 4) and Quillane (5). Each keeps the path of its executable
// as "Directory" in its own registry stand-in file, Kelvara/<name>.ini, and
// is running exactly when its companion server accepts a connection.

inline constexpr int PevoProgram = 4;
inline constexpr int QuillaneProgram = 5;

QString SiblingRegistryFile(const QString &programName);
// The stored executable path; empty when there is none.
QString SiblingExecutable(const QString &programName);
// False when the file cannot be written.
bool SetSiblingExecutable(const QString &programName, const QString &path);

// Starts a program without a shell; the process starter of tests records
// instead. True when it started.
using TProcessStarter = std::function<bool(const QString &program, const QStringList &arguments,
                                           const QString &workingDirectory)>;
TProcessStarter SetProcessStarter(TProcessStarter starter);
bool StartSiblingProcess(const QString &program, const QStringList &arguments, const QString &workingDirectory);

// The waits of the Pevo hand-off, shortened by tests.
struct TSiblingTimings {
    int LookCount = 3;       // looks for the started program
    int LookPauseMs = 100;   // between two looks
    int AnswerTimeoutMs = 2000;
};
TSiblingTimings &SiblingTimings();

// Hands a group to a sibling: 0 done, 1 no group, 2 the stored path is no
// executable, 3 it could not be started, 4 it did not come up, 5 it did not
// answer. Quillane takes the group file through TOpenQuillaneForm.OpenFile
// and answers 0.
int SendGroupToSibling(TLoggerGroup *group, int program);

// The texts of the result codes.
QString SendGroupResultText(int code);

// Installs SendGroupToSibling as the group sender of the running program.
void InstallSiblingGroupSender();

} // namespace pelagon
