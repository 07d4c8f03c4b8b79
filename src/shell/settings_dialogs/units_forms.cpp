/*
 * Builds the Qt units dialog from a loaded TUnitsState and reads it back. The constructor walks
 * state.Frames in order, builds one panel per frame, records it in panels_ and hides it when
 * state.Visible says so. The public control pointers stay null for frames the form lacks.
 * StoreInto copies controls into the state only where those pointers are set, and ExecuteUnitsForm
 * runs Load, the modal dialog, StoreInto and Store in that order.
 */
#include "shell/settings_dialogs/units_forms.h"

#include "core/widgets/radio_group.h"
#include "shell/settings_dialogs/settings_dialog_support.h"

#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pelagon {

namespace {

// This list serves both the T and Ti frames: index 0 is Celsius and 1 is Fahrenheit, which matches
// the last-unit cap of 1 in Load.
const QStringList TemperatureItems{QStringLiteral("Celsius [°C]"), QStringLiteral("Fahrenheit [°F]")};
const QString Decimals04 = QStringLiteral("Number of decimals(0-4):");

} // namespace

TUnitsDialog::TUnitsDialog(const TUnitsState &state, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UnitsForm"));
    setWindowTitle(UnitsFormCaption(state.Form));
    auto *layout = new QVBoxLayout(this);

    // A unit choice with its decimals, as most frames are.
    const auto unitFrame = [this](const char *groupName, const QString &caption, const QStringList &items,
                                  const char *spinName, const QString &spinLabel, TUnitSetting setting,
                                  TRadioGroup *&group, QSpinBox *&spin) {
        // group and spin are written through references into the dialog's members, so StoreInto
        // finds both set together for every frame built here.
        auto *panel = new QWidget(this);
        auto *box = new QVBoxLayout(panel);
        box->setContentsMargins(0, 0, 0, 0);
        group = new TRadioGroup(QString::fromLatin1(groupName), caption, items, panel);
        // The loaded unit selects the radio item; Load has already capped it to the item count,
        // for example 3 for the four pressure items.
        group->SetItemIndex(setting.Unit);
        box->addWidget(group);
        // Every frame built by this lambda has a 0..4 spin, matching the decimals cap applied in
        // Load.
        spin = LabelledSpin(box, panel, spinName, spinLabel, 0, 4, setting.Decimals);
        return panel;
    };

    // The index is kept because Visible is matched to Frames by position.
    for (std::size_t i = 0; i < state.Frames.size(); ++i) {
        const TUnitsFrame frame = state.Frames[i];
        QWidget *panel = nullptr;
        switch (frame) {
        case TUnitsFrame::T:
            panel = unitFrame("TempGrp", QStringLiteral("Temperature units:"), TemperatureItems, "ND", Decimals04,
                              state.Temperature, TempGrp, ND);
            break;
        case TUnitsFrame::Ti:
            panel = unitFrame("InnerTempGrp", QStringLiteral("Inner temperature units:"), TemperatureItems, "InnerND",
                              Decimals04, state.InnerTemperature, InnerTempGrp, InnerND);
            break;
        case TUnitsFrame::P:
            panel = unitFrame("PUG",
                              QStringLiteral("Pressure units"),
                              {QStringLiteral("Pressure (Bar)"), QStringLiteral("Depth (m)"),
                               QStringLiteral("Depth (fthm)"), QStringLiteral("Pressure (psi)")},
                              "PND", QStringLiteral("Number of decimals(0-4)"), state.Pressure, PUG, PND);
            break;
        case TUnitsFrame::S:
            panel = unitFrame("SalGrp", QStringLiteral("Salinity / Conductivity"),
                              {QStringLiteral("Salinity (PSU)"), QStringLiteral("Conductivity [mS/cm]")}, "CND",
                              Decimals04, state.Salinity, SalGrp, CND);
            break;
        case TUnitsFrame::L:
            panel = unitFrame("LightGrp", QStringLiteral("Light units"),
                              {QStringLiteral("Lux (lx)"), QStringLiteral("Footcandle (lm/sqft)")}, "LightND",
                              Decimals04, state.Light, LightGrp, LightND);
            break;
        // Both of this frame's units are fixed, so it has two 0..3 decimal spins and no radio
        // group.
        case TUnitsFrame::Pu: {
            panel = new QWidget(this);
            auto *box = new QVBoxLayout(panel);
            box->addWidget(new QLabel(QStringLiteral("Pasteurisation units are fixed to (PU) "), panel));
            PuSpn = LabelledSpin(box, panel, "PuSpn", QStringLiteral("Number of decimals(0-3):"), 0, 3,
                                 state.PuDecimals);
            box->addWidget(new QLabel(QStringLiteral("Co2 units are fixed to (g/l) "), panel));
            CoSpn = LabelledSpin(box, panel, "CoSpn", QStringLiteral("Number of decimals(0-3):"), 0, 3,
                                 state.Co2Decimals);
            break;
        }
        case TUnitsFrame::A: {
            panel = new QWidget(this);
            auto *box = new QVBoxLayout(panel);
            box->addWidget(new QLabel(QStringLiteral("Angle units are fixed "), panel));
            box->addWidget(new QLabel(QStringLiteral("to degrees (+-90°) "), panel));
            NDA = LabelledSpin(box, panel, "NDA", Decimals04, 0, 4, state.Angle3DDecimals);
            break;
        }
        // The compass group is always created and only hidden when CompassShown is false, so
        // StoreInto still reads its index back.
        case TUnitsFrame::PR: {
            panel = new QWidget(this);
            auto *box = new QVBoxLayout(panel);
            const TAngleFrameLook &look = state.AngleLook;
            Label4 = new QLabel(look.Label4, panel);
            Label4->setObjectName(QStringLiteral("Label4"));
            Label5 = new QLabel(look.Label5, panel);
            Label5->setObjectName(QStringLiteral("Label5"));
            box->addWidget(Label4);
            box->addWidget(Label5);
            Comp8or16 = new TRadioGroup(QStringLiteral("Comp8or16"), QStringLiteral("Compass definition"),
                                        {QStringLiteral("4 point compass"), QStringLiteral("8 point compass"),
                                         QStringLiteral("16 point compass")},
                                        panel);
            Comp8or16->SetItemIndex(state.Angle.Unit);
            Comp8or16->setVisible(look.CompassShown);
            box->addWidget(Comp8or16);
            // The spin's label is handed out so that it can be hidden together with the spin.
            AngND = LabelledSpin(box, panel, "AngND", QStringLiteral("Number of decimals:  (0-1)"), 0, 1,
                                 state.Angle.Decimals, &Label3);
            Label3->setVisible(look.DecimalsShown);
            AngND->setVisible(look.DecimalsShown);
            // Label5 is hidden when empty, which is every case except AngleFrameLook's last
            // branch.
            Label5->setVisible(!look.Label5.isEmpty());
            // The frame's height is a floor: fonts differ, and a fixed one
            // crushed the compass group.
            panel->setMinimumHeight(look.Height);
            break;
        }
        }
        // Each form lists a frame at most once, so no entry is overwritten.
        panels_[frame] = panel;
        // A hidden panel keeps its controls and their loaded values, and StoreInto reads them back
        // unchanged.
        panel->setVisible(state.Visible[i]);
        layout->addWidget(panel);
    }
    // The buttons are added after the loop so that they sit below every frame.
    AddOkCancel(this, layout);
}

QWidget *TUnitsDialog::FramePanel(TUnitsFrame frame) const
{
    const auto found = panels_.find(frame);
    // Returns null for a frame the form does not have.
    return found == panels_.end() ? nullptr : found->second;
}

void TUnitsDialog::StoreInto(TUnitsState &state) const
{
    const auto read = [](TUnitSetting &setting, const TRadioGroup *group, const QSpinBox *spin) {
        // A null group means the frame was not built, so its setting keeps the loaded value. An
        // ItemIndex of -1, with no item checked, also keeps the loaded unit.
        if (!group)
            return;
        if (group->ItemIndex() >= 0)
            setting.Unit = std::uint8_t(group->ItemIndex());
        setting.Decimals = spin->value();
    };
    read(state.Temperature, TempGrp, ND);
    read(state.InnerTemperature, InnerTempGrp, InnerND);
    read(state.Pressure, PUG, PND);
    read(state.Salinity, SalGrp, CND);
    read(state.Light, LightGrp, LightND);
    read(state.Angle, Comp8or16, AngND);
    // PuSpn and CoSpn are made together, so checking one covers both.
    if (PuSpn) {
        state.PuDecimals = PuSpn->value();
        state.Co2Decimals = CoSpn->value();
    }
    if (NDA)
        state.Angle3DDecimals = NDA->value();
}

bool ExecuteUnitsForm(TUnitsForm form)
{
    TUnitsState state;
    // Load must run first because the constructor reads the state. On Cancel, neither StoreInto
    // nor Store runs, so Core() stays unchanged.
    state.Load(form);
    TUnitsDialog dialog(state, DialogParent());
    if (!RunCentred(dialog))
        return false;
    // The dialog is copied into the state first, then the state into Core().
    dialog.StoreInto(state);
    state.Store();
    return true;
}

} // namespace pelagon
