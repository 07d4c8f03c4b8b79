/*
 * Maps recorder types to out-of-range limit forms and wires the main form's reconversion menu
 * actions to their dialogs. Each action runs a dialog that returns true on OK and then saves the
 * settings the dialog belongs to. Most reconversion definitions save the recorder settings, TSD
 * and ROC save the program settings, and the out-of-range forms save through SaveOorSettings. The
 * recorder type is read from the current logger each time an action fires, not when the actions
 * are connected.
 */
#include "shell/reconversion/reconversion_commands.h"

#include "conversion/widgets/angle_definition_forms.h"
#include "conversion/widgets/channel_definition_forms.h"
#include "conversion/widgets/data_definition_form.h"
#include "conversion/widgets/derived_file_forms.h"
#include "conversion/widgets/oor_limit_forms.h"
#include "core/model/type_families.h"
#include "core/services/main_window_services.h"
#include "core/state/core_state.h"
#include "core/widgets/menu_command.h"
#include "shell/main_form_host.h"

#include <QAction>
#include <QMainWindow>

#include <utility>

namespace pelagon {

TOorFormKind OorFormForType(TLoggerType type)
{
    switch (type) {
    case VostrelOrviNr:
    case TesselHeartNr:
    case TesselHulmaRFNr:
    case TesselHeartRFnr:
    case TesselIrvaRFnr:
    case TesselSarvoHRTnr:
        return TOorFormKind::Temperature;
    case TesselCTDNr:
    case TesselLogicCTDNr:
    case VostrelCTDnr:
        return TOorFormKind::Ctd;
    case Vostrel3DNr:
        return TOorFormKind::ThreeAxis;
    case TesselPRNr:
    case TesselCompassNr:
    case TesselLogicPRNr:
        return TOorFormKind::TwoAxis;
    default:
        break;
    }
    // Unlisted types above VostrelTDNr in the enum, and ltHalvane, open no form; the remaining
    // lower values get the temperature-depth form.
    if (type == ltHalvane || static_cast<int>(type) > static_cast<int>(VostrelTDNr))
        return TOorFormKind::None;
    return TOorFormKind::TemperatureDepth;
}

namespace {

TLoggerType CurrentType()
{
    return Core().CurrentLogger.GetLoggerType();
}

void SaveRecorder()
{
    MainWindow().SaveRecorderSettings();
}

// The out-of-range settings belong to the program settings, and to the
// recorder's own file when a recorder is connected.
void SaveOorSettings()
{
    MainWindow().SaveProgramSettings();
    if (!Core().CurrentLogger.NotConnected)
        MainWindow().SaveRecorderSettings();
}

bool ExecuteOorForm(TLoggerType type)
{
    switch (OorFormForType(type)) {
    case TOorFormKind::Temperature:
        return ExecuteDefTOORForm();
    case TOorFormKind::TemperatureDepth:
        return ExecuteDefTDOORForm();
    case TOorFormKind::Ctd:
        return ExecuteDefCTDOORForm();
    case TOorFormKind::ThreeAxis:
        return ExecuteDef3DOORForm();
    case TOorFormKind::TwoAxis:
        return ExecuteDef2DOORForm();
    case TOorFormKind::None:
        break;
    }
    // TOorFormKind::None ends here with false, so the SettingsOOR handler saves nothing and skips
    // the correction dialog.
    return false;
}

} // namespace

void ConnectReconversionCommands(IMainFormHost &form)
{
    // The helper uses form only while connecting. Each connected handler keeps just the function
    // pointer and saves the recorder settings when it returns true.
    const auto on = [&form](const char *name, bool (*execute)()) {
        ConnectMenuCommand(form.MenuAction(QString::fromLatin1(name)), form.Window(), [execute] {
            if (execute())
                SaveRecorder();
        });
    };
    // Its correction outside the temperature calibration range is a program setting.
    ConnectMenuCommand(form.MenuAction(QStringLiteral("EditReconvertDataDefinition")), form.Window(), [] {
        if (!ExecuteDRForm())
            return;
        SaveRecorder();
        MainWindow().SaveProgramSettings();
    });
    on("EditReconTemp", ExecuteDRTForm);
    on("EditReconInnerTemp", ExecuteDRTiForm);
    on("EditReconPres", ExecuteDRPForm);
    on("ReconLightDef", ExecuteDRLForm);
    on("ReconSaltDef", ExecuteDRSForm);
    // A captureless lambda converts to the function pointer that on expects. The type test runs at
    // click time: Vostrel3DNr opens the 3D form and any other type the tilt form.
    on("EditRecon3D", [] { return CurrentType() == Vostrel3DNr ? ExecuteD3DRForm() : ExecuteTiltForm(); });
    // PitchRollTypes is indexed by the current type: a pitch/roll type opens the 2D form, and any
    // other type the compass form.
    on("EditRecon2D", [] { return PitchRollTypes[CurrentType()] ? ExecuteD2DRForm() : ExecuteDCompassForm(); });
    on("Position", ExecutePosForm);
    on("ReconHeartDef", ExecuteDRHForm);

    // The .TSD and .ROC settings are program settings.
    for (const auto &[name, dialog] : {std::pair{"SettingsTSD", &ExecuteTSDForm}, std::pair{"SettingsROC", &ExecuteROCForm}})
        // An init-capture, as clang 14 cannot capture a structured binding.
        ConnectMenuCommand(form.MenuAction(QString::fromLatin1(name)), form.Window(), [execute = dialog] {
            if (execute())
                MainWindow().SaveProgramSettings();
        });

    ConnectMenuCommand(form.MenuAction(QStringLiteral("SettingsOOR")), form.Window(), [] {
        // The correction dialog follows only after a limit form was opened and accepted. Each
        // accepted dialog saves on its own, so cancelling the second one keeps the first one's
        // changes.
        if (!ExecuteOorForm(CurrentType()))
            return;
        SaveOorSettings();
        if (ExecuteDEfOorCorrForm())
            SaveOorSettings();
    });
    ConnectMenuCommand(form.MenuAction(QStringLiteral("SettingsOORCorrection")), form.Window(), [] {
        if (ExecuteDEfOorCorrForm())
            SaveOorSettings();
    });
}

} // namespace pelagon
