#pragma once

#include "core/core_state.h"
#include "core/link_state.h"
#include "core/log_test_home.h"
#include "core/main_window_services.h"
#include "core/type_tables.h"
#include "platform/app_paths.h"
#include "sequences/sequence_definition.h"
#include "shell/edition.h"
#include "shell/link_access.h"
#include "shell/registry_values.h"
#include "shell/shell_state.h"

#include <gtest/gtest.h>

#include <QFile>

namespace pelagon::test {

// Every test starts from the state of a fresh start, with every writable
// folder in a temporary folder of its own, and leaves that state behind.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        ResetCoreState();
        ResetLinkState();
        ResetMainWindowServices();
        ResetShellState();
        ResetSequenceSettings();
        ResetLinkAccess();
        ResetVariableTypeTables();
        ResetRegistry();
        SetApplicationTitle(QString());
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
