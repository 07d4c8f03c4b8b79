/*
 * Checks that Conversion() returns one object on every call, then resets that state.
 */
#include "conversion/state/conversion_state.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

TEST(ConversionState, OneStateForTheWholeProgram)
{
    EXPECT_EQ(&Conversion(), &Conversion());
    ResetConversionState();
}

} // namespace
} // namespace pelagon
