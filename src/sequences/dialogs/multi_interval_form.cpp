/*
 * Implements the multi-interval sequence dialogs over TNmsBaseForm, plus the single/multiple
 * interval mode question. TNmsMultipleInterval keeps the 14-entry sequence of row numbers and
 * clamps each entry into 1..7 whenever it is loaded, accepted or stored. TDefDMNForm adds the
 * seven-row table: it loads the rows from SequenceSettings().IntervalRows and checks only the rows
 * the sequence names, writing their corrections straight into that table. Because of this, a
 * snapshot taken at load is what Cancel restores. TDefNMS2Form skips the sequence: it keeps two
 * intervals and, on store, spreads them over the settings, the definition record and the report
 * rows. Every override calls its base first.
 */
#include "sequences/dialogs/multi_interval_form.h"

#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/services/start_time_boxes.h"
#include "core/state/core_state.h"
#include "core/util/text_format.h"
#include "sequences/sequence_state.h"

#include <algorithm>
#include <bitset>

namespace pelagon {

namespace {

// Clamps before narrowing so out-of-range spin values saturate instead of wrapping: -1 gives 0 and
// 70000 gives 65535.
std::uint16_t U16(int value)
{
    return static_cast<std::uint16_t>(std::clamp(value, 0, 65535));
}

TRowTime TimeOf(const TIntervalRow &row)
{
    return {row.Dh, row.Dm, row.Ds, row.Dn};
}

// Writes only the four time fields, each clamped by U16; burst, blink and Dg in the row are left
// as they were.
void PutTime(TIntervalRow &row, const TRowTime &time)
{
    row.Dh = U16(time.Hours);
    row.Dm = U16(time.Minutes);
    row.Ds = U16(time.Seconds);
    row.Dn = U16(time.Count);
}

// Gives the burst combo item, matching the BurstItems order. When several flags are set, the first
// in the order 5, 10, 15 wins; when none is set the item is 0 ("No").
int BurstItemOf(const TIntervalRow &row)
{
    if (row.DB5)
        return 1;
    if (row.DB10)
        return 2;
    if (row.DB15)
        return 3;
    return 0;
}

TIntervalCount CountOf(const TRowTime &t)
{
    return {t.Hours, t.Minutes, t.Seconds, t.Count};
}

} // namespace

// ---- TNmsMultipleInterval ----

bool TNmsMultipleInterval::OKBtn2Click()
{
    // Clamps in place, so the form shows the values it accepts (0 becomes 1, 9 becomes 7) before
    // ValidateInput runs through OKBtnClick.
    for (int &entry : Sequence)
        entry = std::clamp(entry, 1, 7);
    return OKBtnClick();
}

// Returns a clamped copy and leaves Sequence as it is; after the clamp every entry fits in a byte.
TIntervalSequence TNmsMultipleInterval::AcceptedSequence() const
{
    TIntervalSequence sequence{};
    for (std::size_t i = 0; i < sequence.size(); ++i)
        sequence[i] = static_cast<std::uint8_t>(std::clamp(Sequence[i], 1, 7));
    return sequence;
}

void TNmsMultipleInterval::SavePrevious()
{
    TNmsBaseForm::SavePrevious();
    previousSequence_ = Sequence;
}

void TNmsMultipleInterval::RestorePrevious()
{
    TNmsBaseForm::RestorePrevious();
    Sequence = previousSequence_;
}

void TNmsMultipleInterval::LoadFromGlobals()
{
    TNmsBaseForm::LoadFromGlobals();
    // A stored 0 shows as row 1 because of the clamp.
    const TIntervalSequence &sequence = SequenceSettings().IntervalSequence;
    for (std::size_t i = 0; i < Sequence.size(); ++i)
        Sequence[i] = std::clamp(int(sequence[i]), 1, 7);
}

void TNmsMultipleInterval::StoreToGlobals(TDateTime &start)
{
    TNmsBaseForm::StoreToGlobals(start);
    // The base has already stored the mode and the corrected start; only the sequence is added
    // here.
    SequenceSettings().IntervalSequence = AcceptedSequence();
}

void TNmsMultipleInterval::ApplyDefinitionFile(bool fromTemplate)
{
    // The base saves the previous state and loads the file into Sequences().Nms.File, which is
    // then read here.
    TNmsBaseForm::ApplyDefinitionFile(fromTemplate);
    const TIntervalSequence &sequence = Sequences().Nms.File.NmsFileSequence;
    for (std::size_t i = 0; i < Sequence.size(); ++i)
        Sequence[i] = std::clamp(int(sequence[i]), 1, 7);
}

// ---- TDefDMNForm ----

void TDefDMNForm::SavePrevious()
{
    TNmsMultipleInterval::SavePrevious();
    previousRows_ = Rows;
}

void TDefDMNForm::RestorePrevious()
{
    TNmsMultipleInterval::RestorePrevious();
    Rows = previousRows_;
}

// Reads the first seven rows of the given table. The burst and blink columns are copied only while
// they are shown; otherwise each edit row keeps its earlier Burst and Blink.
void TDefDMNForm::RowsFromTable(const TIntervalRows &rows)
{
    for (std::size_t k = 0; k < Rows.size(); ++k) {
        Rows[k].Time = TimeOf(rows[k]);
        if (BurstShown) {
            Rows[k].Burst = BurstItemOf(rows[k]);
            Rows[k].Blink = rows[k].Dbl;
        }
    }
}

void TDefDMNForm::LoadFromGlobals()
{
    TNmsMultipleInterval::LoadFromGlobals();
    const TSequenceSettings &s = SequenceSettings();
    // Only VostrelTDNr gets the burst columns; the 417 width makes room for them, and 0 leaves the
    // form's own width.
    BurstShown = Core().CurrentLogger.Model == VostrelTDNr;
    IBoxWidth = BurstShown ? 417 : 0;
    // ValidateInput writes corrections into IntervalRows directly, so the table and sequence as
    // loaded are kept here for CancelEdit.
    snapshotRows_ = s.IntervalRows;
    snapshotSequence_ = s.IntervalSequence;
    RowsFromTable(s.IntervalRows);
}

void TDefDMNForm::StoreTableDefinition(bool withSecondary)
{
    StoreMultiIntervalDefinition(withSecondary);
    TNmsFileRecord &file = Sequences().Nms.File;
    const TIntervalRows &rows = SequenceSettings().IntervalRows;
    // Intervals 1 and 2 of the record mirror table rows 1 and 2, and the single interval takes row
    // 1's time with its last two fields zero.
    file.NmsFileInterval1 = {rows[0].Dh, rows[0].Dm, rows[0].Ds, rows[0].Dn};
    file.NmsFileInterval2 = {rows[1].Dh, rows[1].Dm, rows[1].Ds, rows[1].Dn};
    file.NmsFileInterval = {rows[0].Dh, rows[0].Dm, rows[0].Ds, 0, 0};
    StoreSequenceStart();
}

void TDefDMNForm::StoreToGlobals(TDateTime &start)
{
    TNmsMultipleInterval::StoreToGlobals(start);
    // Exactly one of DB5, DB10 and DB15 is set for items 1 to 3, and none for item 0. Without the
    // columns the table's flags are left untouched.
    if (BurstShown) {
        TIntervalRows &rows = SequenceSettings().IntervalRows;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            rows[k].DB5 = Rows[k].Burst == 1;
            rows[k].DB10 = Rows[k].Burst == 2;
            rows[k].DB15 = Rows[k].Burst == 3;
            rows[k].Dbl = Rows[k].Blink;
        }
    }
    StoreTableDefinition(false);
}

// Entries 1..7 map to indexes 0..6. The bitset makes a row that the sequence repeats get checked
// once: a sequence 1, 2, 1, 2, ... checks indexes 0 and 1 one time each. Rows the sequence never
// names are neither checked nor written. The marks of all checks are ORed together.
int TDefDMNForm::CorrectSequenceRows(const std::function<int(std::size_t k)> &check)
{
    std::bitset<7> corrected;
    int marks = 0;
    for (const std::uint8_t entry : AcceptedSequence()) {
        const std::size_t k = entry - 1u;
        if (corrected[k])
            continue;
        corrected[k] = true;
        marks |= check(k);
    }
    return marks;
}

void TDefDMNForm::ShowCorrectionBox(const std::array<QString, 2> &lines) const
{
    // All seven table rows are listed, including ones the sequence skipped, with their Dg value.
    const TIntervalRows &table = SequenceSettings().IntervalRows;
    const TLoggerType type = Core().CurrentLogger.Model;
    std::array<QString, 7> rows;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const TIntervalRow &r = table[k];
        rows[k] = MultiIntervalText(int(k) + 1, TIntervalValues{r.Dh, r.Dm, r.Ds, r.Dn, r.Dg}, type);
    }
    const TIntervalSequence sequence = AcceptedSequence();
    ShowStartTimeMultiIntervalMessage(QStringLiteral("Interval correction"), lines[0], lines[1], FrameStart, rows,
                                      IntervalSequenceText(sequence));
}

bool TDefDMNForm::ValidateInput()
{
    // The start-delay check runs first; when it fails, no row is touched.
    if (!TNmsMultipleInterval::ValidateInput())
        return false;
    TIntervalRows &table = SequenceSettings().IntervalRows;
    // Each named row is written back to the table even when its check changed nothing.
    const int marks = CorrectSequenceRows([&](std::size_t k) {
        const int m = CheckIntervalRow(Rows[k].Time);
        PutTime(table[k], Rows[k].Time);
        return m;
    });
    // Any mark shows the box and returns false, so the dialog stays open (or, in Execute with
    // defaults, is shown) with the corrected values.
    if (marks == 0)
        return true;
    ShowCorrectionBox(IntervalCorrectionLinesMulti());
    return false;
}

void TDefDMNForm::CancelEdit()
{
    TNmsMultipleInterval::CancelEdit();
    TSequenceSettings &s = SequenceSettings();
    // Undoes the corrections ValidateInput wrote into the settings during this run.
    s.IntervalRows = snapshotRows_;
    s.IntervalSequence = snapshotSequence_;
}

void TDefDMNForm::ApplyDefinitionFile(bool fromTemplate)
{
    TNmsMultipleInterval::ApplyDefinitionFile(fromTemplate);
    WarnDefinitionFileKind(true, fromTemplate, QStringLiteral("Measurement Settings are defined for a Single Interval"));
    // Warns first when the file was made for another recorder or for a single interval, then fills
    // the rows from the file's table.
    RowsFromTable(Sequences().Nms.File.NmsFileRows);
}

// ---- TDefNMS2Form ----

void TDefNMS2Form::SavePrevious()
{
    // Derives from TNmsBaseForm directly, so there is no interval sequence here.
    TNmsBaseForm::SavePrevious();
    previous_ = Intervals;
}

void TDefNMS2Form::RestorePrevious()
{
    TNmsBaseForm::RestorePrevious();
    Intervals = previous_;
}

void TDefNMS2Form::LoadFromGlobals()
{
    TNmsBaseForm::LoadFromGlobals();
    const auto &two = SequenceSettings().TwoIntervals;
    // TwoIntervals holds hours, minutes, seconds and count of interval 1 in entries 0..3, then
    // interval 2 in entries 4..7. accepted_ is set so that a store without a validation still has
    // values.
    Intervals = {TRowTime{two[0], two[1], two[2], two[3]}, TRowTime{two[4], two[5], two[6], two[7]}};
    accepted_ = Intervals;
}

bool TDefNMS2Form::ValidateInput()
{
    if (!TNmsBaseForm::ValidateInput())
        return false;
    int marks = 0;
    for (TRowTime &interval : Intervals)
        marks |= CheckIntervalRow(interval);
    // accepted_ takes the corrected values even when the box then keeps the dialog open.
    accepted_ = Intervals;
    if (marks == 0)
        return true;
    const auto lines = IntervalCorrectionLinesMulti();
    ShowStartTimeTwoIntervalsMessage(QStringLiteral("Interval correction"), lines[0], lines[1], FrameStart,
                                     CountOf(Intervals[0]), CountOf(Intervals[1]));
    return false;
}

void TDefNMS2Form::StoreToGlobals(TDateTime &start)
{
    TNmsBaseForm::StoreToGlobals(start);
    TNmsDefinition &nms = Sequences().Nms;
    TSequenceSettings &s = nms.Settings;
    TNmsFileRecord &file = nms.File;
    const TRowTime &one = accepted_[0];
    const TRowTime &two = accepted_[1];
    // Every value is read from accepted_, that is, from the last load or validation, not from the
    // spins.
    s.TwoIntervals = {U16(one.Hours), U16(one.Minutes), U16(one.Seconds), U16(one.Count),
                      U16(two.Hours), U16(two.Minutes), U16(two.Seconds), U16(two.Count)};
    file.NmsFileInterval1 = {U16(one.Hours), U16(one.Minutes), U16(one.Seconds), U16(one.Count)};
    file.NmsFileInterval2 = {U16(two.Hours), U16(two.Minutes), U16(two.Seconds), U16(two.Count)};
    file.NmsFileInterval = {U16(one.Hours), U16(one.Minutes), U16(one.Seconds), 0, 0};
    TIntervalRow first;
    PutTime(first, one);
    TIntervalRow second;
    PutTime(second, two);
    // Rows 3..7 copy interval 1 and only row 2 holds interval 2; all primary choices are 0.
    file.NmsFileRows.fill(first);
    file.NmsFileRows[1] = second;
    file.NmsFilePrimary.fill(0);
    for (std::size_t k = 0; k < file.NmsFileRows.size(); ++k)
        nms.NmsReportRows[k] = SummarizeInterval(file.NmsFileRows[k], 0, 0);
    for (std::size_t i = 0; i < file.NmsFileSequence.size(); ++i)
        file.NmsFileSequence[i] = static_cast<std::uint8_t>(i % 2 + 1);
    nms.NmsReportSequence = file.NmsFileSequence;
    StoreSequenceStart();
}

void TDefNMS2Form::ApplyDefinitionFile(bool fromTemplate)
{
    TNmsBaseForm::ApplyDefinitionFile(fromTemplate);
    WarnDefinitionFileKind(true, fromTemplate, QStringLiteral("Measurement Settings are defined for a Single interval"));
    const TNmsFileRecord &file = Sequences().Nms.File;
    const auto &a = file.NmsFileInterval1;
    const auto &b = file.NmsFileInterval2;
    // Only the file's two interval records are read, not its row table.
    Intervals = {TRowTime{a[0], a[1], a[2], a[3]}, TRowTime{b[0], b[1], b[2], b[3]}};
}

// ---- TMForm ----

bool EditMeasIntervalMode(const TMeasIntervalModeView &view)
{
    bool multiple = SequenceSettings().MultiIntervalMode;
    // A missing view, or one that cancels, leaves MultiIntervalMode unchanged.
    if (!view || !view(multiple))
        return false;
    SequenceSettings().MultiIntervalMode = multiple;
    return true;
}

bool MeasurementIntervalCommand(const TMeasIntervalModeView &view)
{
    // The warning shows before the question, whatever the answer turns out to be.
    if (SequenceSettings().NmsMultiMode)
        ShowKelvaraMessage(QStringLiteral("Changing to a Single Interval may alter your Measurement Sequence Settings"),
                           QStringLiteral("Multimode is ON"), MB_OK | MB_ICONWARNING);
    if (!EditMeasIntervalMode(view))
        return false;
    // Program settings are saved only when the choice was accepted.
    MainWindow().SaveProgramSettings();
    return true;
}

} // namespace pelagon
