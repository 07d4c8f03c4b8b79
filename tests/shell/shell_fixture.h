#pragma once

#include "conversion/state/conversion_state.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/log_test_home.h"
#include "core/services/main_window_services.h"
#include "core/model/type_tables.h"
#include "platform/app_paths.h"
#include "sequences/sequence_definition.h"
#include "platform/ini_file.h"
#include "shell/edition.h"
#include "shell/program_settings.h"
#include "shell/registry_values.h"
#include "shell/shell_state.h"
#include "support/fake_link.h"
#include "support/recording_services.h"

#include <gtest/gtest.h>

#include <QFile>

namespace pelagon::test {

using testing::FakePortPath;

// Every test starts from the state of a fresh start, with every writable
// folder in a temporary folder of its own, and leaves that state behind. The
// link object works on an in-memory recorder port named by the "Port"
// setting (FakePortPath) and on a virtual clock.
class ShellFixture : public ::testing::Test, protected testing::FakeLink {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        RemoveFakeLink();
        ResetProgramState();
    }

    // The state of a fresh start, with a fresh link object.
    void Reset()
    {
        ResetProgramState();
        InstallFakeLink();
    }

    static void ResetProgramState()
    {
        ResetCoreState();
        ResetConversionState();
        ResetLinkState();
        InstallRecordingMainWindow();
        ResetShellState();
        ResetSequenceSettings();
        ResetVariableTypeTables();
        ResetRegistry();
        SetApplicationTitle(QString());
        UseDefaultDataFolder(false);
    }

    // The per-type settings file with this "Port" setting, as the user left it.
    static void WritePortSetting(TLoggerType type, const QString &port)
    {
        ASSERT_TRUE(EnsureFolder(ProgramSettingsFolder()));
        IniFile settings(ProgramSettingsFile(type));
        settings.WriteString("Communication", "Port", port);
        ASSERT_TRUE(settings.Save()) << settings.ErrorString().toStdString();
    }

    // The registry file as the program finds it at start-up.
    static void WriteRegistryFile(const QByteArray &bytes)
    {
        ASSERT_TRUE(EnsureFolder(ConfigFolder()));
        QFile file(RegistryFileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Any type, also one the edition does not offer.
    static void UseType(TLoggerType type) { Core().CurrentLogger.Model = type; }

    TemporaryHome home_;
};

} // namespace pelagon::test
