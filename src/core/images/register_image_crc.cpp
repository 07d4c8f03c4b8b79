/*
 * Works out which register ranges the image CRC of a recorder type covers, and computes, stores
 * and patches that CRC. RegisterImageCRCRanges picks the ranges from the type tables, the current
 * recorder's model and firmware, and the core state's image switches. CalcRegisterImageCRC folds
 * every register of those ranges, in list order, into one CRC that starts at 0.
 * StoreRegisterImageCRC writes the result as a little-endian word at the type's CRC position.
 */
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
    // The bound is checked before indexing, so a number past the last type is treated as no
    // member.
    return TypeNumber(type) < LoggerTypeCount && family[type];
}

// A number past the last type (the image of an unknown recorder).
constexpr ImageCrcBlock UnknownTypeBlock{132, 90, 149, 0, false};

const ImageCrcBlock &BlockOf(TLoggerType type)
{
    // Type numbers past the table use UnknownTypeBlock instead of indexing beyond the table.
    return TypeNumber(type) < LoggerTypeCount ? ImageCrcBlocks[type] : UnknownTypeBlock;
}

// Last register of the range from 61.
RegisterImage::Register SettingsRangeEnd(TLoggerType type, TLoggerType current)
{
    // The range ends at 80 unless the type is in the line family or the current recorder is in the
    // long-CRC family; then it ends at the block's SettingsLast.
    if (!IsMember(TesselLineTypes, type) && !IsMember(LongCrcSettingsTypes, current))
        return 80;
    return BlockOf(type).SettingsLast;
}

// The older image of the type: the CTD's and the magnetic recorder's by the
// core's switches; that of the QV below firmware 2 (firmware 0 belongs to it
// too, or the range would run past the image's end) for the QV's kin.
bool OlderImage(TLoggerType type, const CoreState &core)
{
    if (type == TesselCTDNr)
        return core.OldImageCTD;
    if (type == TesselMagneticNr)
        return core.OldImageMagnetic;
    return core.CurrentLogger.Model == VostrelQVnr && core.CurrentLogger.FirmwareVersion < 2;
}

// The type's own block of calibration and layout registers.
TRegisterRange TypeBlock(TLoggerType type, const CoreState &core)
{
    const ImageCrcBlock &block = BlockOf(type);
    const TLoggerType current = core.CurrentLogger.Model;
    // For a current heart-rate recorder, a block marked this way ends at that recorder's RID
    // length.
    if (block.EndsAtHeartImage && IsMember(HeartRateTypes, current))
        return {block.First, RecorderTypes[current].RIDLength};
    // A zero OlderImageLast means the type has no older layout, so the switches are not consulted.
    if (block.OlderImageLast != 0 && OlderImage(type, core))
        return {block.First, block.OlderImageLast};
    return {block.First, block.Last};
}

} // namespace

std::vector<TRegisterRange> RegisterImageCRCRanges(TLoggerType type)
{
    const CoreState &core = Core();
    // The order of the pushes is the order of the CRC, so moving a range changes the result.
    std::vector<TRegisterRange> ranges{{1, 15}};
    if (IsMember(ClassicVostrelTypes, type))
        ranges.push_back({54, 56});
    ranges.push_back({61, SettingsRangeEnd(type, core.CurrentLogger.Model)});
    if (type == TesselGPSNr)
        ranges.push_back({165, 171});
    ranges.push_back(TypeBlock(type, core));
    return ranges;
}

std::uint16_t CalcRegisterImageCRC(const RegisterImage &image, TLoggerType type)
{
    std::uint16_t crc = 0;
    for (const TRegisterRange &range : RegisterImageCRCRanges(type)) {
        // Each range's end is checked before any register of it is read, so the exception names
        // the range and the image size.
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
    // The check comes before the CRC is computed, so the image of such a type is never written.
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
    // The CRC is stored in a copy, which replaces the image only after it succeeds, so a throw
    // leaves the image unchanged.
    RegisterImage patched = image;
    patched[16] = 255;
    patched[17] = 255;
    StoreRegisterImageCRC(patched, Core().CurrentLogger.Model);
    image = std::move(patched);
}

} // namespace pelagon
