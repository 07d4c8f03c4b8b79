#pragma once

#include "core/model/logger_type.h"

#include <cstdint>
#include <memory>

class QApplication;

namespace pelagon {

class TMainForm;

// Set (to anything) to start without the about window as splash screen.
inline constexpr char NoSplashVariable[] = "PELAGON_NO_SPLASH";

// The start-up procedure, run before the message loop: byte order, edition,
// program folder and registry, the current recorder with the allowed types,
// the application title, the main window (shown) and the about window.
// Throws what the main window's creation throws (EKelvaraError "Cannot
// create " + folder). The caller owns the main window; the about window
// belongs to it.
std::unique_ptr<TMainForm> StartApplication(const RArrayOfLoggerType &allowedTypes, std::uint8_t edition);

// The program's main block: start-up, then the message loop until the main
// window closes. Returns the exit code: 0 after an orderly end, 1 when
// start-up failed (after telling the user why).
int RunMainBlock(QApplication &app);

// The end of the main block once the message loop has ended: the main window
// goes, then every window kept for the application's life
// (EndApplicationLifetime), before the application object goes.
void EndMainBlock(std::unique_ptr<TMainForm> mainForm);

} // namespace pelagon
