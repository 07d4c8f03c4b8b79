#pragma once

#include "core/services/sequence_services.h"
#include "sequences/dialogs/gps_rules.h"
#include "sequences/dialogs/multi_interval_form.h"

#include <functional>

namespace pelagon {

// The GPS recorder's sequence dialogs (single interval and seven intervals)
// and its receive-code format dialog.

// "Initial Position" and the receive-code format: latitude side (1 N),
// longitude side (1 E), degrees of latitude and of longitude, the format.
struct TGpsPositionEdit {
    int NS = 1;
    int EW = 0;
    int BK = 60; // 0..90
    int LK = 20; // 0..180
    int Tmode = 0;

    static TGpsPositionEdit From(const TGpsOptionBlock &block);
    TGpsOptionBlock Block() const;
};

// What the GPS options of both dialogs share.
struct TGpsOptionsEdit {
    int Good = 0;           // RbGood
    TRowTime Stdi{0, 0, 1, 60};
    TGpsPositionEdit Position;
};

// "Set New Measurement Sequence" of the GPS recorder, one interval.
class TDefGPSForm : public TNmsBaseForm {
public:
    TGpsRow Interval{{0, 0, 10, SingleIntervalCount}, 0, true, StdiNever};
    int AfterGood = 0; // RbAG
    TGpsOptionsEdit Options;
    // What the last validation computed, which StoreToGlobals writes.
    TGpsCorrection Correction;

protected:
    void SavePrevious() override;
    void RestorePrevious() override;
    void LoadFromGlobals() override;
    void StoreToGlobals(TDateTime &start) override;
    bool ValidateInput() override;
    void ApplyDefinitionFile(bool fromTemplate) override;

private:
    struct TSaved {
        TGpsRow Interval;
        int AfterGood;
        TGpsOptionsEdit Options;
    } previous_{};
};

// One row of the seven-interval GPS table: the row and "After a GOOD GPS code".
struct TMgpsRowEdit {
    TGpsRow Row;
    int AfterGood = 0;
};

// "Set New Measurement Sequence" of the GPS recorder, seven intervals.
class TDefMGPSForm : public TNmsMultipleInterval {
public:
    std::array<TMgpsRowEdit, 7> Rows{};
    TGpsOptionsEdit Options;

protected:
    void SavePrevious() override;
    void RestorePrevious() override;
    void LoadFromGlobals() override;
    void StoreToGlobals(TDateTime &start) override;
    bool ValidateInput() override;
    void CancelEdit() override;
    void ApplyDefinitionFile(bool fromTemplate) override;

private:
    void ShowBox(const QString &caption, const QString &line1, const QString &line2) const;

    std::array<TMgpsRowEdit, 7> previousRows_{};
    TGpsOptionsEdit previousOptions_;
    TIntervalRows snapshotRows_{};
    std::array<std::array<std::uint16_t, 4>, 7> snapshotCorrection_{};
    TIntervalSequence snapshotSequence_{};
};

// "Set Primary GPS Receive Code Formats": the view edits the position and
// format, true on OK (Cancel is the default button).
using TGpsReceiveFormatView = std::function<bool(TGpsPositionEdit &values)>;
// On OK the five values go into the block the GPS conversion reads.
bool EditGpsReceiveCodeFormats(const TGpsReceiveFormatView &view);
// The program's view, installed by the widgets.
void SetGpsReceiveFormatView(TGpsReceiveFormatView view);
const TGpsReceiveFormatView &GpsReceiveFormatView();

} // namespace pelagon
