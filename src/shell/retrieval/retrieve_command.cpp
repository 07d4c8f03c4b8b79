#include "shell/retrieval/retrieve_command.h"

#include "conversion/state/conversion_state.h"
#include "core/util/kelvara_utils.h"
#include "core/images/image_timing.h"
#include "core/model/current_logger.h"
#include "core/model/type_families.h"
#include "core/results/recorder_files_setup.h"
#include "core/services/event_log.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/services/not_available.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/connect/connect_sequence.h"
#include "link/widgets/retrieve_form.h"
#include "platform/ini_file.h"
#include "shell/ask_remember.h"
#include "shell/groups/group_hook.h"
#include "shell/main_form.h"
#include "shell/program_settings.h"
#include "shell/recorder_settings/recorder_settings.h"
#include "shell/shell_state.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

namespace pelagon {

namespace {

const QString RetrieveCaption = QStringLiteral("Retrieve Data");

QString CurrentDataBase()
{
    return Link().MeasurementBaseName;
}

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

// The amount the confirmation names: the user's byte count, or the
// measurements the recorder holds.
QString AmountText()
{
    const TConnectState &state = ConnectState();
    if (state.UserByteCountChosen)
        return QString::number(state.UserByteCount > 0 ? state.UserByteCount : 100);
    return QString::number(Link().MeasurementCount);
}

} // namespace

bool AskRetrieveRecorderData(QWidget *parent)
{
    CoreState &core = Core();
    if (core.AutoDataRetrieve == 0)
        return true;
    if (core.AutoDataRetrieve == 1)
        return false;
    bool remember = false;
    const bool yes = AskUserRemember(QStringLiteral("Retrieve recorder data?"), remember, parent);
    if (remember) {
        core.AutoDataRetrieve = yes ? 0 : 1;
        LogFailure(SaveProgramSettings);
    }
    return yes;
}

void CopyResultFilesToSequenceFolder()
{
    const QString folder = MainWindow().GetDataPath() + QString::number(Core().CurrentLogger.SeqNumber);
    if (!QDir().mkpath(folder))
        throw EKelvaraError(QStringLiteral("Cannot create ") + folder);
    const QString base = CurrentDataBase();
    const QString copyBase = folder + QStringLiteral("/0-") + QFileInfo(base).fileName();
    for (const QString &extension : ResultExtensions())
        CopyFileForceDir(base + extension, copyBase + extension);
    Shell().NumberedCopyFile = copyBase + QStringLiteral(".DAT");
    Shell().NumberedCopyMade = false;
}

bool RetrieveAndConvert(TMainForm &form, bool showReports, int mode)
{
    CoreState &core = Core();
    ShellState &shell = Shell();
    TConnectState &state = ConnectState();
    if (!QDir().mkpath(core.DataDirectory)) {
        ShowKelvaraMessage(QStringLiteral("There was an error creating the path:\r") + core.DataDirectory, QString(),
                           MB_OK | MB_ICONSTOP);
        return false;
    }
    if (!core.RecorderOnLine) {
        ShowKelvaraMessage(QStringLiteral("The recorder is not on-line!\rStart by connecting to the recorder"),
                           RetrieveCaption, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    EventLog::Add(QStringLiteral("Retrieving data from recorder (") + core.CurrentLogger.RecorderID +
                  QLatin1Char(')'));

    if (!state.UserByteCountChosen && Link().MemoryUsedBytes <= 0) {
        const int answer =
            ShowKelvaraMessage(QStringLiteral("There are no measurements to retrieve\rDo you want to retrieve older data?"),
                               RetrieveCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer != IDYES) {
            EventLog::Add(QStringLiteral("No measurements to retrieve"));
            return answer == IDNO;
        }
        // The "Retrieve Data Options" dialog that sets a byte count of the
        // user's is not in this build.
        LogNotAvailable("RetrieveDataOptions");
        return false;
    }
    if (state.DataRetrieved || state.NothingToRetrieve || state.UserByteCountChosen) {
        QString text = state.DataRetrieved || state.NothingToRetrieve
                           ? QStringLiteral("Data is already retrieved")
                           : QStringLiteral("Data retrieval according to user definition");
        text += QStringLiteral("\rDo you want to retrieve data according to\ruser settings, i.e. ") + AmountText() +
                QStringLiteral(" data.\r");
        if (QFileInfo::exists(CurrentDataBase() + QStringLiteral(".DAT")))
            text += QStringLiteral("Note that previous data-file will be renamed/numbered and saved");
        if (ShowKelvaraMessage(text, RetrieveCaption, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
            EventLog::Add(QStringLiteral("Data retrieval canceled by user"));
            return false;
        }
        if (!state.HasData) {
            CopyRidImageToMid();
            DecodeMidTiming();
            MainWindow().CalcMidStartDateTime();
            WriteMidFile();
            Conversion().ReconIntervalsFromMid = true;
        }
    }

    shell.OnlineRunning = true;
    Link().ComErrorReporting = true;
    const std::int32_t received = RetrieveDataWithProgress(1, 0, &form);
    Link().ComErrorReporting = false;
    bool retrieved = false;
    if (received > 0) {
        const QString base = CurrentDataBase();
        form.UpdateRecentList(shell.RecentMeasurements, base + QStringLiteral(".MID"), false, QStringLiteral("LM"));
        LogFailure(SaveRecorderSettings);
        try {
            CopyResultFilesToSequenceFolder();
        } catch (const EKelvaraError &error) {
            ShowKelvaraMessage(error.Message(), RetrieveCaption, MB_OK | MB_ICONERROR);
        }
        if (mode == -1 || showReports) {
            MainWindow().ShowTextFile(base + QStringLiteral(".MIT"), false);
            MainWindow().ShowTextFile(base + QStringLiteral(".CIT"), false);
            if (core.CurrentLogger.GetLoggerType() == TesselGPSNr) {
                MainWindow().ShowTextFile(base + QStringLiteral(".GPS"), false);
                MainWindow().ShowTextFile(base + QStringLiteral(".POS"), false);
            }
            form.ViewDataFile(base + QStringLiteral(".DAT"), 1);
        }
        retrieved = true;
    } else if (!core.RecorderOnLine) {
        if (QAction *newType = form.MenuAction(QStringLiteral("FileNewRecorderType")))
            newType->setEnabled(true);
    }
    shell.OnlineRunning = false;
    return retrieved;
}

} // namespace pelagon
