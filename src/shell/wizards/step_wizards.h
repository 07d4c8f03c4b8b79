#pragma once

#include "core/model/logger_type.h"
#include "sequences/constants/constants_wizard.h"
#include "shell/settings_dialogs/battery_life_wizard.h"
#include "shell/main_menu.h"
#include "shell/wizards/wizard_handler.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class QAction;

namespace pelagon {

// The "Wizards" menu's step wizards, each made by its registration routine
// with its menu item (the main window's creation calls them) and kept until
// FreeStepWizards. Their steps call the main window through
// WizardOperations().
struct TStepWizards {
    std::unique_ptr<TWizardHandler> StartRecorder;
    std::unique_ptr<TWizardHandler> RetrieveAndView;
    std::unique_ptr<TWizardHandler> QuickRetrieve;
    std::unique_ptr<TWizardHandler> ConvertDirectory;
    std::unique_ptr<TWizardHandler> ComPort;
    std::unique_ptr<TWizardHandler> Rf;
    std::unique_ptr<TWizardHandler> NewConstants;
    std::unique_ptr<TWizardHandler> BatteryLife;
};
TStepWizards &StepWizards();
void FreeStepWizards();

void RegisterStartRecorderWizard(QAction *menuItem);
void RegisterRetrieveAndViewWizard(QAction *menuItem);
void RegisterQuickRetrieveWizard(QAction *menuItem);
void RegisterConvertDirectoryWizard(QAction *menuItem);
// The titles depend on the recorder type at start-up: type 0 is cabled.
void RegisterComPortWizard(QAction *menuItem, TLoggerType typeAtStartUp);
void RegisterRfWizard(QAction *menuItem);
// "Insert New Calibration Constants" and "Change Battery Life": their steps
// come with the parts the main window fills in.
void RegisterNewConstantsWizard(QAction *menuItem, const TConstantsWizardParts &parts);
void RegisterBatteryLifeWizard(QAction *menuItem, TBatteryWizardActions actions);

// Steps of these wizards.
// With onlyInMultiMode nothing happens unless NmsMultiMode is on; on Yes the
// menu item runs again once this run has ended. Always 1.
std::uint8_t RepeatStep(QAction *menuItem, bool onlyInMultiMode);
// The sleep command; always 1.
std::uint8_t DisconnectStep(QString *context, int mode);
// Retrieve without reports, mode 0.
std::uint8_t QuickRetrieveStep(QString *context, int mode);

inline constexpr char ComPortWizardCaption[] = "Com Port Wizard";
inline constexpr char YellowLightQuestion[] = "Did the yellow PC-com light turn on?";
inline constexpr char CableQuestion[] = "Is the KelvaraCom cable connected to this port?";
inline constexpr char NoOtherPortsText[] =
    "There are no other ports available, make sure that the cable/box is connected to the computer, turned on and "
    "not in use by any other program";
// Walks the serial ports, the one the settings name first, then the system's
// others: each that opens is set as the link's port and powered, and the
// user asked whether the light came on (or the cable is there). Yes keeps it
// (1, settings saved); No goes on; Cancel, or no port left, restores the
// port the settings had and closes it (0). The main window's port-opening
// routine calls it for its port step.
std::uint8_t ComPortSearchStep(QString *context, int mode);

// The radio type to start; passed (1) without a dialog while a recorder is
// on-line, whose type stays.
std::uint8_t RfRecorderTypeStep(QString *context, int mode);
std::uint8_t RfCreateGroupStep(QString *context, int mode);
// Insert, connect and start one recorder after another: 2 after each start,
// 0 at the first failure or cancel.
std::uint8_t RfStartStep(QString *context, int mode);

// The companion's requests: 0x8000 answers 60 while a modal window is open,
// else queues the RF wizard (0x8001) and answers 30; 0x8001 runs it and
// answers 1.
inline constexpr std::uint32_t RfWizardQueryMessage = 0x8000;
inline constexpr std::uint32_t RunRfWizardMessage = 0x8001;
inline constexpr std::uint32_t RfWizardBusyAnswer = 60;
inline constexpr std::uint32_t RfWizardStartsAnswer = 30;
quint32 HandleRfWizardQuery(const QByteArray &payload);
quint32 HandleRunRfWizard(const QByteArray &payload);

// The Wizards menu as it opens: items shown or hidden, captions set.
std::vector<TPerTypeMenuItem> WizardMenuItems(TLoggerType type, bool recorderOnLine, bool productionMode);

// The Wizards menu's items whose wizards talk to the recorder or take its
// port: disabled, as the "&Recorder" menu is, while an online measurement
// or a test controller holds the link. Only the directory conversion works
// on files alone.
inline constexpr std::array<std::string_view, 8> WizardLinkItems{"SimpleWizard1",
                                                                  "Wizard_StartRecorder",
                                                                  "Wizard_RetrieveandViewData",
                                                                  "Wizard_QuickRetrieveandRestartRecorder",
                                                                  "Wizard_ComBoxConnection",
                                                                  "Wizard_ChangeBatteryLife",
                                                                  "InsertNewConstants",
                                                                  "WizardTelemetry"};

// The port wizard's step from the Wizards menu: refused while the recorder
// is on-line, as Settings > Communication refuses the same change (box
// PortOnLineRefusal, result 0); otherwise ComPortSearchStep.
std::uint8_t ComPortWizardStep(QString *context, int mode);

} // namespace pelagon
