/*
 * Qt views for the multi-interval measurement-sequence dialogs, each a thin layer over a
 * form-state object that holds the values and the button handlers. A dialog fills its controls
 * from the state (Write), copies them back (Read) before a handler runs, and writes again so the
 * handler's changes show. TMultiIntervalDialog serves TDefDMNForm and, through dynamic_cast, adds
 * the extra columns of its two derived forms; TTwoIntervalView builds a smaller two-row dialog.
 * InstallMultiIntervalDialogs stores the parent and registers one runner per form class, each
 * keeping a single static view. RunMeasIntervalModeForm asks for single or multiple intervals.
 */
#include "sequences/widgets/multi_interval_dialogs.h"

#include "sequences/dialogs/multi_interval_form.h"
#include "sequences/dialogs/nms_framework.h"
#include "sequences/dialogs/two_sensor_forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace pelagon {

namespace {

// Creates a spin box owned by parent; step only changes the arrow increment, e.g. 60 for the
// measurement counts.
QSpinBox *Spin(QWidget *parent, int low, int high, int step = 1)
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(low, high);
    spin->setSingleStep(step);
    return spin;
}

// The controls every sequence dialog has: the start and the "Set Mode".
struct TFrameControls {
    QDateTimeEdit *Start = nullptr;
    QComboBox *Mode = nullptr;

    void Build(QWidget *parent, QBoxLayout *layout)
    {
        auto *row = new QHBoxLayout;
        Start = new QDateTimeEdit(parent);
        Start->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
        // The edit interprets its value as UTC, and Write and Read pass it through ToQDateTime and
        // FromQDateTime.
        Start->setTimeSpec(Qt::UTC);
        Mode = new QComboBox(parent);
        Mode->addItems({QStringLiteral("Single recorder"), QStringLiteral("Multiple recorders")});
        row->addWidget(new QLabel(QStringLiteral("Start"), parent));
        row->addWidget(Start);
        row->addWidget(new QLabel(QStringLiteral("Set Mode"), parent));
        row->addWidget(Mode);
        layout->addLayout(row);
    }
    // ModeIndex follows the item order: 0 is single recorder, 1 is multiple recorders.
    void Write(const TNmsBaseForm &form)
    {
        Start->setDateTime(ToQDateTime(form.FrameStart));
        Mode->setCurrentIndex(form.ModeIndex);
    }
    void Read(TNmsBaseForm &form) const
    {
        form.FrameStart = FromQDateTime(Start->dateTime());
        form.ModeIndex = Mode->currentIndex();
    }
};

// One table row's controls; the two-sensor columns only where used.
struct TRowControls {
    // Burst and Blink are null unless BurstShown; Choice, Counter, Option1 and Option2 are null
    // unless the form is a TDefDNMSTdPsForm. Read and Write test Burst and tdps_ before touching
    // them.
    QSpinBox *H = nullptr, *M = nullptr, *S = nullptr, *N = nullptr;
    QComboBox *Burst = nullptr;
    QCheckBox *Blink = nullptr;
    QComboBox *Choice = nullptr;
    QSpinBox *Counter = nullptr;
    QCheckBox *Option1 = nullptr, *Option2 = nullptr;
};

// The seven-interval dialogs: TDefDMNForm, and with its extra columns
// TDefDNMSTdPsForm and TDefDNMSLForm.
class TMultiIntervalDialog : public QDialog {
public:
    // tdps_ and logic_ are null unless form's dynamic type is the matching derived form, so a
    // plain TDefDMNForm gets only the base columns; form must outlive the dialog.
    TMultiIntervalDialog(QWidget *parent, TDefDMNForm &form)
        : QDialog(parent), form_(form), tdps_(dynamic_cast<TDefDNMSTdPsForm *>(&form)),
          logic_(dynamic_cast<TDefDNMSLForm *>(&form))
    {
        setWindowTitle(QStringLiteral("Set New Measurement Sequence"));
        auto *layout = new QVBoxLayout(this);
        frame_.Build(this, layout);

        auto *box = new QGroupBox(QStringLiteral("Measurement Interval types"), this);
        box->setObjectName(QStringLiteral("IBox"));
        auto *grid = new QGridLayout(box);
        QStringList heads{QStringLiteral("Hours"), QStringLiteral("Minutes"), QStringLiteral("Seconds"),
                          QStringLiteral("Number of meas.")};
        // Headers are appended in the same order as the row widgets below, so each widget lands
        // under its header.
        if (form_.BurstShown)
            heads << QStringLiteral("Burst") << QStringLiteral("Blink");
        if (tdps_)
            heads << QStringLiteral("Primary /Secondary") << QStringLiteral("Secondary Counter")
                  << tdps_->Layout.OptionLabel;
        // Headers go in row 0 from column 1; column 0 holds the row numbers.
        for (int c = 0; c < heads.size(); ++c)
            grid->addWidget(new QLabel(heads[c], box), 0, c + 1);
        // Seven rows, matching rows_ and the Rows and TdPs indices 0–6 used in Read and Write.
        for (int k = 0; k < 7; ++k) {
            TRowControls &r = rows_[std::size_t(k)];
            const QString n = QString::number(k + 1);
            grid->addWidget(new QLabel(n + u'.', box), k + 1, 0);
            r.H = Spin(box, 0, 99);
            r.M = Spin(box, 0, 59);
            r.S = Spin(box, 0, 99);
            r.N = Spin(box, 1, 65535, 60);
            // Names run HS1…HS7, MS1…MS7 and so on, from k + 1.
            r.H->setObjectName(QStringLiteral("HS") + n);
            r.M->setObjectName(QStringLiteral("MS") + n);
            r.S->setObjectName(QStringLiteral("SS") + n);
            r.N->setObjectName(QStringLiteral("NS") + n);
            // col advances in header order. With both extras present: H=1, M=2, S=3, N=4, Burst=5,
            // Blink=6, Choice=7, Counter=8, option pair=9.
            int col = 1;
            for (QSpinBox *spin : {r.H, r.M, r.S, r.N})
                grid->addWidget(spin, k + 1, col++);
            // A hidden seconds box is still read and written, so its value passes through
            // unchanged.
            if (tdps_ && !tdps_->Layout.SecondsShown)
                r.S->setVisible(false);
            if (form_.BurstShown) {
                r.Burst = new QComboBox(box);
                r.Burst->addItems(form_.BurstItems);
                r.Blink = new QCheckBox(box);
                grid->addWidget(r.Burst, k + 1, col++);
                grid->addWidget(r.Blink, k + 1, col++);
            }
            if (tdps_) {
                r.Choice = new QComboBox(box);
                r.Choice->addItems(tdps_->Layout.ChoiceItems);
                r.Counter = Spin(box, 0, 255);
                r.Option1 = new QCheckBox(box);
                r.Option2 = new QCheckBox(box);
                r.Option1->setVisible(tdps_->Layout.Option1Shown);
                r.Option2->setVisible(tdps_->Layout.Option2Shown);
                grid->addWidget(r.Choice, k + 1, col++);
                grid->addWidget(r.Counter, k + 1, col++);
                auto *options = new QHBoxLayout;
                options->addWidget(r.Option1);
                options->addWidget(r.Option2);
                grid->addLayout(options, k + 1, col++);
                // k is copied into row so each lambda keeps its own 0-based row index after the
                // loop ends.
                const std::size_t row = std::size_t(k);
                // activated and clicked fire only on user action, so the programmatic updates in
                // Write do not re-enter the handlers.
                connect(r.Choice, &QComboBox::activated, this, [this, row] { Handle(row, &TDefDNMSTdPsForm::PSClick); });
                connect(r.Option1, &QCheckBox::clicked, this, [this, row] { Handle(row, &TDefDNMSTdPsForm::SbClick); });
                connect(r.Option2, &QCheckBox::clicked, this, [this, row] { Handle(row, &TDefDNMSTdPsForm::BClick); });
            }
        }
        layout->addWidget(box);
        if (tdps_ && !tdps_->Layout.CounterHint.isEmpty())
            layout->addWidget(new QLabel(tdps_->Layout.CounterHint, this));
        // The selected index is stored as HeartFilterItem; the item order is what that index
        // refers to.
        if (tdps_ && tdps_->Layout.HeartShown) {
            heart_ = new QComboBox(this);
            heart_->addItems({QStringLiteral("100Hz  Fish [6s]"), QStringLiteral("125Hz  Fish [5s]"),
                              QStringLiteral("150Hz  Large animals [4s]"), QStringLiteral("200Hz  Large animals [3s]"),
                              QStringLiteral("300Hz  Large Animals [2s]"),
                              QStringLiteral("400Hz  Ferrets/Rabbits > 1kg [1.5s]"),
                              QStringLiteral("500Hz  Ferrets/Rabbits < 1kg [1.2s]"),
                              QStringLiteral("600Hz  Rodents > 500g [1s]"), QStringLiteral("700Hz  Rodents > 300g [0.85s]"),
                              QStringLiteral("800Hz  Rodents < 300g [0.75s]")});
            layout->addWidget(new QLabel(QStringLiteral("Heart Rate (HR) Sampling Frequency"), this));
            layout->addWidget(heart_);
        }
        if (tdps_ && tdps_->Layout.MinCrossShown) {
            minCross_ = new QCheckBox(QStringLiteral("Use minutes shift, in cross talk reduction  "), this);
            minCross_->setEnabled(tdps_->Layout.MinCrossEnabled);
            layout->addWidget(minCross_);
        }
        if (tdps_ && tdps_->Layout.ExtraShown) {
            extra_ = new QCheckBox(QStringLiteral("Enable extra measurements"), this);
            layout->addWidget(extra_);
        }
        // Shown only for TDefDNMSLForm. The first calibration point is baked into the label text
        // once, at construction.
        if (logic_) {
            changeLevel_ = new QCheckBox(QStringLiteral("Change logic level"), this);
            levelBox_ = new QGroupBox(QStringLiteral("Logic level adjustment"), this);
            auto *level = new QHBoxLayout(levelBox_);
            level->addWidget(new QLabel(QStringLiteral("Set logic level as first calibration point (dm):   ")
                                            + QString::number(logic_->FirstPointDm),
                                        levelBox_));
            level->addWidget(new QLabel(QStringLiteral("and add (dm) "), levelBox_));
            levelSpin_ = Spin(levelBox_, 0, 999);
            level->addWidget(levelSpin_);
            factory_ = new QLabel(logic_->FactoryLabel, this);
            layout->addWidget(changeLevel_);
            layout->addWidget(levelBox_);
            layout->addWidget(factory_);
            // The state is updated before ChangeLevelClick so the handler sees the new check
            // state; the resulting visibility flags are applied straight away.
            connect(changeLevel_, &QCheckBox::clicked, this, [this] {
                logic_->ChangeLevel = changeLevel_->isChecked();
                logic_->ChangeLevelClick();
                levelBox_->setVisible(logic_->LevelBoxShown);
                factory_->setVisible(logic_->FactoryLabelShown);
            });
        }

        auto *sequenceBox = new QGroupBox(QStringLiteral("Interval sequence"), this);
        auto *sequence = new QHBoxLayout(sequenceBox);
        // Fourteen sequence slots, each limited to 1–7, matching the seven interval rows above.
        for (std::size_t i = 0; i < sequence_.size(); ++i) {
            sequence_[i] = Spin(sequenceBox, 1, 7);
            sequence_[i]->setObjectName(QStringLiteral("Interval%1Spn").arg(i + 1));
            sequence->addWidget(sequence_[i]);
        }
        layout->addWidget(sequenceBox);

        auto *buttons = new QDialogButtonBox(this);
        auto *ok = buttons->addButton(QDialogButtonBox::Ok);
        buttons->addButton(QDialogButtonBox::Cancel);
        auto *previous = buttons->addButton(QStringLiteral("Previous"), QDialogButtonBox::ResetRole);
        auto *defaults = buttons->addButton(form_.DefaultCaption, QDialogButtonBox::ResetRole);
        auto *templates = buttons->addButton(QStringLiteral("Template"), QDialogButtonBox::ActionRole);
        // Read first so OKBtn2Click sees the current entries. Write runs even when it rejects, so
        // corrections it makes are shown; the dialog closes only on acceptance.
        connect(ok, &QPushButton::clicked, this, [this] {
            Read();
            const bool accepted = form_.OKBtn2Click();
            Write();
            if (accepted)
                accept();
        });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Does not Read first: the state's previous values replace whatever is in the controls.
        connect(previous, &QPushButton::clicked, this, [this] {
            form_.PreviousBtnClick();
            Write();
        });
        connect(defaults, &QPushButton::clicked, this, [this] {
            form_.DefaultBtnClick();
            Write();
        });
        // Write only when TemplateBtnClick reports success; otherwise the user's entries stay in
        // the controls.
        connect(templates, &QPushButton::clicked, this, [this] {
            Read();
            if (form_.TemplateBtnClick())
                Write();
        });
        layout->addWidget(buttons);
        // Fills every control from the state, so the dialog opens showing the form's current
        // values.
        Write();
    }

private:
    // Used only from the TdPs row connections, which exist only when tdps_ is non-null; Read
    // before and Write after let handler work on live values and show its result.
    void Handle(std::size_t row, void (TDefDNMSTdPsForm::*handler)(std::size_t))
    {
        Read();
        (tdps_->*handler)(row);
        Write();
    }

    void Read()
    {
        frame_.Read(form_);
        for (std::size_t k = 0; k < rows_.size(); ++k) {
            const TRowControls &r = rows_[k];
            // Braced order is Hours, Minutes, Seconds, Count, matching the four spin boxes.
            form_.Rows[k].Time = {r.H->value(), r.M->value(), r.S->value(), r.N->value()};
            if (r.Burst) {
                form_.Rows[k].Burst = r.Burst->currentIndex();
                form_.Rows[k].Blink = r.Blink->isChecked();
            }
            if (tdps_) {
                TTdPsRowEdit &t = tdps_->TdPs[k];
                t.Choice = r.Choice->currentIndex();
                t.Counter = r.Counter->value();
                t.Option1 = r.Option1->isChecked();
                t.Option2 = r.Option2->isChecked();
            }
        }
        for (std::size_t i = 0; i < sequence_.size(); ++i)
            form_.Sequence[i] = sequence_[i]->value();
        // Each optional control exists only when its Layout flag was set at construction; a null
        // pointer leaves the state field untouched.
        if (heart_)
            tdps_->HeartFilterItem = heart_->currentIndex();
        if (minCross_)
            tdps_->MinCross = minCross_->isChecked();
        if (extra_)
            tdps_->ExtraMeas = extra_->isChecked();
        if (logic_) {
            logic_->ChangeLevel = changeLevel_->isChecked();
            logic_->LevelSpin = levelSpin_->value();
        }
    }

    // Mirrors Read, and also reapplies the enabled and visible flags that the handlers may have
    // changed.
    void Write()
    {
        frame_.Write(form_);
        for (std::size_t k = 0; k < rows_.size(); ++k) {
            const TRowControls &r = rows_[k];
            const TRowTime &t = form_.Rows[k].Time;
            r.H->setValue(t.Hours);
            r.M->setValue(t.Minutes);
            r.S->setValue(t.Seconds);
            r.N->setValue(t.Count);
            if (r.Burst) {
                r.Burst->setCurrentIndex(form_.Rows[k].Burst);
                r.Blink->setChecked(form_.Rows[k].Blink);
            }
            if (tdps_) {
                const TTdPsRowEdit &e = tdps_->TdPs[k];
                r.Choice->setCurrentIndex(e.Choice);
                r.Counter->setValue(e.Counter);
                r.Counter->setEnabled(e.CounterEnabled);
                r.Option1->setChecked(e.Option1);
                r.Option1->setEnabled(e.Option1Enabled);
                r.Option2->setChecked(e.Option2);
            }
        }
        for (std::size_t i = 0; i < sequence_.size(); ++i)
            sequence_[i]->setValue(form_.Sequence[i]);
        if (heart_)
            heart_->setCurrentIndex(tdps_->HeartFilterItem);
        if (minCross_)
            minCross_->setChecked(tdps_->MinCross);
        if (extra_)
            extra_->setChecked(tdps_->ExtraMeas);
        if (logic_) {
            changeLevel_->setChecked(logic_->ChangeLevel);
            levelSpin_->setValue(logic_->LevelSpin);
            levelBox_->setVisible(logic_->LevelBoxShown);
            factory_->setVisible(logic_->FactoryLabelShown);
        }
    }

    TDefDMNForm &form_;
    TDefDNMSTdPsForm *tdps_;
    TDefDNMSLForm *logic_;
    TFrameControls frame_;
    std::array<TRowControls, 7> rows_{};
    std::array<QSpinBox *, 14> sequence_{};
    QComboBox *heart_ = nullptr;
    QCheckBox *minCross_ = nullptr;
    QCheckBox *extra_ = nullptr;
    QCheckBox *changeLevel_ = nullptr;
    QGroupBox *levelBox_ = nullptr;
    QSpinBox *levelSpin_ = nullptr;
    QLabel *factory_ = nullptr;
};

// A function-static QPointer. It becomes null if the stored parent widget is destroyed, after
// which dialogs open with no parent.
QPointer<QWidget> &Parent()
{
    static QPointer<QWidget> parent;
    return parent;
}

// The view is itself the form state; ShowModal opens the table dialog over *this, so Form must
// derive from TDefDMNForm.
template <class Form>
class TTableView : public Form {
protected:
    bool ShowModal() override
    {
        TMultiIntervalDialog dialog(Parent().data(), *this);
        return dialog.exec() == QDialog::Accepted;
    }
};

class TTwoIntervalView : public TDefNMS2Form {
protected:
    // Builds a new two-interval dialog on each call, with only OK, Cancel and Previous. Locals are
    // captured by reference, which is valid because exec returns before they go out of scope.
    bool ShowModal() override
    {
        QDialog dialog(Parent().data());
        dialog.setWindowTitle(QStringLiteral("Set New Measurement Sequence"));
        auto *layout = new QVBoxLayout(&dialog);
        TFrameControls frame;
        frame.Build(&dialog, layout);
        auto *box = new QGroupBox(QStringLiteral("Set measurement interval time"), &dialog);
        auto *grid = new QGridLayout(box);
        std::array<std::array<QSpinBox *, 4>, 2> spins{};
        const QStringList heads{QStringLiteral("Hours"), QStringLiteral("Minutes"), QStringLiteral("Seconds"),
                                QStringLiteral("No. meas.")};
        for (int c = 0; c < 4; ++c)
            grid->addWidget(new QLabel(heads[c], box), 0, c + 1);
        for (int i = 0; i < 2; ++i) {
            grid->addWidget(new QLabel(QStringLiteral("%1. interval").arg(i + 1), box), i + 1, 0);
            auto &row = spins[std::size_t(i)];
            // The count box steps by 10 here, against 60 in the seven-row table.
            row = {Spin(box, 0, 99), Spin(box, 0, 59), Spin(box, 0, 99), Spin(box, 1, 65535, 10)};
            for (int c = 0; c < 4; ++c)
                grid->addWidget(row[std::size_t(c)], i + 1, c + 1);
        }
        layout->addWidget(box);
        const auto write = [&] {
            frame.Write(*this);
            for (std::size_t i = 0; i < 2; ++i) {
                const TRowTime &t = Intervals[i];
                spins[i][0]->setValue(t.Hours);
                spins[i][1]->setValue(t.Minutes);
                spins[i][2]->setValue(t.Seconds);
                spins[i][3]->setValue(t.Count);
            }
        };
        auto *buttons = new QDialogButtonBox(&dialog);
        auto *ok = buttons->addButton(QDialogButtonBox::Ok);
        buttons->addButton(QDialogButtonBox::Cancel);
        auto *previous = buttons->addButton(QStringLiteral("Previous"), QDialogButtonBox::ResetRole);
        // Same order as the table dialog: read frame and intervals, validate with OKBtnClick,
        // refresh, then close only if accepted.
        QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
            frame.Read(*this);
            for (std::size_t i = 0; i < 2; ++i)
                Intervals[i] = {spins[i][0]->value(), spins[i][1]->value(), spins[i][2]->value(),
                                spins[i][3]->value()};
            const bool accepted = OKBtnClick();
            write();
            if (accepted)
                dialog.accept();
        });
        QObject::connect(previous, &QPushButton::clicked, &dialog, [&] {
            PreviousBtnClick();
            write();
        });
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        // Initial fill from Intervals and the frame fields before exec.
        write();
        return dialog.exec() == QDialog::Accepted;
    }
};

// Each View type gets one function-static instance, built on the first call and kept until the
// program ends, so its state carries over between runs.
template <class View>
TNmsDialogRunner RunnerOf()
{
    return [](bool useDefaults, TDateTime start) {
        static View view;
        return view.Execute(useDefaults, start);
    };
}

} // namespace

// The parent is read when a dialog opens, not when it is registered, so later changes to Parent()
// still apply.
void InstallMultiIntervalDialogs(QWidget *parent)
{
    Parent() = parent;
    SetNmsDialogRunner(TNmsFormClass::DefDMN, RunnerOf<TTableView<TDefDMNForm>>());
    SetNmsDialogRunner(TNmsFormClass::DefDNMSTdPs, RunnerOf<TTableView<TDefDNMSTdPsForm>>());
    SetNmsDialogRunner(TNmsFormClass::DefDNMSL, RunnerOf<TTableView<TDefDNMSLForm>>());
    SetNmsDialogRunner(TNmsFormClass::DefNMS2, RunnerOf<TTwoIntervalView>());
}

// Returns true only when OK was clicked. Cancel, Escape or closing the window all return false and
// leave multiple unchanged.
bool RunMeasIntervalModeForm(QWidget *parent, bool &multiple)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Measurement intervals "));
    auto *layout = new QVBoxLayout(&dialog);
    auto *group = new QGroupBox(QStringLiteral("Number of measurement intervals to use"), &dialog);
    auto *groupLayout = new QVBoxLayout(group);
    auto *single = new QRadioButton(QStringLiteral("Single interval"), group);
    auto *many = new QRadioButton(QStringLiteral("Multiple intervals"), group);
    single->setObjectName(QStringLiteral("SRbtn"));
    many->setObjectName(QStringLiteral("MRbtn"));
    (multiple ? many : single)->setChecked(true);
    groupLayout->addWidget(single);
    groupLayout->addWidget(many);
    layout->addWidget(group);
    auto *buttons = new QDialogButtonBox(&dialog);
    auto *ok = buttons->addButton(QDialogButtonBox::Ok);
    auto *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    // OK loses auto-default so a focused OK does not take Enter; Cancel is the default button.
    ok->setAutoDefault(false);
    ok->setDefault(false);
    cancel->setDefault(true);
    bool accepted = false;
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        accepted = true;
        dialog.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
    if (!accepted)
        return false;
    multiple = many->isChecked();
    return true;
}

} // namespace pelagon
