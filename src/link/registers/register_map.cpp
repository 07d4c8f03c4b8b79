/*
 * Assembles register name tables by applying layout rows in order through TNameFiller, so a later
 * row overwrites the names an earlier one set. The information map starts from the identity
 * registers. Classic Vostrel types then take their layout and variants and stop there. Every other
 * type takes the Tessel-line base with its type's differences, and the firmware rules run last.
 * The file also holds the program-wide RegisterListingState and fills its RegisterNames from the
 * current recorder's variant for the listing writers.
 */
#include "link/registers/register_map.h"

#include "core/state/core_state.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "link/registers/register_layouts.h"
#include "link/registers/register_rows.h"
#include "platform/utf8_text.h"

namespace pelagon {

namespace {

namespace layouts = register_layouts;
using register_rows::TNameFiller;

// Most literal names of the information image are padded to this width.
constexpr int InformationNameWidth = 9;

// A firmware threshold of the per-type tables; 255 means never.
bool Reaches(std::uint8_t firmware, std::uint8_t threshold)
{
    // A threshold of 255 never matches, even when the firmware byte itself is 255.
    return threshold != 255 && firmware >= threshold;
}

void NameClassicLayout(TNameFiller &names, const TRegisterMapVariant &variant)
{
    // The base rows come first, and each variant's differences then overwrite parts of them.
    names.Apply(layouts::ClassicVostrelLayout);
    switch (variant.Type) {
    case VostrelQVnr:
        if (variant.FirmwareVersion < 2)
            names.Apply(layouts::QvBeforeFirmware2);
        break;
    case VostrelLCnr:
        names.Apply(layouts::LcDifferences);
        break;
    case VostrelOrviNr:
    case Vostrel3DNr:
        // The Gen22 rows follow the type's own differences so that they override them, for both
        // the Orvi and the 3D.
        names.Apply(variant.Type == VostrelOrviNr ? layouts::OrviDifferences : layouts::ThreeDDifferences);
        if (variant.OrviGen22)
            names.Apply(layouts::OrviGen22Differences);
        break;
    default:
        break;
    }
}

// The Tessel-line layout with its calibration sets where the model table places them.
void NameTesselLineLayout(TNameFiller &names, TLoggerType type)
{
    names.Apply(layouts::TesselLineLayout);
    const TRec &row = RecorderTypes[type];
    for (const layouts::TCalibrationRows &set : layouts::TesselLineCalibrationSets) {
        // Sets listed as pressure-only are skipped for types without a pressure channel.
        if (set.PressureOnly && !PressureTypes[type])
            continue;
        const int listedAt = register_rows::ParseLine(set.Rows).First;
        // The shift moves the set from where it is listed to its table offset. A set listed at 100
        // with an offset of 120 and After 2 shifts by 22, so its first line lands on register 122.
        names.Apply(set.Rows, row.*set.Offset + set.After - listedAt);
    }
}

void NameSonicLayout(TNameFiller &names, const TRegisterMapVariant &variant)
{
    // The kovra always takes the before-firmware-8 rows, whatever its firmware byte.
    if (variant.Type == TesselKovraNr || variant.FirmwareVersion < 8)
        names.Apply(layouts::SonicBeforeFirmware8);
    else if (variant.FirmwareVersion == 8)
        names.Apply(layouts::SonicFirmware8);
    else
        names.Apply(layouts::SonicFromFirmware9);
}

void NameMagneticLayout(TNameFiller &names, const TRegisterMapVariant &variant)
{
    const bool geoMag = variant.Type == TesselGeoMagNr;
    names.Apply(layouts::MagneticAxes);
    names.Apply(layouts::TiltAxisBlock);
    // For non-GeoMag types: with neither output enabled, the WithoutBmd rows apply; with BMD only,
    // trim plus BmdWithoutBad; with BAD only, WithoutBmd plus temperature and the unused trim
    // word; with both, trim, temperature and the unused trim word. GeoMag always gets trim,
    // temperature and its own trim word.
    if (!geoMag && !variant.BmdOutputEnabled)
        names.Apply(layouts::MagneticWithoutBmd);
    if (geoMag || variant.BmdOutputEnabled)
        names.Apply(layouts::MagneticTrimBlock);
    if (geoMag || variant.BadOutputEnabled) {
        names.Apply(layouts::MagneticTemperatureBlock);
        names.Apply(geoMag ? layouts::GeoMagTrimWord : layouts::MagneticUnusedTrimWord);
    }
    if (!geoMag && variant.BmdOutputEnabled && !variant.BadOutputEnabled)
        names.Apply(layouts::MagneticBmdWithoutBad);
}

void NameTesselLayout(TNameFiller &names, const TRegisterMapVariant &variant)
{
    NameTesselLineLayout(names, variant.Type);
    // Every matching entry is applied, in table order, each with its three parts in sequence.
    for (const layouts::TTypeRows &difference : layouts::TesselDifferences)
        if (difference.Type == variant.Type) {
            names.Apply(difference.Rows);
            names.Apply(difference.Block);
            names.Apply(difference.MoreRows);
        }
    // The sonic and magnetic rules run after the type differences, so they win where the two
    // overlap.
    if (SoundTypes[variant.Type])
        NameSonicLayout(names, variant);
    if (MagneticTypes[variant.Type])
        NameMagneticLayout(names, variant);
}

void NameOtherLayout(TNameFiller &names, const TRegisterMapVariant &variant)
{
    // Types outside the classic and Tessel lines also start from the Tessel-line base; the TD adds
    // its unused rows on top of the CTD rows.
    NameTesselLineLayout(names, variant.Type);
    switch (variant.Type) {
    case VostrelCTDnr:
    case VostrelTDNr:
        names.Apply(layouts::VostrelCtdDifferences);
        names.Apply(layouts::VostrelCtdCalibration);
        if (variant.Type == VostrelTDNr)
            names.Apply(layouts::VostrelTdUnused);
        break;
    case PTQuorvanNr:
        names.Apply(layouts::QuorvanDifferences);
        names.Apply(layouts::QuorvanSettings);
        break;
    case TarnelTxNr:
    case TarnelRxNr:
        names.Apply(layouts::TarnelTxDifferences);
        if (variant.Type == TarnelRxNr)
            names.Apply(layouts::TarnelRxDifferences);
        break;
    default:
        break;
    }
}

// Cells first + 1 .. of every interval row, named "<row>_<word>".
template <std::size_t N>
void NameIntervalCells(TNameFiller &names, const std::array<std::string_view, N> &words)
{
    for (int row = 1; row <= layouts::IntervalRowCount; ++row) {
        // Row 3, for example, starts at 66 + 7 * 2 = 80, so three words name registers 81, 82 and
        // 83 as "3_<word>". Six words reach register 86, still inside the seven-register row.
        const int start = layouts::FirstIntervalRow + layouts::IntervalRowLength * (row - 1);
        for (std::size_t cell = 0; cell < N; ++cell) {
            const QString word = Utf8ToQString(words[cell]);
            names.SetLiteral(start + 1 + static_cast<int>(cell), QString::number(row) + u'_' + word);
        }
    }
}

// The firmware rules of the non-classic layouts, in this order.
void ApplyFirmwareRules(TNameFiller &names, const TRegisterMapVariant &variant)
{
    const TLoggerType type = variant.Type;
    const std::uint8_t firmware = variant.FirmwareVersion;
    // The interval-flag cells come after the new-firmware cells and can overwrite them; the
    // start-date rows are applied last.
    if (Reaches(firmware, NewFirmwareVersion[type])) {
        NameIntervalCells(names, layouts::NewFirmwareCellWords);
        if (type == TesselHulmaNr || type == TesselIrvaNr || type == TesselBirdNr)
            names.Apply(layouts::NewFirmwareStartRow);
    }
    if (Reaches(firmware, IntervalFlagsVersion[type]))
        NameIntervalCells(names, layouts::IntervalFlagsCellWords);
    if (Reaches(firmware, StartDateVersion[type]))
        names.Apply(layouts::StartDateRegisters);
}

TRegisterNames SizedNames(std::size_t length)
{
    // One entry more than the length, because entry 0 stays unused.
    return TRegisterNames(length + 1);
}

} // namespace

TRegisterMapVariant CurrentRegisterMapVariant()
{
    const CoreState &core = Core();
    TRegisterMapVariant variant;
    variant.Type = core.CurrentLogger.GetLoggerType();
    variant.FirmwareVersion = core.CurrentLogger.FirmwareVersion;
    variant.OrviGen22 = core.OrviGen22;
    variant.BmdOutputEnabled = core.BmdOutputEnabled;
    variant.BadOutputEnabled = core.BadOutputEnabled;
    return variant;
}

TRegisterNames InformationRegisterNames(const TRegisterMapVariant &variant)
{
    TRegisterNames result = SizedNames(RecorderTypes[variant.Type].RIDLength);
    TNameFiller names(result, InformationNameWidth);
    // A type of length 0 gets a one-entry table with every layout skipped.
    if (names.Length() == 0)
        return result;
    names.Apply(layouts::IdentityRegisters);
    if (ClassicVostrelTypes[variant.Type]) {
        // Classic types return here and never get the firmware rules.
        NameClassicLayout(names, variant);
        return result;
    }
    if (TesselLineTypes[variant.Type])
        NameTesselLayout(names, variant);
    else
        NameOtherLayout(names, variant);
    ApplyFirmwareRules(names, variant);
    return result;
}

QString InformationRegisterName(const TRegisterMapVariant &variant, int n)
{
    const TRegisterNames names = InformationRegisterNames(variant);
    if (n < 1 || n >= static_cast<int>(names.size()))
        return {};
    return names[static_cast<std::size_t>(n)];
}

QString RamRegisterName(const TRegisterMapVariant &variant, int n)
{
    const TRegisterNames names = RamRegisterNames(variant);
    if (n < 1 || n >= static_cast<int>(names.size()))
        return {};
    return names[static_cast<std::size_t>(n)];
}

RegisterListingState &RegisterListings()
{
    // Created on first use and shared by all callers for the rest of the program.
    static RegisterListingState state;
    return state;
}

void ResetRegisterListingState()
{
    // Replaces every field with its default, which also empties the name table.
    RegisterListings() = RegisterListingState{};
}

void BuildRegisterNames()
{
    RegisterListings().RegisterNames = InformationRegisterNames(CurrentRegisterMapVariant());
}

void BuildRamRegisterNames()
{
    RegisterListings().RegisterNames = RamRegisterNames(CurrentRegisterMapVariant());
}

} // namespace pelagon
