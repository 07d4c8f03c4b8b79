/*
 * Gathers the shell's steps around a retrieval: whether to retrieve at all, copying the
 * measurement's result files into a numbered sequence folder, making folders, and naming the
 * recorder's state for the event log. The result files are the link's measurement base name plus
 * each extension that ResultExtensions builds from the current recorder type, its T variant, its
 * firmware and the recorder-files setup. The copy step takes them as one set and, on success,
 * records the .DAT copy in the shell state.
 */
#include "shell/retrieval/retrieve_command.h"

#include "core/util/kelvara_utils.h"
#include "core/model/current_logger.h"
#include "core/model/type_families.h"
#include "core/results/recorder_files_setup.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/connect/connect_sequence.h"
#include "platform/file_writer.h"
#include "platform/ini_file.h"
#include "shell/ask_remember.h"
#include "shell/groups/group_hook.h"
#include "shell/main_frame_state.h"
#include "shell/program_settings.h"
#include "shell/shell_state.h"

#include <QDir>
#include <QFileInfo>

namespace pelagon {

namespace {

QString CurrentDataBase()
{
    return Link().MeasurementBaseName;
}

// The list is built in a fixed order from the current type; removeDuplicates drops a kind the
// setup section repeats, so each file is copied once. Example: VostrelQVnr with firmware 1 gets no
// .BTD, with firmware 2 it does.
QStringList ResultExtensions()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    const TLoggerType type = logger.GetLoggerType();
    QStringList extensions{QStringLiteral(".DAT"), QStringLiteral(".CIT"), QStringLiteral(".DAB"),
                           QStringLiteral(".OOR")};
    const IniFile &setup = RecorderFilesSetup();
    for (const QString &kind : setup.ReadSection(RecorderFilesSetupSection(logger)))
        extensions.append(u'.' + kind.toUpper());
    if (!logger.IsTVariant())
        extensions.append(QStringLiteral(".BPD"));
    if (type == TesselCTDNr || type == TesselLogicCTDNr || type == VostrelCTDnr)
        extensions.append(QStringLiteral(".BCD"));
    extensions.append(QStringLiteral(".A90"));
    if (TiltTypes[type]) {
        extensions << QStringLiteral(".TNR") << QStringLiteral(".ACC");
        if (type != TesselTiltNr)
            extensions << QStringLiteral(".MNR") << QStringLiteral(".MHN") << QStringLiteral(".MAG");
    }
    extensions << QStringLiteral(".HAT") << QStringLiteral(".HAS");
    if (type == VostrelCTDnr || type == VostrelJXnr || type == VostrelTDNr ||
        (type == VostrelQVnr && logger.FirmwareVersion >= 2))
        extensions.append(QStringLiteral(".BTD"));
    extensions.removeDuplicates();
    return extensions;
}

} // namespace

bool AskRetrieveRecorderData(QWidget *parent)
{
    CoreState &core = Core();
    // 0 and 1 are stored answers and skip the question; any other value asks each time.
    if (core.AutoDataRetrieve == 0)
        return true;
    if (core.AutoDataRetrieve == 1)
        return false;
    bool remember = false;
    const bool yes = AskUserRemember(QStringLiteral("Retrieve recorder data?"), remember, parent);
    // Only a ticked box stores the answer, and the program settings file of the current type is
    // saved at once.
    if (remember) {
        core.AutoDataRetrieve = yes ? 0 : 1;
        TellSaveFailure(SaveProgramSettings, ProgramSettingsFile(core.CurrentLogger.GetLoggerType()));
    }
    return yes;
}

bool CopyResultFilesToSequenceFolder(QString *errorText, bool *cancelled)
{
    const auto fail = [errorText](const QString &text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    if (cancelled)
        *cancelled = false;
    // Example: sequence number 12 and base name M1 give the folder data path + "12" and copies
    // named 0-M1.DAT, 0-M1.CIT and so on.
    const QString folder = MainWindow().GetDataPath() + QString::number(Core().CurrentLogger.SeqNumber);
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("Cannot create ") + folder);
    const QString base = CurrentDataBase();
    const QString copyBase = folder + QStringLiteral("/0-") + QFileInfo(base).fileName();
    // The folder holds one retrieval's files: the copies replace the older
    // ones together or not at all.
    std::vector<TFileCopy> copies;
    for (const QString &extension : ResultExtensions())
        copies.push_back({base + extension, copyBase + extension});
    QString error;
    if (!CopyFilesForceDir(copies, &error, cancelled))
        return fail(error + ResultFilesWrittenText(copies));
    // The .DAT copy is noted, with its made-flag cleared, only after the whole set was copied.
    Shell().NumberedCopyFile = copyBase + QStringLiteral(".DAT");
    Shell().NumberedCopyMade = false;
    return true;
}

QString ResultFilesWrittenText(const std::vector<TFileCopy> &copies)
{
    QStringList written;
    // Only sources that exist are listed, so the text names what is really on disk.
    for (const TFileCopy &copy : copies)
        if (QFileInfo::exists(copy.Source))
            written.append(copy.Source);
    return QStringLiteral("\rThe result files themselves are written: ") + FileListText(written) + u'.';
}

bool EnsurePath(const QString &path)
{
    if (QDir().mkpath(path))
        return true;
    ShowLoggedFailure(QStringLiteral("There was an error creating the path:\r") + path, QString(),
                      MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
    return false;
}

QString RecorderStateText()
{
    const RegisterImage &rid = Core().RidImage;
    // A register image too short gives state 0, which reads as measurement.
    const int state = rid.size() >= 45 ? rid[45] : 0;
    return state >= 1 && state <= 3 ? QStringLiteral("sleep") : QStringLiteral("measurement");
}

} // namespace pelagon
