#include "sequences/widgets/single_interval_dialogs.h"

#include "sequences/dialogs/nms_framework.h"
#include "sequences/dialogs/single_interval_form.h"
#include "sequences/widgets/date_time_config_frame.h"
#include "sequences/widgets/nms_base_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pelagon {

namespace {

QPointer<QWidget> &Parent()
{
    static QPointer<QWidget> parent;
    return parent;
}

QSpinBox *Spin(QWidget *parent, const char *name, int high)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(0, high);
    return spin;
}

// "Set measurement interval time": hours, minutes and seconds.
struct TIntervalBox {
    QSpinBox *H = nullptr, *M = nullptr, *S = nullptr;
    QLabel *SecondsLabel = nullptr;

    void Build(TNmsBaseDialog &dialog)
    {
        auto *box = new QGroupBox(QStringLiteral("Set measurement interval time"), &dialog);
        box->setObjectName(QStringLiteral("IBox"));
        auto *grid = new QGridLayout(box);
        H = Spin(box, "HSpin", 99);
        M = Spin(box, "MSpin", 59);
        S = Spin(box, "SSpin", 99);
        SecondsLabel = new QLabel(QStringLiteral("Seconds"), box);
        grid->addWidget(new QLabel(QStringLiteral("Hours"), box), 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("Minutes"), box), 0, 1);
        grid->addWidget(SecondsLabel, 0, 2);
        grid->addWidget(H, 1, 0);
        grid->addWidget(M, 1, 1);
        grid->addWidget(S, 1, 2);
        dialog.Content()->addWidget(box);
    }
    void Read(TDefNMSForm &form) const
    {
        // A hidden spin counts as 0.
        form.Interval = {H->value(), M->value(), form.SecondsShown ? S->value() : 0};
    }
    void Write(const TDefNMSForm &form)
    {
        H->setValue(form.Interval[0]);
        M->setValue(form.Interval[1]);
        S->setValue(form.Interval[2]);
        S->setVisible(form.SecondsShown);
        SecondsLabel->setVisible(form.SecondsShown);
    }
};

class TDefNMSView : public TDefNMSForm {
protected:
    bool ShowModal() override
    {
        TNmsBaseDialog dialog(Parent().data(), *this);
        dialog.setWindowTitle(QStringLiteral("Set New Measurement Sequence"));
        TIntervalBox interval;
        interval.Build(dialog);
        dialog.ReadExtra = [&] { interval.Read(*this); };
        dialog.WriteExtra = [&] { interval.Write(*this); };
        dialog.Write();
        return dialog.exec() == QDialog::Accepted;
    }
};

template <class View>
TNmsDialogRunner RunnerOf()
{
    return [](bool useDefaults, TDateTime start) {
        static View view;
        return view.Execute(useDefaults, start);
    };
}

} // namespace

void InstallSingleIntervalDialogs(QWidget *parent)
{
    Parent() = parent;
    SetNmsDialogRunner(TNmsFormClass::DefNMS, RunnerOf<TDefNMSView>());
}

bool RunStartDateTimeDialog(TDateTime &start, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Recorder Start Date & Time"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *box = new QGroupBox(QStringLiteral("Set start time "), &dialog);
    auto *boxLayout = new QVBoxLayout(box);
    auto *frame = new TDateTimeConfigFrame(box);
    frame->SetDateTime(start);
    boxLayout->addWidget(frame);
    layout->addWidget(box);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    start = frame->GetDateTime();
    return true;
}

} // namespace pelagon
