/*
 * Drives the single-interval dialog for recorders with a primary and secondary measurement choice
 * (Psdef), a secondary counter and per-type options such as blink, RF, heart-rate, burst and tilt.
 * The compile-time table DialogRows says, per recorder type, which choices and options appear and
 * from which firmware. The table is checked against the recorder family tables when the code is
 * compiled. LoadFromGlobals builds the shown options from the current recorder's row, its
 * firmware, production mode and the stored options. The click handlers keep linked boxes
 * consistent. ValidateInput adds the counter and RF-interval checks to the interval check.
 * StoreToGlobals writes settings and options, then the interval definition, then the start.
 */
#include "sequences/dialogs/single_two_sensor_form.h"

#include "core/model/type_families.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "sequences/sequence_definition.h"
#include "sequences/sequence_state.h"

#include <algorithm>
#include <array>

namespace pelagon {

namespace {

// The choices of primary and secondary measurement a recorder offers, and
// the hint under the counter.
struct TChoices {
    // Load skips an empty item, so the heart and radio choices offer only two entries.
    std::array<const char16_t *, 3> Items; // the third empty: two items
    const char16_t *Hint;
};

constexpr const char16_t *PlainHint = u"Values allowed are 0,2,3,4,5..255";

constexpr TChoices PrChoices{{u"TD-PR normal", u"TD as primary", u"PR as primary"}, PlainHint};
constexpr TChoices CompassChoices{{u"TD-Compass normal", u"TD as primary", u"Compass as primary"}, PlainHint};
constexpr TChoices SonicChoices{{u"TD-Sonic normal", u"TD as primary", u"Sonic as primary"}, PlainHint};
constexpr TChoices TiltChoices{{u"TD-Tilt normal", u"TD as primary", u"Tilt as primary"}, PlainHint};
constexpr TChoices CompTiltChoices{{u"TD-CompTilt normal", u"TD as primary", u"CompTilt as primary"}, PlainHint};
constexpr TChoices KovraChoices{{u"TD-Kovra normal", u"TD as primary", u"Kovra as primary"}, PlainHint};
constexpr TChoices LightChoices{{u"TL normal", u"Temperature as primary", u"Light as primary"},
                                u"Values allowed are 0,3,7,11,..255"};
constexpr TChoices HeartChoices{{u"Normal Meas.(T + HR)", u"Temperature as primary", u""},
                                u"Values allowed are 0,3,5..255"};
constexpr TChoices RadioChoices{{u"Normal T + RF", u"Temperature as primary", u""}, u"Values allowed are 0,1,2..255"};
constexpr TChoices DepthChoices{{u"TD normal", u"Temperature as primary", u"Pressure/Depth as primary"},
                                u"Values allowed are 0,3,5,7,9..255"};

// A firmware bound no recorder reaches: the option is never offered.
constexpr std::uint8_t Never = 255;

// What the dialog offers a recorder type beyond the common fields.
struct TDialogRow {
    TLoggerType Type;
    // Rows that name no choices get the depth choices.
    const TChoices *Choices = &DepthChoices;
    bool LevelReference = false; // "Level Ref."
    bool HeartMeasurementBlink = false; // "Blink with each HR measurement"
    bool HeartRfSwitch = false; // "RF transmission ON"; its blink is the measurement's
    bool RadioBlinkFixedOff = false; // the radio blink shown but off
    bool RadioBlinkRow = false; // whole minutes outside production; the row's blink is the radio blink
    std::uint8_t BurstTenFrom = Never; // "Burst 10/sec ON", on a normal sequence only
    std::uint8_t TiltBurstFrom = Never; // tilt burst and unfiltered acceleration
    std::uint8_t FilteredAccFrom = Never; // unfiltered acceleration stored off
};

// Each recorder type has one row; InTypeOrder below requires the rows to appear in type order.
constexpr TypeTable<TDialogRow> DialogRows = PerType<TDialogRow>({
    {.Type = VostrelOrviNr},
    {.Type = VostrelQVnr},
    {.Type = TesselSarvoNr},
    {.Type = TesselSarvoRNr},
    {.Type = TesselHulmaNr},
    {.Type = TesselZervaNr, .BurstTenFrom = 14},
    {.Type = TesselCTDNr},
    {.Type = TesselGPSNr},
    {.Type = Vostrel3DNr},
    {.Type = TesselLogicNr},
    {.Type = TesselLogicCTDNr},
    {.Type = TesselPRNr, .Choices = &PrChoices},
    {.Type = TesselCompassNr, .Choices = &CompassChoices},
    {.Type = TesselSonicNr, .Choices = &SonicChoices, .LevelReference = true},
    {.Type = TesselLogicPRNr},
    {.Type = TesselSarvoFNr},
    {.Type = TesselIrvaNr},
    {.Type = TesselTiltNr, .Choices = &TiltChoices, .TiltBurstFrom = 5},
    {.Type = TesselCompTiltNr, .Choices = &CompTiltChoices},
    {.Type = TesselMagneticNr, .Choices = &CompTiltChoices, .FilteredAccFrom = 5},
    {.Type = TesselGeoMagNr, .Choices = &CompTiltChoices, .FilteredAccFrom = 0},
    {.Type = TesselKovraNr, .Choices = &KovraChoices},
    {.Type = TesselBirdNr, .Choices = &LightChoices},
    {.Type = TesselHeartNr, .Choices = &HeartChoices, .HeartMeasurementBlink = true},
    {.Type = TesselHulmaRFNr, .Choices = &RadioChoices, .RadioBlinkRow = true},
    {.Type = VostrelCTDnr},
    {.Type = TesselHeartRFnr, .Choices = &HeartChoices, .HeartRfSwitch = true},
    {.Type = TesselIrvaRFnr, .Choices = &RadioChoices, .RadioBlinkFixedOff = true, .RadioBlinkRow = true},
    {.Type = ltHalvane},
    {.Type = TesselSarvoHRTnr, .Choices = &HeartChoices, .HeartMeasurementBlink = true},
    {.Type = VostrelJXnr},
    {.Type = VostrelTDNr},
    {.Type = PTQuorvanNr},
    {.Type = TarnelTxNr},
    {.Type = TarnelRxNr},
    {.Type = VostrelLCnr},
});
static_assert(InTypeOrder(DialogRows));

// Compilation fails unless the heart choices are used exactly by the heart-rate types and the
// CompTilt choices exactly by the heading-tilt types. The heart blink and heart RF switch may
// appear only on heart-rate types. The heart RF switch and the radio blink row may appear only on
// RF types.
consteval bool RowsAgreeWithFamilies()
{
    for (const TDialogRow &row : DialogRows.Entries) {
        const bool heart = HeartRateTypes[row.Type];
        if ((row.Choices == &HeartChoices) != heart || (row.Choices == &CompTiltChoices) != HeadingTiltTypes[row.Type])
            return false;
        if ((row.HeartMeasurementBlink || row.HeartRfSwitch) && !heart)
            return false;
        if ((row.HeartRfSwitch || row.RadioBlinkRow) && !RFTypes[row.Type])
            return false;
    }
    return true;
}
static_assert(RowsAgreeWithFamilies(), "a dialog row disagrees with its recorder family");

const TDialogRow &Row()
{
    // The row is looked up for whatever recorder is current at call time, so BurstTen and
    // TiltBurst follow that recorder too.
    return DialogRows[Core().CurrentLogger.Model];
}

std::uint8_t Firmware()
{
    return Core().CurrentLogger.FirmwareVersion;
}

bool FromFirmware(std::uint8_t from)
{
    // Never is excluded explicitly, because firmware 255 would otherwise pass the >= test. For
    // example, Zerva (from 14) gets the 10/sec burst at firmware 14 but not at 13, and GeoMag's
    // bound of 0 matches any firmware.
    return from != Never && Firmware() >= from;
}

// "Burst 10/sec ON" on a normal sequence only.
bool BurstTen()
{
    return FromFirmware(Row().BurstTenFrom);
}

// Tilt burst and unfiltered acceleration.
bool TiltBurst()
{
    return FromFirmware(Row().TiltBurstFrom);
}

void ShowCounterBox(const std::array<QString, 2> &lines)
{
    // The two lines are joined with a newline into one message.
    ShowKelvaraMessage(lines[0] + u'\n' + lines[1], QStringLiteral("Secondary counter error"),
                       MB_OK | MB_ICONINFORMATION);
}

} // namespace

void TDefNMSTDPSForm::SavePrevious()
{
    TDefNMSForm::SavePrevious();
    // This snapshot is taken together with the interval snapshot that the base step saves.
    previousPsdef_ = Psdef;
    previousCounter_ = Counter;
}

void TDefNMSTDPSForm::RestorePrevious()
{
    TDefNMSForm::RestorePrevious();
    Psdef = previousPsdef_;
    Counter = previousCounter_;
    // Re-deriving the counter's enabled state (and the burst box) from the restored Psdef keeps
    // them in step with it.
    PsdefClick();
}

void TDefNMSTDPSForm::LoadFromGlobals()
{
    TDefNMSForm::LoadFromGlobals();
    const TLoggerType type = Core().CurrentLogger.Model;
    const TDialogRow &dialog = Row();
    const bool production = Core().ProductionMode;
    const TSequenceSettings &s = Sequences().Nms.Settings;
    const TSingleIntervalOptions &o = Sequences().Nms.Options;

    // Every option box is reset on each load, so options shown for another recorder type in an
    // earlier load do not carry over.
    SaveBuffer = HeartBlink = Blink = MinCross = HeartRf = ExtraMeas = TOption{};
    RfOptionsShown = HeartShown = LevRefShown = false;
    Blink.Caption = QStringLiteral("Blink with each transmission");
    MinCross.Caption = QStringLiteral("Use minutes shift, in cross talk reduction  ");
    HeartRf.Caption = QStringLiteral("RF transmission ON");
    ExtraMeas.Caption = QStringLiteral("Enable extra measurements");

    // Heart-rate types, and radio-blink-row types outside production, use whole minutes, so the
    // loaded seconds are dropped.
    SecondsShown = !(HeartRateTypes[type] || (dialog.RadioBlinkRow && !production));
    if (!SecondsShown)
        Interval[2] = 0;
    PeriodShown = Core().Edition == 3;
    PeriodDays = o.EstimatedPeriodDays;

    ChoiceItems.clear();
    for (const char16_t *item : dialog.Choices->Items)
        if (*item)
            ChoiceItems << QString::fromUtf16(item);
    CounterHint = QString::fromUtf16(dialog.Choices->Hint);

    if (dialog.LevelReference) {
        LevRefShown = true;
        LevRef = o.LevelReference;
    }
    // The order matters. For tilt types, the HeartBlink and SaveBuffer boxes carry the tilt burst
    // and unfiltered acceleration, and unfiltered acceleration shows checked whenever the burst is
    // on. The heart-rate block then overwrites SaveBuffer for heart types, and BurstTen at the end
    // overwrites it again.
    if (TiltBurst()) {
        HeartBlink = {true, true, o.BurstOn, QStringLiteral("Tilt-Burst 5/sec ON")};
        SaveBuffer = {true, true, o.UnfilteredAcc || o.BurstOn, QStringLiteral("Use unfiltered Acc")};
    }
    if (HeartRateTypes[type]) {
        SaveBuffer = {true, true, o.HeartSaveBuffer, QStringLiteral("Save HR Meas. Buffer")};
        HeartShown = true;
        // The stored filter is 1-based and the item is 0-based, clamped to 0..9. A stored 0
        // therefore also gives item 0.
        HeartFilterItem = std::clamp(int(o.HeartFilter) - 1, 0, 9);
    }
    if (dialog.HeartMeasurementBlink)
        HeartBlink = {true, true, o.MeasurementBlink, QStringLiteral("Blink with each HR measurement")};
    if (RFTypes[type]) {
        RfOptionsShown = true;
        Blink.Shown = MinCross.Shown = true;
        // The heart RF type shows the measurement blink; other RF types show the RF blink.
        Blink.Checked = dialog.HeartRfSwitch ? o.MeasurementBlink : o.RfBlink;
        MinCross.Checked = o.RfMinuteShift;
        if (dialog.RadioBlinkFixedOff) {
            Blink.Enabled = false;
            Blink.Checked = false;
        }
        if (dialog.HeartRfSwitch) {
            HeartRf.Shown = true;
            HeartRf.Checked = o.HeartRfOn;
        }
        // Outside production, the fixed values are also written into the stored options right at
        // load, not only when storing.
        if (!production) {
            // Outside production these are fixed on.
            MinCross.Checked = true;
            MinCross.Enabled = false;
            Sequences().Nms.Options.RfMinuteShift = true;
            if (dialog.HeartRfSwitch) {
                HeartRf.Checked = true;
                HeartRf.Enabled = false;
                Sequences().Nms.Options.HeartRfOn = true;
            }
        }
    }

    // Psdef is limited to the offered choices. With the two heart or radio items, a stored primary
    // of 2 becomes 1.
    Psdef = std::clamp(int(s.SinglePrimary), 0, int(ChoiceItems.size()) - 1);
    // On a normal sequence the counter shows 0; otherwise the stored count is capped at 255.
    Counter = s.SinglePrimary != 0 ? std::min(int(s.SingleSecondaryCount), 255) : 0;
    if (BurstTen())
        SaveBuffer = {true, true, o.BurstOn, QStringLiteral("Burst 10/sec ON")};
    PsdefClick();
}

void TDefNMSTDPSForm::PsdefClick()
{
    CounterEnabled = Psdef != 0;
    if (BurstTen())
        SaveBuffer.Enabled = Psdef == 0;
}

void TDefNMSTDPSForm::SaveBufferClick()
{
    // These two handlers together keep the tilt burst from being on without unfiltered
    // acceleration. Clearing unfiltered acceleration clears the burst, and setting the burst sets
    // unfiltered acceleration.
    if (TiltBurst() && !SaveBuffer.Checked)
        HeartBlink.Checked = false;
}

void TDefNMSTDPSForm::HeartBlinkClick()
{
    if (TiltBurst() && HeartBlink.Checked)
        SaveBuffer.Checked = true;
}

bool TDefNMSTDPSForm::ValidateInput()
{
    if (!TDefNMSForm::ValidateInput())
        return false;
    const TLoggerType type = Core().CurrentLogger.Model;
    const TCounterCheck check = CheckSecondaryCounter(type, Psdef, Counter);
    // The checked counter is always written back, even when no lines are shown. For example,
    // primary 0 silently sets it to 0.
    Counter = check.Counter;
    if (check.Corrected()) {
        ShowCounterBox(check.Lines);
        return false;
    }
    if (RFTypes[type]) {
        // The counter as stored is used, so an RF type on a normal sequence is checked with
        // counter 1. For example, 5:00 with counter 255 gives 300 x 255 = 76500 minutes, which is
        // refused.
        const int stored = StoredPrimaryAndCounter(type, Firmware(), Psdef, Counter)[1];
        // The recorder keeps the transmission interval in 16 bits.
        if (!RfIntervalMinutesFor(Interval[0], Interval[1], stored)) {
            ShowCounterBox(RfIntervalTooLongLines());
            return false;
        }
    }
    return true;
}

void TDefNMSTDPSForm::StoreToGlobals(TDateTime &start)
{
    TDefNMSForm::StoreToGlobals(start);
    const TLoggerType type = Core().CurrentLogger.Model;
    const TDialogRow &dialog = Row();
    TSequenceSettings &s = Sequences().Nms.Settings;
    TSingleIntervalOptions &o = Sequences().Nms.Options;

    // The settings receive the stored pair, not the spins, so the type 23 and RF rewrites of
    // primary 0 take effect here.
    const auto [primary, counter] = StoredPrimaryAndCounter(type, Firmware(), Psdef, Counter);
    s.SinglePrimary = static_cast<std::uint16_t>(primary);
    s.SingleSecondaryCount = static_cast<std::uint16_t>(counter);
    const std::uint16_t count = SingleIntervalCountFor(type, primary, counter);
    s.SingleCount = count;

    if (dialog.LevelReference)
        o.LevelReference = static_cast<std::uint8_t>(LevRef);
    if (RFTypes[type]) {
        // The interval is read from the settings that the base store just wrote; a value that does
        // not fit is stored as 65535.
        o.RfIntervalMinutes = RfIntervalMinutesFor(s.SingleInterval[0], s.SingleInterval[1], counter).value_or(65535);
        // The minute shift stays on only when the transmission interval is longer than one minute.
        o.RfMinuteShift = MinCross.Checked && o.RfIntervalMinutes > 1;
        // The one blink box sets both the RF blink and the measurement blink.
        o.RfBlink = o.MeasurementBlink = Blink.Checked;
        if (dialog.HeartRfSwitch) {
            o.HeartRfOn = HeartRf.Checked;
            o.HeartSaveBuffer = SaveBuffer.Checked;
        }
    }
    if (HeartRateTypes[type]) {
        o.HeartSaveBuffer = SaveBuffer.Checked;
        if (dialog.HeartMeasurementBlink)
            o.MeasurementBlink = HeartBlink.Checked;
        o.HeartFilter = static_cast<std::uint8_t>(HeartFilterItem + 1);
        // Extra measurements need a filter of 6 or more. Item 4 gives filter 5, so they stay off
        // even when the box is checked.
        o.HeartExtraMeasurements = ExtraMeas.Checked && HeartExtraMeasurementsAllowed(o.HeartFilter);
    }
    if (Core().Edition == 3)
        o.EstimatedPeriodDays = static_cast<std::uint16_t>(PeriodDays);
    if (FromFirmware(dialog.FilteredAccFrom))
        o.UnfilteredAcc = false;
    if (BurstTen() && Psdef == 0)
        o.BurstOn = SaveBuffer.Checked;
    if (TiltBurst()) {
        o.UnfilteredAcc = SaveBuffer.Checked;
        o.BurstOn = HeartBlink.Checked;
    }

    // These are the per-interval flags stored with the definition, built from the option boxes and
    // the options just written.
    TIntervalRow options;
    if (HeartRateTypes[type]) {
        options.Dsb = SaveBuffer.Checked;
        options.Drf = dialog.HeartRfSwitch && HeartRf.Checked;
        options.Dbl = HeartBlink.Checked;
    }
    if (dialog.RadioBlinkRow)
        options.Dbl = Blink.Checked;
    if (BurstTen() && Psdef == 0)
        options.DB10 = o.BurstOn;
    if (TiltBurst()) {
        options.DB5 = o.BurstOn;
        options.Dacc = o.UnfilteredAcc || o.BurstOn;
    }
    // The definition uses the counts as just narrowed into the settings.
    StoreSingleIntervalDefinition(s.SinglePrimary, s.SingleSecondaryCount, count, options);
    // The battery set depends on the counts just stored.
    StoreSequenceStart();
}

void TDefNMSTDPSForm::ApplyDefinitionFile(bool fromTemplate)
{
    TDefNMSForm::ApplyDefinitionFile(fromTemplate);
    const TNmsFileRecord &file = Sequences().Nms.File;
    // The file record's fields 3 and 4 hold the primary and the counter. The max with 0 keeps the
    // clamp valid even when no choices are loaded.
    Counter = std::min(int(file.NmsFileInterval[4]), 255);
    Psdef = std::clamp(int(file.NmsFileInterval[3]), 0, std::max(int(ChoiceItems.size()) - 1, 0));
    if (!SecondsShown)
        Interval[2] = 0;
    PsdefClick();
}

} // namespace pelagon
