#pragma once

#include "sequences/dialogs/interval_row_checks.h"
#include "sequences/dialogs/nms_base_form.h"
#include "sequences/sequence_definition.h"

#include <QStringList>

#include <array>
#include <functional>

namespace pelagon {

// The multi-interval dialogs' states: the seven-row interval table and the
// 14-entry interval sequence, over the base form.

using TSequenceSpins = std::array<int, 14>;

// The base of every multi-interval dialog: the "Interval sequence" box, each
// entry a row number 1..7.
class TNmsMultipleInterval : public TNmsBaseForm {
public:
    TSequenceSpins Sequence{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

    // OK of the multi-interval dialogs: the entries are taken as they stand
    // (clamped into 1..7), then the base OK runs.
    bool OKBtn2Click();

protected:
    void SavePrevious() override;
    void RestorePrevious() override;
    void LoadFromGlobals() override;
    void StoreToGlobals(TDateTime &start) override;
    void ApplyDefinitionFile(bool fromTemplate) override;

    // The entries as the validation reads them.
    TIntervalSequence AcceptedSequence() const;

private:
    TSequenceSpins previousSequence_{};
};

// One row of the seven-row table as its controls hold it.
struct TIntervalRowEdit {
    TRowTime Time;
    int Burst = 0;      // type 31: item of the burst combo
    bool Blink = false; // type 31
};

// "Set New Measurement Sequence" with seven intervals.
class TDefDMNForm : public TNmsMultipleInterval {
public:
    std::array<TIntervalRowEdit, 7> Rows{};
    // Burst and blink columns, shown for the type-31 recorder only.
    bool BurstShown = false;
    QStringList BurstItems{QStringLiteral("No"), QStringLiteral("5x"), QStringLiteral("10x"), QStringLiteral("15x")};
    int IBoxWidth = 0; // 0: the form's own

protected:
    void SavePrevious() override;
    void RestorePrevious() override;
    void LoadFromGlobals() override;
    void StoreToGlobals(TDateTime &start) override;
    bool ValidateInput() override;
    void CancelEdit() override;
    void ApplyDefinitionFile(bool fromTemplate) override;

    // Rows 1..7 from the interval table (and the burst columns).
    void RowsFromTable(const TIntervalRows &rows);
    // The definition record from IntervalRows, without secondary counters.
    void StoreTableDefinition(bool withSecondary);
    // The "Interval correction" box over the corrected table.
    void ShowCorrectionBox(const std::array<QString, 2> &lines) const;
    // Writes the rows' time into IntervalRows for the rows the sequence
    // names, each once, with check applied; marks of all rows together.
    int CorrectSequenceRows(const std::function<int(std::size_t k)> &check);

    // Taken when the dialog loads; Cancel brings them back.
    TIntervalRows snapshotRows_{};
    TIntervalSequence snapshotSequence_{};

private:
    std::array<TIntervalRowEdit, 7> previousRows_{};
};

// "Set New Measurement Sequence" with two intervals (the classic recorders).
class TDefNMS2Form : public TNmsBaseForm {
public:
    // Interval 1 and interval 2.
    std::array<TRowTime, 2> Intervals{TRowTime{0, 0, 10, 600}, TRowTime{0, 0, 10, 600}};

protected:
    void SavePrevious() override;
    void RestorePrevious() override;
    void LoadFromGlobals() override;
    void StoreToGlobals(TDateTime &start) override;
    bool ValidateInput() override;
    void ApplyDefinitionFile(bool fromTemplate) override;

private:
    std::array<TRowTime, 2> previous_{};
    std::array<TRowTime, 2> accepted_{};
};

// "Measurement intervals ": single or multiple intervals. The view shows the
// choice (true multiple) and answers true only for OK; Enter cancels. True
// when accepted; MultiIntervalMode is then the choice.
using TMeasIntervalModeView = std::function<bool(bool &multiple)>;
bool EditMeasIntervalMode(const TMeasIntervalModeView &view);

// Settings > "Measurement Interval": warns while several recorders share one
// definition, then asks; true when the choice was accepted (the caller saves
// the program settings).
bool MeasurementIntervalCommand(const TMeasIntervalModeView &view);

} // namespace pelagon
