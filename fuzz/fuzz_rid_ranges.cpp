// An information image comes from a recorder or from a stored .RID file and
// holds anything. The field decoders take any bytes, for any recorder type
// and firmware, with any calibration constants the image itself carries, and
// either decode them or say the image is too short; nothing else escapes.
#include "core/images/calibration_values.h"
#include "core/images/image_errors.h"
#include "core/images/rid_ranges.h"
#include "core/state/core_state.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <span>
#include <vector>

namespace {

void Expect(const std::function<void()> &decode)
{
    try {
        decode();
    } catch (const pelagon::EImageTooShort &) {
    } catch (...) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace pelagon;
    if (size < 3)
        return 0;
    ResetCoreState();
    ResetRidDecoding();
    CoreState &core = Core();
    core.CurrentLogger = TCurrentLogger(RArrayOfLoggerType(AllLoggerTypes.begin(), AllLoggerTypes.end()));
    core.CurrentLogger.SetLoggerType(static_cast<TLoggerType>(data[0] % LoggerTypeCount));
    core.CurrentLogger.FirmwareVersion = data[1];
    RidDecoding().BackupImageLoaded = data[2] & 1;

    // The backup image is the information image read backwards, so that a
    // range can be valid in one and not in the other.
    std::vector<std::uint8_t> bytes(data + 3, data + size);
    core.RidImage = RegisterImage(bytes);
    core.MidImage = core.RidImage;
    core.RbdImage = RegisterImage(std::vector<std::uint8_t>(bytes.rbegin(), bytes.rend()));

    // The decoders evaluate the calibration polynomials at the range ends:
    // give them constants from the same bytes, through the loaders' copy rule.
    TCalibrationSets &sets = core.Calibration;
    RegisterImage::Register offset = 1;
    for (TCoefficientSet *set : {&sets.Temperature, &sets.InnerTemperature, &sets.Pressure, &sets.Light,
                                 &sets.XAngle, &sets.YAngle, &sets.ZAngle}) {
        Expect([&] { CopyValidExtendedValues(core.RidImage, offset, std::span<long double>(*set).first(6)); });
        offset += 60;
    }
    Expect([&] { ReadCoefficients12(core.RidImage); });

    Expect([] { DecodeRidDates(); });
    Expect([] { DecodeRidTemperatureRange12(); });
    Expect([] { DecodeRidTemperatureRange16(); });
    Expect([] { DecodeRidInnerTempRange(); });
    Expect([] { DecodeRidPressureRange12(); });
    Expect([] { DecodeRidPressureRange16(); });
    Expect([] { DecodeRidLightRange(); });
    Expect([] { DecodeRidConductivityRange(); });
    Expect([] { DecodeRidConductivityRange16(); });
    Expect([] { DecodeRidXAngleRange(); });
    Expect([] { DecodeRidYAngleRange(); });
    Expect([] { DecodeRidZAngleRange(); });
    Expect([] { ReadTiltAxisRanges16(); });
    Expect([] { ReadMagneticAxisRanges16(); });
    Expect([] { ComputeTiltRangeMidpoints2(); });
    Expect([] { ComputeTiltRangeMidpoints(); });
    Expect([] { ComputeMagneticRangeMidpoints(); });
    Expect([] { LoadOptionBlockFromRid(); });
    Expect([] { LoadOptionBlockFromMid(); });
    return 0;
}
