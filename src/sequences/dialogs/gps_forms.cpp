/*
 * Moves the GPS sequence settings between the edit values of two dialogs and the program's state:
 * a single-interval form and a multi-interval form. Each form loads from the sequence settings or
 * from an applied definition file, clamping values into their ranges, and validates by turning
 * check findings into message boxes. It then stores back into the settings, the NMS file record
 * and the battery estimate's STDI figures in CDSet. Each override calls its base class first. The
 * multi-interval form writes accepted rows into the settings while it validates, so it snapshots
 * them on load and puts them back on cancel. A replaceable view edits the GPS receive-format
 * block.
 */
#include "sequences/dialogs/gps_forms.h"

#include "core/services/message_box.h"
#include "core/services/start_time_boxes.h"
#include "core/state/core_state.h"
#include "core/util/text_format.h"
#include "sequences/sequence_state.h"

#include <algorithm>

namespace pelagon {

namespace {

std::uint16_t U16(std::int64_t value)
{
    // Out-of-range values stick at the ends: -5 becomes 0 and 70000 becomes 65535.
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, 65535));
}

TRowTime StdiOf(const std::array<std::uint16_t, 5> &special)
{
    // Only the first four entries carry the STDI; the fifth is neither read here nor written by
    // PutStdi.
    return {special[0], special[1], special[2], special[3]};
}

void PutStdi(std::array<std::uint16_t, 5> &special, const TRowTime &stdi)
{
    special[0] = U16(stdi.Hours);
    special[1] = U16(stdi.Minutes);
    special[2] = U16(stdi.Seconds);
    special[3] = U16(stdi.Count);
}

// The battery estimate's STDI: its count, its length and how often it runs.
void PutStdiIntoBatterySet(const TRowTime &stdi, int repetitionsOrCurrent)
{
    TCD_SET &set = Core().CDSet;
    set.SiCount = U16(stdi.Count);
    // SiSeconds is one STDI's length times its count: 0 h 2 min 30 s with count 4 gives 150 × 4 =
    // 600, clamped to 65535.
    set.SiSeconds = U16(std::int64_t(stdi.Hours * 3600 + stdi.Minutes * 60 + stdi.Seconds) * stdi.Count);
    // A negative value leaves SiScheduled as it was.
    if (repetitionsOrCurrent >= 0)
        set.SiScheduled = U16(repetitionsOrCurrent);
}

} // namespace

TGpsPositionEdit TGpsPositionEdit::From(const TGpsOptionBlock &block)
{
    // Block returns the same five values in the same order, so a round trip leaves in-range values
    // unchanged.
    return {block[0], block[1], block[2], block[3], block[4]};
}

TGpsOptionBlock TGpsPositionEdit::Block() const
{
    // NS and EW are clamped to 0..1, BK to 0..90, LK to 0..180 and Tmode to 0..3, so a BK of 120
    // is written as 90.
    return {static_cast<std::uint8_t>(std::clamp(NS, 0, 1)), static_cast<std::uint8_t>(std::clamp(EW, 0, 1)),
            static_cast<std::uint8_t>(std::clamp(BK, 0, 90)), static_cast<std::uint8_t>(std::clamp(LK, 0, 180)),
            static_cast<std::uint8_t>(std::clamp(Tmode, 0, 3))};
}

// ---- TDefGPSForm ----

void TDefGPSForm::SavePrevious()
{
    TNmsBaseForm::SavePrevious();
    // The snapshot that RestorePrevious puts back after the base class restores its own part.
    previous_ = {Interval, AfterGood, Options};
}

void TDefGPSForm::RestorePrevious()
{
    TNmsBaseForm::RestorePrevious();
    Interval = previous_.Interval;
    AfterGood = previous_.AfterGood;
    Options = previous_.Options;
}

void TDefGPSForm::LoadFromGlobals()
{
    TNmsBaseForm::LoadFromGlobals();
    const TSequenceSettings &s = SequenceSettings();
    // The count comes from SingleIntervalCount rather than the settings, and the STDI choice is
    // clamped to StdiNever..StdiAlways.
    Interval.Time = {s.SingleInterval[0], s.SingleInterval[1], s.SingleInterval[2], SingleIntervalCount};
    Interval.Counter = s.SingleSecondaryCount;
    Interval.GpsPrimary = s.GpsPrimary;
    Interval.Stdi = std::clamp<int>(s.GpsDoSpecial, StdiNever, StdiAlways);
    AfterGood = s.GpsAfterGood;
    Options.Good = s.GpsGood;
    Options.Stdi = StdiOf(s.GpsSpecialInterval);
    Options.Position = TGpsPositionEdit::From(s.GpsPosition);
}

bool TDefGPSForm::ValidateInput()
{
    if (!TNmsBaseForm::ValidateInput())
        return false;
    // Findings are bits OR-ed from both checks; CheckGpsRow also fills Correction, which
    // StoreToGlobals writes as GpsCorrection.
    int findings = CheckStdi(Options.Stdi, false);
    findings |= CheckGpsRow(Interval, Options.Stdi, false, Correction);
    if (findings == 0)
        return true;
    // Values applied without the dialog are checked quietly: the dialog then
    // shows them corrected.
    if (!CheckingDefaults())
        for (const TGpsFinding finding : GpsFindingOrder)
            if (findings & finding) {
                // One box per finding bit, in GpsFindingOrder's order, each showing the interval's
                // time.
                const TGpsBox box = GpsFindingBox(finding, false);
                ShowStartTimeIntervalMessage(box.Caption, box.Line1, box.Line2, Interval.Time.Hours,
                                             Interval.Time.Minutes, Interval.Time.Seconds, FrameStart);
            }
    // Any finding fails validation, whether shown or not.
    return false;
}

void TDefGPSForm::StoreToGlobals(TDateTime &start)
{
    TNmsBaseForm::StoreToGlobals(start);
    TNmsDefinition &nms = Sequences().Nms;
    TSequenceSettings &s = nms.Settings;
    // Only the correction's hours and minutes are kept; its other two fields are stored as 0.
    s.GpsCorrection = {U16(Correction.Hours), U16(Correction.Minutes), 0, 0};
    s.GpsPrimary = Interval.GpsPrimary;
    s.GpsGood = static_cast<std::int16_t>(Options.Good);
    s.GpsAfterGood = static_cast<std::int16_t>(AfterGood);
    s.GpsDoSpecial = static_cast<std::int16_t>(Interval.Stdi);
    PutStdi(s.GpsSpecialInterval, Options.Stdi);
    s.SingleInterval = {U16(Interval.Time.Hours), U16(Interval.Time.Minutes), U16(Interval.Time.Seconds)};
    s.SingleSecondaryCount = U16(Interval.Counter);
    MakeSingleIntervalText();
    // In multi mode the GPS count follows the single interval's secondary count.
    if (s.NmsMultiMode)
        s.MmsGpsCount = s.SingleSecondaryCount;
    s.GpsPosition = Options.Position.Block();

    const std::uint16_t primary = Interval.GpsPrimary ? 1 : 0;
    StoreSingleIntervalDefinition(primary, s.SingleSecondaryCount, SingleIntervalCount, TIntervalRow{});
    TNmsFileGps &gps = nms.File.NmsFileGps;
    gps.Good = s.GpsGood;
    gps.AfterGood = s.GpsAfterGood;
    gps.DoSpecial = s.GpsDoSpecial;
    gps.Primary = s.GpsPrimary;
    gps.Correction = s.GpsCorrection;
    gps.SpecialInterval = {s.GpsSpecialInterval[0], s.GpsSpecialInterval[1], s.GpsSpecialInterval[2],
                           s.GpsSpecialInterval[3]};
    // Every row's entry in the file's multi-interval GPS arrays gets the single interval's value.
    gps.MgpsPrimary.fill(static_cast<std::uint8_t>(primary));
    gps.MgpsSpecial.fill(static_cast<std::uint8_t>(Interval.Stdi));
    gps.MgpsAfterGood.fill(static_cast<std::uint8_t>(AfterGood));
    gps.Position = s.GpsPosition;

    // StdiNever schedules 0 STDI runs and StdiOnce 1, while StdiAlways passes -1, which keeps
    // CDSet's current SiScheduled.
    const int repetitions = Interval.Stdi == StdiNever ? 0 : Interval.Stdi == StdiOnce ? 1 : -1;
    PutStdiIntoBatterySet(Options.Stdi, repetitions);
    StoreSequenceStart();
}

void TDefGPSForm::ApplyDefinitionFile(bool fromTemplate)
{
    TNmsBaseForm::ApplyDefinitionFile(fromTemplate);
    WarnDefinitionFileKind(false, fromTemplate, QStringLiteral("Measurement Settings are defined in Multi Interval mode"));
    const TNmsFileRecord &file = Sequences().Nms.File;
    const auto &i = file.NmsFileInterval;
    const TNmsFileGps &gps = file.NmsFileGps;
    Interval.Time = {i[0], i[1], i[2], SingleIntervalCount};
    // The file's fifth interval entry is the secondary counter, capped at 255; the GPS choices are
    // clamped to their ranges and an STDI count below 1 becomes 1.
    Interval.Counter = std::min<int>(i[4], 255);
    Interval.GpsPrimary = gps.Primary;
    Interval.Stdi = std::clamp<int>(gps.DoSpecial, StdiNever, StdiAlways);
    AfterGood = std::clamp<int>(gps.AfterGood, 0, 2);
    Options.Good = std::clamp<int>(gps.Good, 0, 2);
    Options.Stdi = {gps.SpecialInterval[0], gps.SpecialInterval[1], gps.SpecialInterval[2],
                    std::max<int>(gps.SpecialInterval[3], 1)};
    Options.Position = TGpsPositionEdit::From(gps.Position);
}

// ---- TDefMGPSForm ----

void TDefMGPSForm::SavePrevious()
{
    TNmsMultipleInterval::SavePrevious();
    // Rows and options are copied whole so RestorePrevious can put both back after the base class.
    previousRows_ = Rows;
    previousOptions_ = Options;
}

void TDefMGPSForm::RestorePrevious()
{
    TNmsMultipleInterval::RestorePrevious();
    Rows = previousRows_;
    Options = previousOptions_;
}

void TDefMGPSForm::LoadFromGlobals()
{
    TNmsMultipleInterval::LoadFromGlobals();
    const TSequenceSettings &s = SequenceSettings();
    Options.Good = s.GpsGood;
    // Snapshots for CancelEdit: ValidateInput writes accepted rows and corrections straight into
    // the settings, so cancelling needs the values from before.
    snapshotRows_ = s.IntervalRows;
    snapshotCorrection_ = s.MgpsCorrection;
    snapshotSequence_ = s.IntervalSequence;
    for (std::size_t k = 0; k < Rows.size(); ++k) {
        const TIntervalRow &r = s.IntervalRows[k];
        TMgpsRowEdit &row = Rows[k];
        // A count below 1 becomes 1 and a counter above 255 becomes 255; the STDI and after-good
        // choices are clamped as in the single form.
        row.Row.Time = {r.Dh, r.Dm, r.Ds, std::max<int>(r.Dn, 1)};
        row.Row.Counter = std::min<int>(r.Dg, 255);
        row.Row.GpsPrimary = s.MgpsPrimary[k] != 0;
        row.Row.Stdi = std::clamp<int>(s.MgpsSpecial[k], StdiNever, StdiAlways);
        row.AfterGood = std::clamp<int>(s.MgpsAfterGood[k], 0, 2);
    }
    Options.Stdi = StdiOf(s.GpsSpecialInterval);
    Options.Position = TGpsPositionEdit::From(s.GpsPosition);
}

void TDefMGPSForm::ShowBox(const QString &caption, const QString &line1, const QString &line2) const
{
    if (CheckingDefaults())
        return;
    // The box shows the settings' table: rows accepted before a failing row carry their edits, the
    // others their earlier values.
    const TIntervalRows &table = SequenceSettings().IntervalRows;
    std::array<QString, 7> rows;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const TIntervalRow &r = table[k];
        rows[k] = MultiIntervalText(int(k) + 1, TIntervalValues{r.Dh, r.Dm, r.Ds, r.Dn, r.Dg}, TesselGPSNr);
    }
    ShowStartTimeMultiIntervalMessage(caption, line1, line2, FrameStart, rows,
                                      IntervalSequenceText(AcceptedSequence()));
}

bool TDefMGPSForm::ValidateInput()
{
    if (!TNmsMultipleInterval::ValidateInput())
        return false;
    TSequenceSettings &s = SequenceSettings();
    int findings = CheckStdi(Options.Stdi, true);
    for (std::size_t k = 0; k < Rows.size(); ++k) {
        // Each row's correction is cleared before its check, and only the sequence pass below sets
        // it again.
        s.MgpsCorrection[k] = {};
        TGpsCorrection unused;
        const int rowFindings = CheckGpsRow(Rows[k].Row, Options.Stdi, true, unused);
        if (rowFindings != 0) {
            findings |= rowFindings;
            // The first row with findings stops the loop, so rows after it are neither checked nor
            // written, and only that row's findings join the STDI findings.
            break;
        }
        const TRowTime &t = Rows[k].Row.Time;
        TIntervalRow &r = s.IntervalRows[k];
        r.Dh = U16(t.Hours);
        r.Dm = U16(t.Minutes);
        r.Ds = U16(t.Seconds);
        r.Dn = U16(t.Count);
        r.Dg = U16(Rows[k].Row.Counter);
    }
    for (const TGpsFinding finding : GpsFindingOrder)
        if (findings & finding) {
            const TGpsBox box = GpsFindingBox(finding, true);
            ShowBox(box.Caption, box.Line1, box.Line2);
        }
    if (findings != 0)
        return false;

    const TIntervalSequence sequence = AcceptedSequence();
    for (int j = 1; j <= int(sequence.size()); ++j) {
        // Each sequence entry is checked against the one before it, the first against the last: in
        // a sequence of three, entry 1 pairs with 3, entry 2 with 1 and entry 3 with 2.
        const int previousEntry = j == 1 ? int(sequence.size()) : j - 1;
        const int current = sequence[std::size_t(j - 1)];
        const int previous = sequence[std::size_t(previousEntry - 1)];
        const TSequenceCheck check =
            CheckGpsSequenceEntry(j, previousEntry, current, previous, Rows[std::size_t(current - 1)].Row,
                                  Rows[std::size_t(previous - 1)].Row, Options.Stdi);
        if (check.Found()) {
            ShowBox(QStringLiteral("Time correction error due to Sequence def./ Interval def."), check.Line1,
                    check.Line2);
            // The first bad pair ends validation, leaving the corrections of earlier entries in
            // place.
            return false;
        }
        // The correction is stored under the row the entry names, so a row named by two entries
        // keeps the later one's correction.
        s.MgpsCorrection[std::size_t(current - 1)] = check.Correction.Bytes();
    }
    return true;
}

void TDefMGPSForm::StoreToGlobals(TDateTime &start)
{
    TNmsMultipleInterval::StoreToGlobals(start);
    TNmsDefinition &nms = Sequences().Nms;
    TSequenceSettings &s = nms.Settings;
    if (s.NmsMultiMode)
        s.MmsGpsCount = s.IntervalRows[std::size_t(s.IntervalSequence[0] - 1)].Dg;
    s.GpsGood = static_cast<std::int16_t>(Options.Good);
    int onceRows = 0;
    bool always = false;
    for (std::size_t k = 0; k < Rows.size(); ++k) {
        s.MgpsPrimary[k] = Rows[k].Row.GpsPrimary ? 1 : 0;
        s.MgpsSpecial[k] = static_cast<std::uint8_t>(Rows[k].Row.Stdi);
        s.MgpsAfterGood[k] = static_cast<std::uint8_t>(Rows[k].AfterGood);
        onceRows += Rows[k].Row.Stdi == StdiOnce ? 1 : 0;
        always = always || Rows[k].Row.Stdi == StdiAlways;
    }
    PutStdi(s.GpsSpecialInterval, Options.Stdi);
    s.GpsPosition = Options.Position.Block();
    const int scheduled = Core().CDSet.SiScheduled;
    // With any row set to always, the scheduled count stays as it is; otherwise it becomes the
    // number of once rows, never more than the current count: two once rows with 5 scheduled give
    // 2, and none gives 0.
    PutStdiIntoBatterySet(Options.Stdi, always ? scheduled : std::min(onceRows, scheduled));

    StoreMultiIntervalDefinition(true);
    TNmsFileRecord &file = nms.File;
    for (std::size_t k = 0; k < Rows.size(); ++k) {
        file.NmsFilePrimary[k] = s.MgpsPrimary[k];
        // Each row's report summary uses that row's own primary flag and counter.
        nms.NmsReportRows[k] = SummarizeInterval(s.IntervalRows[k], s.MgpsPrimary[k], s.IntervalRows[k].Dg);
    }
    TNmsFileGps &gps = file.NmsFileGps;
    gps.Good = s.GpsGood;
    gps.SpecialInterval = {s.GpsSpecialInterval[0], s.GpsSpecialInterval[1], s.GpsSpecialInterval[2],
                           s.GpsSpecialInterval[3]};
    gps.Position = s.GpsPosition;
    gps.MgpsPrimary = s.MgpsPrimary;
    gps.MgpsSpecial = s.MgpsSpecial;
    gps.MgpsAfterGood = s.MgpsAfterGood;
    // The file's single-interval GPS fields take the first row's values, and its two interval
    // records take the first and second rows.
    gps.Primary = s.MgpsPrimary[0] != 0;
    gps.DoSpecial = s.MgpsSpecial[0];
    gps.AfterGood = s.MgpsAfterGood[0];
    const TIntervalRows &rows = s.IntervalRows;
    file.NmsFileInterval = {rows[0].Dh, rows[0].Dm, rows[0].Ds, s.MgpsPrimary[0], rows[0].Dg};
    file.NmsFileInterval1 = {rows[0].Dh, rows[0].Dm, rows[0].Ds, rows[0].Dn};
    file.NmsFileInterval2 = {rows[1].Dh, rows[1].Dm, rows[1].Ds, rows[1].Dn};
    StoreSequenceStart();
}

void TDefMGPSForm::CancelEdit()
{
    TNmsMultipleInterval::CancelEdit();
    TSequenceSettings &s = SequenceSettings();
    // Undoes what ValidateInput wrote, using the snapshot LoadFromGlobals took.
    s.IntervalRows = snapshotRows_;
    s.MgpsCorrection = snapshotCorrection_;
    s.IntervalSequence = snapshotSequence_;
}

void TDefMGPSForm::ApplyDefinitionFile(bool fromTemplate)
{
    TNmsMultipleInterval::ApplyDefinitionFile(fromTemplate);
    WarnDefinitionFileKind(true, fromTemplate,
                           QStringLiteral("Measurement Settings are defined in a Single Interval mode"));
    const TNmsFileRecord &file = Sequences().Nms.File;
    const TNmsFileGps &gps = file.NmsFileGps;
    Options.Good = std::clamp<int>(gps.Good, 0, 2);
    Options.Stdi = {gps.SpecialInterval[0], gps.SpecialInterval[1], gps.SpecialInterval[2],
                    std::max<int>(gps.SpecialInterval[3], 1)};
    Options.Position = TGpsPositionEdit::From(gps.Position);
    // Rows come from the file's own row table, with the same clamps as a load from the settings.
    for (std::size_t k = 0; k < Rows.size(); ++k) {
        const TIntervalRow &r = file.NmsFileRows[k];
        Rows[k].Row = {{r.Dh, r.Dm, r.Ds, std::max<int>(r.Dn, 1)},
                       std::min<int>(r.Dg, 255),
                       gps.MgpsPrimary[k] != 0,
                       std::clamp<int>(gps.MgpsSpecial[k], StdiNever, StdiAlways)};
        Rows[k].AfterGood = std::clamp<int>(gps.MgpsAfterGood[k], 0, 2);
    }
}

// ---- TDefRGpsCForm ----

namespace {

TGpsReceiveFormatView &ReceiveFormatView()
{
    // Built on first use and shared by all callers; it stays default-constructed until
    // SetGpsReceiveFormatView installs a view.
    static TGpsReceiveFormatView view;
    return view;
}

} // namespace

bool EditGpsReceiveCodeFormats(const TGpsReceiveFormatView &view)
{
    TGpsPositionEdit values = TGpsPositionEdit::From(Core().GpsReceiveFormatBlock);
    // Without a view, or when the view returns false, the block stays unchanged and the answer is
    // false; otherwise the edited values are stored, clamped by Block.
    if (!view || !view(values))
        return false;
    Core().GpsReceiveFormatBlock = values.Block();
    return true;
}

void SetGpsReceiveFormatView(TGpsReceiveFormatView view)
{
    // Replaces the view for all later edits.
    ReceiveFormatView() = std::move(view);
}

const TGpsReceiveFormatView &GpsReceiveFormatView()
{
    return ReceiveFormatView();
}

} // namespace pelagon
