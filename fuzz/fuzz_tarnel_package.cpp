// Any six bytes from the acoustic receiver decode into fields within their
// bit widths, and the hex text gives the bytes back.
#include "core/images/tarnel_package.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    const pelagon::TTarnelPackage package = pelagon::DecodeTarnelPackage(std::span<const std::uint8_t, 6>(data, 6));
    if (package.Code > 15 || package.Value1 > 16383 || package.Value2 > 4094 || package.Value3 > 4094 ||
        package.Value2 % 2 != 0 || package.Value3 % 2 != 0)
        std::abort();
    const std::string hex = pelagon::TarnelPackageToHex(package);
    if (hex.size() != 12)
        std::abort();
    for (size_t i = 0; i < 6; ++i)
        if (std::stoul(hex.substr(10 - 2 * i, 2), nullptr, 16) != data[i])
            std::abort();
    return 0;
}
