#pragma once

#include "sequences/dialogs/multi_interval_form.h"

namespace pelagon {

// The seven-interval dialogs of the two-sensor and the logic-level recorders.

// Per row beside the interval: the primary choice, the secondary counter and
// up to two option boxes, with what the dialog enables.
struct TTdPsRowEdit {
    int Choice = 0;  // 0 normal, 1 or 2 the first or second quantity primary
    int Counter = 0; // secondary counter 0..255
    bool Option1 = false;
    bool Option2 = false;
    bool CounterEnabled = false;
    bool Option1Enabled = true;
};

// The per-family layout of the dialog, chosen by type (and firmware).
struct TTdPsLayout {
    QStringList ChoiceItems;    // two or three
    QString CounterHint;        // Label32; empty: hidden
    TCounterRule Rule = TCounterRule::Plain;
    int IBoxWidth = 617;
    QString OptionLabel;        // empty: no option columns
    bool Option1Shown = false;
    bool Option2Shown = false;
    bool Option1OnlyNormal = false; // the first option only on a normal row
    bool TiltOptions = false;       // the second option needs the first
    bool SecondsShown = true;
    bool HeartShown = false;        // sampling frequency
    bool MinCrossShown = false;
    bool MinCrossEnabled = false;
    bool ExtraShown = false;
};
TTdPsLayout TdPsLayoutFor(TLoggerType type, std::uint8_t firmware, bool productionMode);

// "Set New Measurement Sequence" for the recorders of a primary and a
// secondary quantity.
class TDefDNMSTdPsForm : public TDefDMNForm {
public:
    std::array<TTdPsRowEdit, 7> TdPs{};
    TTdPsLayout Layout;
    int HeartFilterItem = 9; // "HeartFiltVal": item = setting - 1
    bool MinCross = false;   // "Use minutes shift, in cross talk reduction  "
    bool ExtraMeas = false;  // "Enable extra measurements"

    // The row handlers.
    void PSClick(std::size_t k);
    void SbClick(std::size_t k);
    void BClick(std::size_t k);

protected:
    void SavePrevious() override;
    void RestorePrevious() override;
    void LoadFromGlobals() override;
    void StoreToGlobals(TDateTime &start) override;
    bool ValidateInput() override;
    void CancelEdit() override;
    void ApplyDefinitionFile(bool fromTemplate) override;

private:
    std::array<TTdPsRowEdit, 7> previousTdPs_{};
    std::array<std::uint16_t, 7> snapshotPrimary_{};
};

// "Set New Measurement Sequence" for the logic-level recorders: the table and
// the logic-level adjustment. Burst and blink are never shown for them.
class TDefDNMSLForm : public TDefDMNForm {
public:
    bool ChangeLevel = false; // "Change logic level"
    int LevelSpin = 10;       // dm added to the first calibration point
    int FirstPointDm = 0;     // FPLabel
    QString FactoryLabel;
    bool LevelBoxShown = false;
    bool FactoryLabelShown = true;

    void ChangeLevelClick();

protected:
    void LoadFromGlobals() override;
    void StoreToGlobals(TDateTime &start) override;
};

// The logic-level controls both logic-level dialogs share, as the settings
// and the recorder's image fill them.
struct TLogicLevelControls {
    int LevelSpin = 10;
    int FirstPointDm = 0;
    QString FactoryLabel;
    bool ChangeLevel = false;
};
TLogicLevelControls LoadLogicLevelControls();
// "Change logic level" and, when checked, the level added.
void StoreLogicLevelControls(bool changeLevel, int levelSpin);

// The factory logic level in dm: first point + |reference - the image's
// logic word| x factor div 100, in 16 bits.
std::uint16_t FactoryLogicLevel(int firstPointDm, std::uint16_t reference, std::uint16_t imageWord,
                                std::int32_t factor);

} // namespace pelagon
