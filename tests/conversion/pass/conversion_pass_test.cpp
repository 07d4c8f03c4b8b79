#include "conversion_pass_fixture.h"

namespace pelagon {
namespace {

using Lines = std::vector<std::string>;

TEST_F(ConversionPassTest, TemperaturePressureRecordsOneRowPerTriple)
{
    // 0x123 = 291 and 0x456 = 1110; 0x7D0 = 2000 and 0x3E8 = 1000.
    WriteDad({0x23, 0x56, 0x41, 0xD0, 0xE8, 0x37});
    ASSERT_TRUE(Convert());
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Rows("DAT"), (Lines{"1\t01.02.24\t10:00:00\t2.910\t11.10", "2\t01.02.24\t10:01:00\t20.000\t10.00"}));
    EXPECT_EQ(Rows("DAB"), (Lines{"1\t01.02.24\t10:00:00\t291\t1110", "2\t01.02.24\t10:01:00\t2000\t1000"}));
}

} // namespace
} // namespace pelagon
