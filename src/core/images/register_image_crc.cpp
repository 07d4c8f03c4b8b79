#include "core/images/register_image_crc.h"

#include "core/state/core_state.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace pelagon {

namespace {

bool IsMember(const TypeTable<bool> &family, TLoggerType type)
{
    return TypeNumber(type) < LoggerTypeCount && family[type];
}

// Last register of the range from 61.
RegisterImage::Register SettingsRangeEnd(std::size_t t, std::size_t c, TLoggerType type)
{
    if (!IsMember(TesselLineTypes, type) && c != 22 && c != 25 && c != 31 && c != 33)
        return 80;
    switch (t) {
    case 7:
        return 160;
    case 13: case 21: case 25: case 31:
        return 139;
    case 23: case 26: case 29:
        return 128;
    case 33:
        return 143;
    default:
        return 132;
    }
}

// The type's own block of calibration and layout registers.
TRegisterRange TypeBlock(std::size_t t, std::size_t c, const CoreState &core)
{
    switch (t) {
    case 0: case 8: case 28: case 32: case 34:
        return {90, 149};
    case 1: case 30: case 35:
        // A QV below firmware 2 has the older 397-register image; firmware 0
        // belongs to it too, or the range would run past the image's end.
        return {90, c == 1 && core.CurrentLogger.FirmwareVersion < 2 ? 397 : 475};
    case 6:
        return {140, core.OldImageCTD ? 475 : 731};
    case 7:
        return {194, 399};
    case 9: case 14:
        return {140, 349};
    case 10:
        return {140, 731};
    case 11: case 12: case 17: case 18:
        return {140, 575};
    case 19:
        return {140, core.OldImageMagnetic ? 575 : 831};
    case 20:
        return {140, 1022};
    case 25: case 31:
        return {140, 1156};
    case 33:
        return {161, 352};
    case 2: case 3: case 4: case 5: case 13: case 15: case 16: case 21: case 22: case 23: case 24: case 26:
    case 27: case 29:
        if (c == 23 || c == 26 || c == 29)
            return {140, RecorderTypes[core.CurrentLogger.Model].RIDLength};
        return {140, 319};
    default:
        return {90, 149};
    }
}

} // namespace

std::vector<TRegisterRange> RegisterImageCRCRanges(TLoggerType type)
{
    const CoreState &core = Core();
    const std::size_t t = TypeNumber(type);
    const std::size_t c = TypeNumber(core.CurrentLogger.Model);

    std::vector<TRegisterRange> ranges{{1, 15}};
    if (IsMember(ClassicVostrelTypes, type))
        ranges.push_back({54, 56});
    ranges.push_back({61, SettingsRangeEnd(t, c, type)});
    if (t == 7)
        ranges.push_back({165, 171});
    ranges.push_back(TypeBlock(t, c, core));
    return ranges;
}

std::uint16_t CalcRegisterImageCRC(const RegisterImage &image, TLoggerType type)
{
    std::uint16_t crc = 0;
    for (const TRegisterRange &range : RegisterImageCRCRanges(type)) {
        if (range.Last > static_cast<RegisterImage::Register>(image.size()))
            throw std::out_of_range("The image CRC of recorder type " + std::to_string(TypeNumber(type)) +
                                    " covers registers " + std::to_string(range.First) + " to " +
                                    std::to_string(range.Last) + ", beyond an image of " +
                                    std::to_string(image.size()) + " registers");
        for (const std::uint8_t value : image.Range(range.First, static_cast<std::size_t>(range.Last - range.First + 1)))
            crc = UpdateCrc16(value, crc);
    }
    return crc;
}

void PutWordLE(RegisterImage &image, std::uint16_t value, RegisterImage::Register position)
{
    image.SetWord(position, value);
}

void PutWordInRecorderImage(std::uint16_t value, RegisterImage::Register position)
{
    PutWordLE(Core().ReadBackImage, value, position);
}

std::uint16_t StoreRegisterImageCRC(RegisterImage &image, TLoggerType type)
{
    if (TypeNumber(type) >= LoggerTypeCount || RecorderTypes[type].CRCPosition == 0)
        throw std::out_of_range("Recorder type " + std::to_string(TypeNumber(type)) + " has no image CRC position");
    const std::uint16_t crc = CalcRegisterImageCRC(image, type);
    PutWordLE(image, crc, RecorderTypes[type].CRCPosition);
    return crc;
}

void PatchRegisters16And17(RegisterImage &image)
{
    if (image.Word(16) != 1000 || image.Word(43) >= 2)
        return;
    RegisterImage patched = image;
    patched[16] = 255;
    patched[17] = 255;
    StoreRegisterImageCRC(patched, Core().CurrentLogger.Model);
    image = std::move(patched);
}

} // namespace pelagon
