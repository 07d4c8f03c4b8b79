/*
 * Builds and runs the three communication settings dialogs. Each Execute function loads a state
 * struct, builds a form from it and runs it centred. Only on OK does it copy the controls back
 * with StoreInto and write the state out with its Store; Cancel leaves everything untouched. The
 * parameters form serves both link variants, and the cable variant adds two spin boxes. Storing
 * the options form may cycle the recorder power.
 */
#include "shell/settings_dialogs/communication_forms.h"

#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/widgets/radio_group.h"
#include "shell/settings_dialogs/settings_dialog_support.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pelagon {

namespace {

// Adds a caption with a horizontal slider under it. The page step equals the tick interval, so
// Page Up/Down moves one tick, for example 100 ms on the CPD bar.
QSlider *TrackBar(QBoxLayout *layout, QWidget *parent, const char *name, const QString &caption, int min, int max,
                  int tick)
{
    layout->addWidget(new QLabel(caption, parent));
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(min, max);
    slider->setTickInterval(tick);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setPageStep(tick);
    layout->addWidget(slider);
    return slider;
}

} // namespace

TComForm::TComForm(const TComState &state, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ComForm"));
    setWindowTitle(QStringLiteral("Communication Definition"));
    auto *layout = new QVBoxLayout(this);
    PowerGrp = new TRadioGroup(QStringLiteral("PowerGrp"), QStringLiteral("Port enable / Power :"),
                               {QStringLiteral("ON"), QStringLiteral("OFF")}, this);
    PowerGrp->SetItemIndex(state.Powered ? 0 : 1);
    layout->addWidget(PowerGrp);
    QStringList entries;
    for (const QString &port : state.Ports)
        entries.append(port);
    // The port group gets no parent here; setting it into the scroll area below gives it one.
    PortGrp = new TRadioGroup(QStringLiteral("PortGrp"), QStringLiteral("Select communication port"), entries);
    PortGrp->SetItemIndex(state.Selected);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(PortGrp);
    scroll->setWidgetResizable(true);
    // The area grows 24 px per port over a 40 px base, capped at 320. For example, 3 ports give
    // 112, while 12 ports would give 328 and get 320, with the rest scrolled.
    scroll->setMinimumHeight(std::min(320, 40 + 24 * int(entries.size())));
    layout->addWidget(scroll);
    AddOkCancel(this, layout);
}

void TComForm::StoreInto(TComState &state) const
{
    state.Powered = PowerGrp->ItemIndex() == 0;
    // Selected can come back as -1 when no port is chosen; TComState::Store then keeps the old
    // port.
    state.Selected = PortGrp->ItemIndex();
}

// cable_ fixes the variant for the form's life; StoreInto copies it back, so the state keeps its
// variant.
TCPForm::TCPForm(const TCPState &state, QWidget *parent) : QDialog(parent), cable_(state.Cable)
{
    setObjectName(QStringLiteral("CPForm"));
    setWindowTitle(QStringLiteral("Communication parameters"));
    auto *layout = new QVBoxLayout(this);
    NCP = TrackBar(layout, this, "NCP", QStringLiteral("Number of connection prompts [1 - 5]"), 1, 5, 1);
    // CPD's lower end follows the variant: 0 ms with the cable, 100 ms without.
    CPD = TrackBar(layout, this, "CPD", QStringLiteral("Delay between connection promts [0 - 4] (sec)"),
                   state.CpdMin(), 4000, 100);
    CPTout = TrackBar(layout, this, "CPTout", QStringLiteral("Command replay timeout [1 - 4] (sec)"), 10, 40, 1);
    F0D = TrackBar(layout, this, "F0D", QStringLiteral("Delay between commands [0 -1] (sec)"), 0, 1000, 50);
    POD = LabelledSpin(layout, this, "POD", QStringLiteral("Power on delay [10 -2000] (ms]"), 10, 2000, state.POD);
    POD->setSingleStep(50);
    // IPL and IWT exist only in the cable variant; otherwise they stay null, which Load and
    // StoreInto test.
    if (cable_) {
        IPL = LabelledSpin(layout, this, "IPL", QStringLiteral("Interrupt pulse length [10 - 2000] (ms)"), 10, 2000,
                           state.IPL);
        IPL->setSingleStep(50);
        IWT = LabelledSpin(layout, this, "IWT", QStringLiteral("Interupt wakeup time delay [10 - 2000] (ms)"), 10,
                           2000, state.IWT);
        IWT->setSingleStep(50);
    }
    QDialogButtonBox *buttons = AddOkCancel(this, layout);
    // Cancel is the default here: Enter must not change the link timing.
    buttons->button(QDialogButtonBox::Ok)->setDefault(false);
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
    QPushButton *defaults = buttons->addButton(QStringLiteral("Default"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("DefaultBtn"));
    defaults->setAutoDefault(false);
    connect(defaults, &QPushButton::clicked, this, [this] {
        TCPState values;
        // The current values are read first so that Cable matches the form's variant before
        // Defaults runs. Load then puts the defaults into the controls without closing the dialog.
        StoreInto(values);
        values.Defaults();
        Load(values);
    });
    // Load runs last, after every control exists with its range set, so setValue is not clipped to
    // a slider's default range.
    Load(state);
}

void TCPForm::Load(const TCPState &state)
{
    NCP->setValue(state.NCP);
    CPD->setValue(state.CPD);
    CPTout->setValue(state.CPTout);
    F0D->setValue(state.F0D);
    POD->setValue(state.POD);
    // IWT is created together with IPL, so testing IPL covers both.
    if (IPL) {
        IPL->setValue(state.IPL);
        IWT->setValue(state.IWT);
    }
}

void TCPForm::StoreInto(TCPState &state) const
{
    state.Cable = cable_;
    state.NCP = NCP->value();
    state.CPD = CPD->value();
    state.CPTout = CPTout->value();
    state.F0D = F0D->value();
    state.POD = POD->value();
    if (IPL) {
        state.IPL = IPL->value();
        state.IWT = IWT->value();
    }
}

TConDefForm::TConDefForm(const TConDefState &state, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConDefForm"));
    setWindowTitle(QStringLiteral("Connection Options"));
    auto *layout = new QVBoxLayout(this);
    const auto check = [this, layout](const char *name, const QString &caption, bool checked) {
        auto *box = new QCheckBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(checked);
        layout->addWidget(box);
        return box;
    };
    CrcChk = check("CrcChk", QStringLiteral("Perform CRC test when retrieving RID"), state.Crc);
    CompareChk = check("CompareChk", QStringLiteral("Perform Comparison test on  RID in SNMS"), state.Comparison);
    EchoChk = check("EchoChk",
                    QStringLiteral("Check Data Echo in SNMS and updating settings in Disconnect and Retrieve Data"),
                    state.Echo);
    // The box is hidden and disabled when not offered, but its loaded value still goes back
    // through StoreInto unchanged.
    EchoChk->setVisible(state.EchoShown);
    EchoChk->setEnabled(state.EchoShown);
    RetrieveGrp = new TRadioGroup(QStringLiteral("RetrieveGrp"), QStringLiteral("If data is in the recorder then:"),
                                  {QStringLiteral("Don't retrieve the data automatically"),
                                   QStringLiteral("Automatic data retrieval upon connection"),
                                   QStringLiteral("Ask user whether to retrieve the data")},
                                  this);
    RetrieveGrp->SetItemIndex(state.RetrieveItem);
    layout->addWidget(RetrieveGrp);
    CableChk = check("CableChk", QStringLiteral("Using a KelvaraCom cable"), state.Cable);
    CableChk->setVisible(state.CableOffered);
    CableChk->setEnabled(state.CableOffered);
    AddOkCancel(this, layout);
}

void TConDefForm::StoreInto(TConDefState &state) const
{
    state.Crc = CrcChk->isChecked();
    state.Comparison = CompareChk->isChecked();
    state.Echo = EchoChk->isChecked();
    // A group with nothing chosen (-1) leaves the loaded retrieval item in place.
    if (RetrieveGrp->ItemIndex() >= 0)
        state.RetrieveItem = RetrieveGrp->ItemIndex();
    // A cable box that is not offered can never turn the cable option on.
    state.Cable = state.CableOffered && CableChk->isChecked();
}

bool ExecuteComForm(bool &powered, QString &port)
{
    TComState state;
    state.Load(powered, port, ComPortCandidates(), ComPortOpens);
    TComForm form(state, DialogParent());
    // Cancel returns before StoreInto, so powered and port keep their values.
    if (!RunCentred(form))
        return false;
    form.StoreInto(state);
    state.Store(powered, port);
    return true;
}

namespace {

int RunCPForm(bool cable)
{
    TCPState state;
    state.Load(cable);
    TCPForm form(state, DialogParent());
    if (!RunCentred(form))
        return 0;
    form.StoreInto(state);
    // Clamp runs before Store so the controls' values land in the ranges the state keeps, such as
    // NCP 1..5.
    state.Clamp();
    state.Store();
    // The int result is 1 for OK and 0 for Cancel.
    return 1;
}

} // namespace

int ExecuteCPForm()
{
    return RunCPForm(false);
}

int ExecuteVSTCPForm()
{
    return RunCPForm(true);
}

bool ExecuteConDefForm()
{
    TConDefState state;
    state.Load();
    TConDefForm form(state, DialogParent());
    if (!RunCentred(form))
        return false;
    form.StoreInto(state);
    // Power is cycled only when Store reports a changed cable option and the port is powered now;
    // with the port off, nothing is cycled.
    if (state.Store() && Link().PortPowered)
        CycleRecorderPower(Core().CurrentLogger.GetLoggerType());
    return true;
}

} // namespace pelagon
