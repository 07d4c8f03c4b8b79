// Register images read from files or from a recorder hold anything. The
// decoders of the core take any bytes, for any recorder type and firmware,
// and either decode them or say the image is too short; nothing else escapes.
#include "core/images/calibration_values.h"
#include "core/state/core_state.h"
#include "core/images/image_errors.h"
#include "core/images/image_timing.h"
#include "core/images/interval_flags.h"
#include "core/results/measurement_settings_report.h"
#include "core/model/memory_capacity.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// EImageTooShort is the one accepted refusal; any other exception aborts so the fuzzer records it.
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
    // Reset for every input so that state left by an earlier input cannot steer this one.
    ResetCoreState();
    CoreState &core = Core();
    core.CurrentLogger = TCurrentLogger(RArrayOfLoggerType(AllLoggerTypes.begin(), AllLoggerTypes.end()));
    core.CurrentLogger.SetLoggerType(static_cast<TLoggerType>(data[0] % LoggerTypeCount));
    // Third byte: bit 0 variant, bit 1 old magnetic image, bits 2 and up mod 3 calibration source,
    // bits 4 and up mod 5 suffix index; e.g. 0x2D gives variant 1, magnetic 0, 11 % 3 = 2, 2 % 5 =
    // 2.
    core.CurrentLogger.FirmwareVersion = data[1];
    core.CurrentLogger.VariantFlag = data[2] & 1;
    core.OldImageMagnetic = data[2] & 2;
    core.CalibrationSource = (data[2] >> 2) % 3;
    core.ModelNameSuffixIndex = (data[2] >> 4) % 5;

    // The same image goes into all four core slots, so a decoder gets the fuzzed bytes whichever
    // slot it reads.
    const RegisterImage image(std::vector<std::uint8_t>(data + 3, data + size));
    for (RegisterImage *target : {&core.RidImage, &core.MidImage, &core.ReadBackImage, &core.RbdImage})
        *target = image;

    std::int32_t measurements = 0;
    std::int32_t bytes = 0;
    // The capacity outputs are unused; only a negative memory byte count aborts.
    GetMemoryCapacity(measurements, bytes);
    if (GetMemoryBytes() < 0)
        std::abort();

    // Lambdas with no capture read the images from core state; those capturing image are handed it
    // directly.
    Expect([] { DecodeMidTiming(); });
    Expect([] { TDateTime start; GetRecorderStartTimes(1, false, start); });
    Expect([] { GetImageStartDateTime(3, false); });
    Expect([] { MeasurementCountText(1, 1); });
    Expect([] { MeasurementCountText(2, 2); });
    Expect([] { ReadTcrDvRanges(2); });
    Expect([&] { ReadCoefficients12(image); });
    Expect([&] { DecodeIntervalFlags(image); });
    Expect([] { FillCDSetFromRecorder(TDateTime(42000)); });
    Expect([&] { MeasurementSettingsLines(image, TDateTime(42000), TDateTime(42001)); });
    return 0;
}
