/*
 * Drives the seven-row sequence dialogs of the two-quantity and logic-level recorders. Two
 * constant tables pick the primary choices, counter hint and option columns by recorder type and
 * firmware. TdPsLayoutFor folds them into a layout, which LoadFromGlobals applies before it fills
 * each row's edit state from the sequence settings. The row click handlers keep the enable flags
 * and the tilt option pairing in step, and ValidateInput corrects rows and writes them back into
 * the settings. StoreToGlobals then derives the per-type flags, the definition-file record and the
 * report rows. The logic-level part computes a factory level from the register image and keeps the
 * level the user chose.
 */
#include "sequences/dialogs/two_sensor_forms.h"

#include "core/model/type_families.h"
#include "core/state/core_state.h"
#include "sequences/sequence_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pelagon {

namespace {

// One dialog family: the types it serves, up to three choice captions, the counter hint and the
// rule that CheckTdPsRow applies to the counter.
struct TChoiceRow {
    TypeTable<bool> Types;
    std::array<const char16_t *, 3> Items; // the third empty: two items
    const char16_t *CounterHint;            // empty: Label32 hidden
    TCounterRule Rule;
};

// The first row whose types hold the recorder gives the choices; the last
// row takes every other type.
constexpr std::array<TChoiceRow, 9> ChoiceRows{{
    {TypeSet("11"), {u"TD-PR normal", u"TD as primary", u"PR as primary"}, u"", TCounterRule::Plain},
    {TypeSet("12"), {u"TD-Compass normal", u"TD as primary", u"Compass as primary"}, u"", TCounterRule::Plain},
    {TypeSet("13"), {u"TD-Sonic normal", u"TD as primary", u"Sonic as primary"}, u"", TCounterRule::Plain},
    {TypeSet("17"), {u"TD-Tilt normal", u"TD as primary", u"Tilt as primary"}, u"", TCounterRule::Plain},
    {HeadingTiltTypes, {u"TD-CompTilt normal", u"TD as primary", u"CompTilt as primary"}, u"", TCounterRule::Plain},
    {TypeSet("21"), {u"TD-Kovra normal", u"TD as primary", u"Kovra as primary"}, u"", TCounterRule::Plain},
    {LightSensorTypes, {u"TL normal", u"Temperature as primary", u"Light as primary"},
     u"Secondary Counter values allowed are 0,3,7,11,15..255", TCounterRule::Light},
    {HeartRateTypes, {u"Normal Meas.(T + HR)", u"Temperature as primary", u""},
     u"Secondary Counter values allowed are 0,3,5..255", TCounterRule::Plain},
    {TypeSet("0-35"), {u"TD normal", u"Temperature as primary", u"Pressure/Depth as primary"},
     u"Secondary Counter values allowed are 0,3,5,7,9,11,13 ..255", TCounterRule::Odd},
}};

// The option columns: which row flags the two boxes show, from which firmware.
struct TOptionRow {
    TypeTable<bool> Types;
    std::uint8_t MinFirmware;
    int IBoxWidth;
    const char16_t *Label;
    // Member pointers into an interval row name the flags the two boxes load from, read through
    // table.*(flags->First) and table.*(flags->Second).
    bool TIntervalRow::*First;
    bool TIntervalRow::*Second; // nullptr: one box
};

// A type matches only from its minimum firmware on. For example, type 17 with firmware 4 gets no
// option row, so it has no option columns and both boxes load unchecked.
constexpr std::array<TOptionRow, 3> OptionRows{{
    {TypeSet("17"), 5, 710, u"Unfilt. Acc    Tilt-Burst 5/s", &TIntervalRow::Dacc, &TIntervalRow::DB5},
    {HeartRateTypes, 0, 705, u"Save Buffer    Blink on HR", &TIntervalRow::Dsb, &TIntervalRow::Dbl},
    {TypeSet("5"), 14, 650, u"Burst 10/sec", &TIntervalRow::DB10, nullptr},
}};

// These recorders take whole minutes.
constexpr TypeTable<bool> WholeMinuteTypes = TypeUnion(HeartRateTypes, RFTypes);

// The first row that matches both type and firmware wins, and null means the type shows no option
// columns.
const TOptionRow *OptionRowFor(TLoggerType type, std::uint8_t firmware)
{
    for (const TOptionRow &row : OptionRows)
        if (row.Types[type] && firmware >= row.MinFirmware)
            return &row;
    return nullptr;
}

const TChoiceRow &ChoiceRowFor(TLoggerType type)
{
    for (const TChoiceRow &row : ChoiceRows)
        if (row.Types[type])
            return row;
    // When no row holds the type it falls back to the last row, so every type gets at least two
    // choices and a counter rule.
    return ChoiceRows.back();
}

bool HeartExtraAllowed(TLoggerType type, std::uint8_t firmware)
{
    // For example, TesselHeartNr with firmware 10 gets no extra-measurement box and firmware 11
    // does, while the other heart type needs firmware 3 or later.
    return (type == TesselHeartNr && firmware > 10) || (type == TesselSarvoHRTnr && firmware >= 3);
}

// Logic-level recorders keep their logic word high byte first here.
RegisterImage::Register LogicWordRegister(TLoggerType type)
{
    // Only the three logic types have a word register, and 0 tells the reader there is none, so
    // the word stays 0.
    switch (type) {
    case TesselLogicNr: return 324;
    case TesselLogicCTDNr: return 654;
    case TesselLogicPRNr: return 334;
    default: return 0;
    }
}

} // namespace

TTdPsLayout TdPsLayoutFor(TLoggerType type, std::uint8_t firmware, bool productionMode)
{
    TTdPsLayout layout;
    const TChoiceRow &choices = ChoiceRowFor(type);
    // Empty captions are skipped, so the heart-rate row yields two items and every other row
    // three.
    for (const char16_t *item : choices.Items)
        if (*item)
            layout.ChoiceItems << QString::fromUtf16(item);
    layout.CounterHint = QString::fromUtf16(choices.CounterHint);
    layout.Rule = choices.Rule;
    // Option settings apply only when an option row matches. Otherwise the layout keeps no option
    // label, both boxes hidden and the default box width.
    if (const TOptionRow *options = OptionRowFor(type, firmware)) {
        layout.IBoxWidth = options->IBoxWidth;
        layout.OptionLabel = QString::fromUtf16(options->Label);
        layout.Option1Shown = true;
        layout.Option2Shown = options->Second != nullptr;
        layout.Option1OnlyNormal = type == TesselZervaNr;
        layout.TiltOptions = type == TesselTiltNr;
    }
    // Whole-minute types hide the seconds except in production mode.
    layout.SecondsShown = productionMode || !WholeMinuteTypes[type];
    layout.HeartShown = HeartRateTypes[type];
    layout.MinCrossShown = type == TesselHeartRFnr;
    layout.MinCrossEnabled = layout.MinCrossShown && productionMode;
    layout.ExtraShown = HeartExtraAllowed(type, firmware);
    return layout;
}

// ---- TDefDNMSTdPsForm ----

void TDefDNMSTdPsForm::SavePrevious()
{
    TDefDMNForm::SavePrevious();
    previousTdPs_ = TdPs;
}

void TDefDNMSTdPsForm::RestorePrevious()
{
    TDefDMNForm::RestorePrevious();
    TdPs = previousTdPs_;
}

void TDefDNMSTdPsForm::PSClick(std::size_t k)
{
    TTdPsRowEdit &row = TdPs[k];
    // The counter is editable only when one quantity is primary (choice 1 or 2). The Zerva box is
    // only disabled and keeps its check; StoreToGlobals masks it by choice 0.
    row.CounterEnabled = row.Choice != 0;
    if (Layout.Option1OnlyNormal)
        row.Option1Enabled = row.Choice == 0;
}

void TDefDNMSTdPsForm::SbClick(std::size_t k)
{
    // For tilt recorders Option2 needs Option1: clearing the first clears the second, and BClick
    // sets the first when the second is checked.
    if (Layout.TiltOptions && !TdPs[k].Option1)
        TdPs[k].Option2 = false;
}

void TDefDNMSTdPsForm::BClick(std::size_t k)
{
    if (Layout.TiltOptions && TdPs[k].Option2)
        TdPs[k].Option1 = true;
}

void TDefDNMSTdPsForm::LoadFromGlobals()
{
    TDefDMNForm::LoadFromGlobals();
    const CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.Model;
    const std::uint8_t fw = core.CurrentLogger.FirmwareVersion;
    TSequenceSettings &s = SequenceSettings();
    TSingleIntervalOptions &options = Sequences().Nms.Options;

    Layout = TdPsLayoutFor(type, fw, core.ProductionMode);
    IBoxWidth = Layout.IBoxWidth;
    // With seconds hidden, stored seconds are dropped so the rows show and validate whole minutes.
    if (!Layout.SecondsShown)
        for (TIntervalRowEdit &row : Rows)
            row.Time.Seconds = 0;
    // The stored setting 1..10 becomes item 0..9, and out-of-range values are pulled in: 0 gives
    // item 0 and 12 gives item 9.
    HeartFilterItem = std::clamp(int(options.HeartFilter), 1, 10) - 1;
    MinCross = options.RfMinuteShift;
    // Outside production mode the RF heart recorder's minute shift is forced on, in the settings
    // as well, because MinCrossEnabled is false there and the user cannot change it.
    if (Layout.MinCrossShown && !core.ProductionMode) {
        MinCross = true;
        options.RfMinuteShift = true;
    }
    ExtraMeas = Layout.ExtraShown && options.HeartExtraMeasurements;

    // Kept for CancelEdit, because ValidateInput writes the primary choices straight into the
    // settings.
    snapshotPrimary_ = s.IntervalPrimary;
    const auto *flags = OptionRowFor(type, fw);
    const int lastChoice = int(Layout.ChoiceItems.size()) - 1;
    for (std::size_t k = 0; k < TdPs.size(); ++k) {
        TTdPsRowEdit &row = TdPs[k];
        const TIntervalRow &table = s.IntervalRows[k];
        // Counters above 255 are capped. A stored primary past the family's items is pulled back,
        // so a heart-rate row stored as 2 shows as 1.
        row.Counter = std::min<int>(table.Dg, 255);
        row.Choice = std::clamp(int(s.IntervalPrimary[k]), 0, lastChoice);
        // Boxes load only from the flags this type and firmware show, and without an option row
        // both stay unchecked.
        row.Option1 = flags && table.*(flags->First);
        row.Option2 = flags && flags->Second && table.*(flags->Second);
        // Enabled is reset first so PSClick only has to disable, which it does only for the Zerva
        // option on rows that are not normal.
        row.Option1Enabled = true;
        PSClick(k);
    }
}

bool TDefDNMSTdPsForm::ValidateInput()
{
    if (!TDefDMNForm::ValidateInput())
        return false;
    TSequenceSettings &s = SequenceSettings();
    // Each row's callback returns its correction marks. CheckTdPsRow may change the time and
    // counter, and the corrected values go into both the edit rows and the settings table, even
    // when marks are found.
    const int marks = CorrectSequenceRows([&](std::size_t k) {
        TTdPsRow row{Rows[k].Time, TdPs[k].Choice, TdPs[k].Counter};
        const int m = CheckTdPsRow(row, Layout.Rule);
        Rows[k].Time = row.Time;
        TdPs[k].Counter = row.Counter;
        TIntervalRow &table = s.IntervalRows[k];
        table.Dh = static_cast<std::uint16_t>(row.Time.Hours);
        table.Dm = static_cast<std::uint16_t>(row.Time.Minutes);
        table.Ds = static_cast<std::uint16_t>(row.Time.Seconds);
        table.Dn = static_cast<std::uint16_t>(row.Time.Count);
        table.Dg = static_cast<std::uint16_t>(row.Counter);
        s.IntervalPrimary[k] = static_cast<std::uint16_t>(row.Choice);
        return m;
    });
    // Zero marks over all rows means the input is accepted unchanged in meaning; otherwise the
    // correction box lists what was changed and the dialog stays open.
    if (marks == 0)
        return true;
    ShowCorrectionBox(TdPsCorrectionLines(marks));
    return false;
}

void TDefDNMSTdPsForm::StoreToGlobals(TDateTime &start)
{
    TDefDMNForm::StoreToGlobals(start);
    const CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.Model;
    const std::uint8_t fw = core.CurrentLogger.FirmwareVersion;
    TNmsDefinition &nms = Sequences().Nms;
    TSequenceSettings &s = nms.Settings;
    TSingleIntervalOptions &options = nms.Options;
    TNmsFileRecord &file = nms.File;
    const bool tilt = type == TesselTiltNr && fw >= 5;
    // These firmware limits match OptionRows, so the boxes are written only to flags the dialog
    // showed.
    const bool zerva = type == TesselZervaNr && fw >= 14;

    if (HeartRateTypes[type]) {
        for (std::size_t k = 0; k < TdPs.size(); ++k) {
            s.IntervalRows[k].Dsb = TdPs[k].Option1;
            s.IntervalRows[k].Dbl = TdPs[k].Option2;
        }
        options.HeartFilter = static_cast<std::uint8_t>(HeartFilterItem + 1);
        // Extra measurements need a setting of at least 6: item 4 gives setting 5, which turns
        // them off even if the box is checked.
        options.HeartExtraMeasurements = ExtraMeas && options.HeartFilter >= 6;
    }
    for (std::size_t k = 0; k < TdPs.size(); ++k) {
        if (tilt) {
            s.IntervalRows[k].Dacc = TdPs[k].Option1;
            s.IntervalRows[k].DB5 = TdPs[k].Option2;
        }
        // The 10/s burst is stored only on normal rows, whatever the box shows elsewhere.
        if (zerva)
            s.IntervalRows[k].DB10 = TdPs[k].Option1 && TdPs[k].Choice == 0;
    }

    for (std::size_t k = 0; k < TdPs.size(); ++k) {
        TIntervalRow &row = s.IntervalRows[k];
        std::uint16_t &choice = s.IntervalPrimary[k];
        // An older heart recorder takes no normal row. Choice 0 on firmware 11 becomes choice 1
        // with counter 1, in the settings and therefore in the file and report.
        if (type == TesselHeartNr && fw < 12 && choice == 0) {
            choice = 1;
            row.Dg = 1;
        }
        // The RF flag is set on a normal row, or when the secondary counter is not zero.
        row.Drf = type == TesselHeartRFnr && (choice == 0 || row.Dg > 0);
        TIntervalRow &out = file.NmsFileRows[k];
        file.NmsFilePrimary[k] = choice;
        out.Dg = row.Dg;
        out.Dsb = row.Dsb;
        out.Dbl = row.Dbl;
        out.Dacc = row.Dacc;
        out.Drf = row.Drf;
        // The burst flags of other types are not copied, so the file keeps what it already held
        // for them.
        if (zerva)
            out.DB10 = row.DB10;
        if (tilt)
            out.DB5 = row.DB5;
        nms.NmsReportRows[k] = SummarizeInterval(row, choice, row.Dg);
    }
    if (core.ProductionMode) {
        const TIntervalRow &first = s.IntervalRows[0];
        // In production mode the box decides, but only when the first interval lasts at least 2
        // minutes; 0 h 1 min turns the shift off. Otherwise the value LoadFromGlobals set stays.
        options.RfMinuteShift = type == TesselHeartRFnr && (first.Dh > 0 || first.Dm >= 2) && MinCross;
    }
    // Dsb and Dbl take the box states for every type only after the file rows and reports were
    // built from the earlier values.
    for (std::size_t k = 0; k < TdPs.size(); ++k) {
        s.IntervalRows[k].Dsb = TdPs[k].Option1;
        s.IntervalRows[k].Dbl = TdPs[k].Option2;
    }
    // The file's interval header repeats the first row's primary choice and counter.
    file.NmsFileInterval[3] = file.NmsFilePrimary[0];
    file.NmsFileInterval[4] = file.NmsFileRows[0].Dg;
}

void TDefDNMSTdPsForm::CancelEdit()
{
    TDefDMNForm::CancelEdit();
    // Undoes the primary choices that ValidateInput wrote, back to the snapshot taken at load.
    SequenceSettings().IntervalPrimary = snapshotPrimary_;
}

void TDefDNMSTdPsForm::ApplyDefinitionFile(bool fromTemplate)
{
    TDefDMNForm::ApplyDefinitionFile(fromTemplate);
    const TNmsFileRecord &file = Sequences().Nms.File;
    // max(0, …) keeps the clamp range valid even when no choice items are loaded.
    const int lastChoice = std::max(0, int(Layout.ChoiceItems.size()) - 1);
    for (std::size_t k = 0; k < TdPs.size(); ++k) {
        // Only counters and choices come from the file; the option boxes keep their current state.
        TdPs[k].Counter = std::min<int>(file.NmsFileRows[k].Dg, 255);
        TdPs[k].Choice = std::clamp(int(file.NmsFilePrimary[k]), 0, lastChoice);
        PSClick(k);
    }
}

// ---- TDefDNMSLForm ----

std::uint16_t FactoryLogicLevel(int firstPointDm, std::uint16_t reference, std::uint16_t imageWord,
                                std::int32_t factor)
{
    // Worked example: first point 125, reference 1000, word 900, factor 50 gives 125 + 100 × 50 /
    // 100 = 175. The difference is taken in 64 bits so the product cannot overflow before the
    // division.
    const std::int64_t difference = std::llabs(std::int64_t(reference) - imageWord);
    return static_cast<std::uint16_t>(firstPointDm + difference * factor / 100);
}

void TDefDNMSLForm::ChangeLevelClick()
{
    // Exactly one of the two is shown: the level box when the level is to be changed, the factory
    // label otherwise.
    LevelBoxShown = ChangeLevel;
    FactoryLabelShown = !ChangeLevel;
}

TLogicLevelControls LoadLogicLevelControls()
{
    const CoreState &core = Core();
    const TLogicLevelSetting &level = Sequences().LogicLevel;
    TLogicLevelControls controls;
    controls.LevelSpin = level.Value;
    // The first calibration point becomes whole dm, so 12.34 gives 123.
    controls.FirstPointDm = static_cast<int>(std::lround(level.FirstCalPoint * 10.0f));
    std::uint16_t word = 0;
    const RegisterImage::Register reg = LogicWordRegister(core.CurrentLogger.Model);
    // The size test keeps both bytes inside the image. A missing register leaves the word at 0, so
    // the difference is then the reference itself.
    if (reg != 0 && core.RidImage.size() > std::size_t(reg) + 1)
        word = static_cast<std::uint16_t>(core.RidImage[reg] * 256 + core.RidImage[reg + 1]);
    controls.FactoryLabel = QStringLiteral("Logic Level Factory Settings (dm): ")
                            + QString::number(FactoryLogicLevel(controls.FirstPointDm, level.Reference, word, level.Factor));
    controls.ChangeLevel = level.Change;
    return controls;
}

void StoreLogicLevelControls(bool changeLevel, int levelSpin)
{
    TLogicLevelSetting &level = Sequences().LogicLevel;
    level.Change = changeLevel;
    // When unchecked, the stored level is left as it was. When checked, the level is limited to
    // 0..999, so 1200 is stored as 999.
    if (changeLevel)
        level.Value = static_cast<std::int16_t>(std::clamp(levelSpin, 0, 999));
}

void TDefDNMSLForm::LoadFromGlobals()
{
    TDefDMNForm::LoadFromGlobals();
    const TLogicLevelControls controls = LoadLogicLevelControls();
    LevelSpin = controls.LevelSpin;
    FirstPointDm = controls.FirstPointDm;
    FactoryLabel = controls.FactoryLabel;
    ChangeLevel = controls.ChangeLevel;
    // Called last so the box and label visibility match the loaded check.
    ChangeLevelClick();
}

void TDefDNMSLForm::StoreToGlobals(TDateTime &start)
{
    TDefDMNForm::StoreToGlobals(start);
    StoreLogicLevelControls(ChangeLevel, LevelSpin);
}

} // namespace pelagon
