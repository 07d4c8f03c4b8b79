#include "recorder-sim/sim_settings.h"
#include "shell/program_settings.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

class SimSettingsAgreement : public test::ShellFixture {};

// The software recorder names the file a user must edit with a table of its
// own; it has to be the file the program reads.
TEST_F(SimSettingsAgreement, TheSoftwareRecorderNamesTheProgramsSettingsFile)
{
    for (const sim::TSimType &type : sim::SimTypes())
        EXPECT_EQ(sim::ProgramSettingsFileFor(type), ProgramSettingsFile(static_cast<TLoggerType>(type.Number)))
            << type.Number;
}

} // namespace
} // namespace pelagon
