/*
 * Models the battery-calculation parameters dialog and applies its answer. DefCalcMode picks how
 * the dialog opens. TDefCalcState::Load fills the state from the core state, the sequence state
 * and the per-type memory table, and Items builds the radio captions. Store writes the answer
 * back, sending the memory index through ApplyMemoryChoice for its byte size and its per-type
 * firmware and variant settings. The CT box keeps its value between openings in a function-local
 * static that Load reads and Store writes.
 */
#include "shell/settings_dialogs/def_calc_dialog.h"

#include "core/model/type_families.h"
#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"
#include "sequences/sequence_state.h"

#include <algorithm>

namespace pelagon {

namespace {

// The memory choices per type, as the dialog lists them.
struct MemoryRow {
    TypeTable<bool> Types;
    TMemoryChoices Choices;
};

// Each row's three lists are of equal length, which Items relies on when it indexes capacities by
// size position; MemoryChoicesOf takes the first row whose set holds the type.
const std::vector<MemoryRow> &MemoryRows()
{
    // Types, sizes (kb), kmeas normal, kmeas temperature only, default index, always
    static const std::vector<MemoryRow> rows{
        {TypeSet("0"), {{130, 260, 525, 790, 1050}, {87, 175, 349, 524, 700}, {174, 350, 698, 1048, 1400}, 2}},
        {TypeSet("2"), {{65, 130, 260}, {22, 43, 87}, {44, 86, 174}, 0}},
        {TypeSet("4"), {{65, 130}, {21, 43}, {43, 87}, 0, true}},
        {TypeSet("5"), {{130, 260, 390, 790}, {43, 87, 130, 262}, {86, 174, 260, 524}, 1}},
        {TypeSet("6, 10"), {{200, 390}, {43, 87}, {86, 174}, 1}},
        {TypeSet("7"), {{130, 260}, {30, 54}, {60, 108}, 1}},
        {TypeSet("9"), {{390, 790}, {125, 251}, {250, 502}, 1}},
        {TypeSet("11, 14"), {{260, 525}, {43, 87}, {86, 174}, 1}},
        {TypeSet("12"), {{260, 525}, {43, 87}, {86, 174}, 0}},
        {TypeSet("15"), {{1050, 2100}, {350, 700}, {700, 1400}, 0}},
        {TypeSet("16"), {{64, 128, 512}, {3, 5, 21}, {5, 10, 43}, 2, true}},
        {TypeSet("17"), {{260, 390}, {29, 43}, {87, 130}, 1}},
        {TypeSet("19"), {{260, 390}, {17, 26}, {87, 130}, 0}},
        {TypeSet("22"), {{65}, {26}, {52}, 0, true}},
        {TypeSet("23, 26, 29"), {{65, 130}, {21, 43}, {43, 86}, 1}},
        {TypeSet("25"), {{33000, 66000}, {3300, 6600}, {4125, 8250}, 0}},
    };
    return rows;
}

// Memory sizes in bytes per choice, and the firmware generation where the
// choice sets one (0: unchanged).
struct SizeChoice {
    std::int32_t Bytes;
    std::uint8_t Firmware = 0;
};

// ApplyMemoryChoice reads this list with the same index the radio group uses for the type's sizes;
// types not listed get an empty list.
std::vector<SizeChoice> SizeChoicesOf(TLoggerType type)
{
    const std::int32_t memory = std::int32_t(RecorderTypes[type].MemorySize);
    switch (static_cast<int>(type)) {
    case 0:
        return {{130859}, {261927}, {524063}, {786199}, {1048351}};
    case 2:
        return {{65214}, {130751}, {261821}};
    case 4:
        return {{65215}, {130751}};
    case 5:
        return {{130746}, {261821}, {392874}, {786101}};
    case 6:
    case 10:
        return {{195864}, {392478}};
    case 7:
        return {{130749}, {261741}};
    case 9:
        return {{392874}, {786101}};
    case 11:
    case 12:
    case 14:
        return {{261561}, {523705}};
    case 15:
        return {{1048064, 13}, {2096640, 14}};
    case 16:
        return {{memory, 5}, {16064, 8}, {LargeMemoryBytes[type], 9}};
    case 17:
    case 19:
        return {{261575, 4}, {392379, 5}};
    case 22:
        return {{65215}};
    case 23:
    case 26:
    case 29:
    case 33:
        return {{memory}, {LargeMemoryBytes[type]}};
    case 25:
        return {{33554432}, {67108864}};
    default:
        return {};
    }
}

bool &DefCalcCT()
{
    static bool ct = false;
    return ct;
}

} // namespace

void ResetDefCalcCT()
{
    DefCalcCT() = false;
}

int DefCalcMode(TLoggerType type, bool recorderOnLine, bool notConnected)
{
    // On line, only GPS or logic types get the parameter mode and the others get -1. Off line and
    // not connected, every type gets the full mode. Off line but connected follows the on-line
    // rule.
    const bool parameterType = type == TesselGPSNr || LogicTypes[type];
    if (recorderOnLine)
        return parameterType ? DefCalcParameterMode : -1;
    if (notConnected)
        return DefCalcFullMode;
    return parameterType ? DefCalcParameterMode : -1;
}

TMemoryChoices MemoryChoicesOf(TLoggerType type)
{
    for (const MemoryRow &row : MemoryRows())
        if (row.Types[type])
            return row.Choices;
    return {};
}

void TDefCalcState::Load(int mode)
{
    const CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    Mode = mode;
    Type = logger.GetLoggerType();
    const int type = static_cast<int>(Type);
    TempOnly = logger.ChosenVariant || logger.IsTVariant();
    TempOnlyShown = true;
    BurstChecked = false;
    BurstEnabled = false;
    BurstCaption = QStringLiteral("Burst Option");
    // Every flag and the choice list are reset first, so nothing carries over from an earlier
    // load.
    MemoryShown = CTShown = GpsRow = LogicRow = false;
    CT = DefCalcCT();
    // Clamped to the form's spin ranges, which also keeps the narrowing casts in Store in range.
    NGPS = std::clamp<int>(core.CDSet.GpsScheduled, 0, 9999);
    NLogic = std::clamp<int>(core.CDSet.TimeOnDeckPercent, 0, 100);
    Choices = {};
    Selected = -1;

    // Parameter mode shows only the middle panel with one row: the GPS count for the GPS type, the
    // logic percentage for every other type.
    if (mode == DefCalcParameterMode) {
        MiddleShown = true;
        GpsRow = Type == TesselGPSNr;
        LogicRow = !GpsRow;
        return;
    }
    MemoryShown = true;
    GpsRow = Type == TesselGPSNr;
    LogicRow = LogicTypes[Type];
    MiddleShown = GpsRow || LogicRow || type == 6 || type == 25;
    CTShown = type == 6 || type == 25;
    Choices = MemoryChoicesOf(Type);
    // The burst box mirrors what ApplyMemoryChoice writes: for type 5, burst stores firmware 14
    // and no burst stores 12, so a later Load sees 14 > 13 and checks the box again; type 17 works
    // the same way with 5 and 4 against the bound 4.
    if (type == 0) {
        BurstCaption = QStringLiteral("High Res type");
        BurstEnabled = true;
        BurstChecked = Sequences().HighResType;
        TempOnlyShown = false;
    } else if (type == 5) {
        BurstEnabled = true;
        BurstChecked = logger.FirmwareVersion > 13;
    } else if (type == 17) {
        BurstEnabled = true;
        BurstChecked = logger.FirmwareVersion > 4;
        TempOnlyShown = false;
    }
    if (Choices.Sizes.empty())
        return;
    const int remembered = core.CalcMemorySizeIndex;
    // Example: type 2 has three sizes, so a remembered index of 4 gives min(4, 2) = 2, while type
    // 4, with Always set, gets its default index 0 whatever was remembered.
    const int wanted = Choices.Always || remembered < 0 ? Choices.DefaultIndex : remembered;
    // The radio group clamps an index past its last item.
    Selected = std::min(wanted, int(Choices.Sizes.size()) - 1);
}

QStringList TDefCalcState::Items() const
{
    QStringList items;
    // Example: type 2 with TempOnly false lists "65 kb / 22 kmeas" first.
    const std::vector<int> &capacities = TempOnly ? Choices.TempOnly : Choices.Normal;
    for (std::size_t i = 0; i < Choices.Sizes.size(); ++i)
        items.append(QString::number(Choices.Sizes[i]) + QStringLiteral(" kb / ") + QString::number(capacities[i]) +
                     QStringLiteral(" kmeas"));
    return items;
}

bool ApplyMemoryChoice(TLoggerType type, int index, bool burst, bool ct)
{
    CoreState &core = Core();
    TCurrentLogger &logger = core.CurrentLogger;
    const int t = static_cast<int>(type);
    const std::vector<SizeChoice> choices = SizeChoicesOf(type);
    bool listed = false;
    // A type with no size list gets its whole MemorySize and counts as listed whatever the index.
    // An index outside a non-empty list leaves CalcMemorySize untouched and returns false, but the
    // per-type effects below still run.
    if (choices.empty()) {
        core.CalcMemorySize = std::int32_t(RecorderTypes[type].MemorySize);
        listed = true;
    } else if (index >= 0 && index < int(choices.size())) {
        const SizeChoice &choice = choices[std::size_t(index)];
        core.CalcMemorySize = choice.Bytes;
        if (choice.Firmware != 0)
            logger.FirmwareVersion = choice.Firmware;
        listed = true;
    }
    // These run after the size choice, so where both set the firmware the burst box wins: type 17
    // at index 1 sets firmware 5, then no burst sets it to 4.
    switch (t) {
    case 0:
        Sequences().HighResType = burst;
        logger.FirmwareVersion = burst ? 22 : 17;
        break;
    case 5:
        logger.FirmwareVersion = burst ? 14 : 12;
        break;
    case 6:
    case 10:
        logger.VariantFlag = ct;
        core.ModelNameSuffixIndex = ct ? 3 : 0;
        break;
    case 16:
        core.ModelNameSuffixIndex = 1;
        break;
    case 17:
        logger.FirmwareVersion = burst ? 5 : 4;
        break;
    case 19:
        // Index 0 sets OldImageMagnetic and index 1 clears it.
        if (listed && index >= 0 && index < 2)
            core.OldImageMagnetic = index == 0;
        break;
    case 25:
        logger.VariantFlag = ct;
        core.ModelNameSuffixIndex = ct ? 4 : 0;
        break;
    default:
        break;
    }
    return listed;
}

void TDefCalcState::Store() const
{
    CoreState &core = Core();
    // The CT answer is kept for the next opening even in parameter mode, which writes only the GPS
    // count or the logic percentage and leaves the memory settings alone.
    DefCalcCT() = CT;
    if (Mode == DefCalcParameterMode) {
        if (Type == TesselGPSNr)
            core.CDSet.GpsScheduled = std::uint16_t(NGPS);
        else
            core.CDSet.TimeOnDeckPercent = std::uint8_t(NLogic);
        return;
    }
    if (Type == TesselGPSNr)
        core.CDSet.GpsScheduled = std::uint16_t(NGPS);
    if (LogicTypes[Type])
        core.CDSet.TimeOnDeckPercent = std::uint8_t(NLogic);
    // With no radio chosen, index 0 is both remembered and applied.
    core.CalcMemorySizeIndex = Selected < 0 ? 0 : Selected;
    ApplyMemoryChoice(Type, core.CalcMemorySizeIndex, BurstChecked, CT);
}

} // namespace pelagon
