/*
 * Builds the Qt dialogs behind the GPS and multi-interval GPS sequence forms, plus the
 * receive-format dialog, and installs them as runners. Each sequence dialog holds a reference to
 * its form. Write copies the form's values into the controls and Read copies them back. OK reads,
 * asks the form's handler, then writes again so the controls show what the handler left. RunnerOf
 * keeps one view object per form class for the whole run. Every dialog is parented to the widget
 * stored by InstallGpsDialogs.
 */
#include "sequences/widgets/gps_dialogs.h"

#include "core/widgets/radio_group.h"
#include "sequences/dialogs/gps_forms.h"
#include "sequences/dialogs/nms_framework.h"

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
#include <QSpinBox>
#include <QVBoxLayout>

#include <functional>
#include <vector>

namespace pelagon {

namespace {

// Held as a QPointer, so a destroyed parent reads as null instead of dangling. Dialogs then open
// top-level.
QPointer<QWidget> &Parent()
{
    static QPointer<QWidget> parent;
    return parent;
}

// The range is set at creation; values written outside it are clamped by QSpinBox.
QSpinBox *Spin(QWidget *parent, int low, int high)
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(low, high);
    return spin;
}

// A radio group placed in a layout, whose choice reads as the first item
// while none is checked; an index outside the items leaves the choice alone.
class TRadioChoice {
public:
    TRadioChoice(QWidget *parent, QLayout *layout, const QString &title, const QStringList &items)
        : group_(new TRadioGroup(title, items, parent))
    {
        layout->addWidget(group_);
    }
    int Index() const { return std::max(0, group_->ItemIndex()); }
    void SetIndex(int index)
    {
        if (group_->Item(index))
            group_->SetItemIndex(index);
    }

private:
    TRadioGroup *group_;
};

const QStringList &GoodItems()
{
    static const QStringList items{QStringLiteral("Sync bits and parity OK"), QStringLiteral("2 equal codes"),
                                   QStringLiteral("3 equal codes")};
    return items;
}

const QStringList &FormatItems()
{
    static const QStringList items{QStringLiteral("Global"), QStringLiteral("FPS-1"), QStringLiteral("FPS-2"),
                                   QStringLiteral("Fixed ID code")};
    return items;
}

// "Initial Position" with the format choice.
class TPositionControls {
public:
    // The three radio groups are built in the initialiser list in declaration order: ns_, ew_,
    // then format_. They therefore enter the layout before the box of degree spins that the body
    // adds.
    TPositionControls(QWidget *parent, QLayout *layout, const QString &title, const QString &formatTitle)
        : ns_(parent, layout, QStringLiteral("Latitude"), {QStringLiteral("S"), QStringLiteral("N")}),
          ew_(parent, layout, QStringLiteral("Longitude"), {QStringLiteral("W"), QStringLiteral("E")}),
          format_(parent, layout, formatTitle, FormatItems())
    {
        auto *box = new QGroupBox(title, parent);
        auto *row = new QHBoxLayout(box);
        // Latitude degrees run 0..90 and longitude 0..180; the hemisphere lives in ns_ and ew_.
        bk_ = Spin(box, 0, 90);
        lk_ = Spin(box, 0, 180);
        row->addWidget(bk_);
        row->addWidget(lk_);
        layout->addWidget(box);
    }
    void Write(const TGpsPositionEdit &p)
    {
        ns_.SetIndex(p.NS);
        ew_.SetIndex(p.EW);
        bk_->setValue(p.BK);
        lk_->setValue(p.LK);
        format_.SetIndex(p.Tmode);
    }
    // The brace order must follow TGpsPositionEdit's members NS, EW, BK, LK and Tmode, the fields
    // Write names.
    TGpsPositionEdit Read() const { return {ns_.Index(), ew_.Index(), bk_->value(), lk_->value(), format_.Index()}; }

private:
    TRadioChoice ns_;
    TRadioChoice ew_;
    TRadioChoice format_;
    QSpinBox *bk_ = nullptr;
    QSpinBox *lk_ = nullptr;
};

struct TTimeSpins {
    QSpinBox *H = nullptr, *M = nullptr, *S = nullptr, *N = nullptr;

    // Hours and seconds run to 99 while minutes stop at 59. With count a fourth spin, 1..65535, is
    // added; without it N stays null.
    void Build(QWidget *parent, QGridLayout *grid, int row, int column, bool count)
    {
        H = Spin(parent, 0, 99);
        M = Spin(parent, 0, 59);
        S = Spin(parent, 0, 99);
        grid->addWidget(H, row, column);
        grid->addWidget(M, row, column + 1);
        grid->addWidget(S, row, column + 2);
        if (count) {
            N = Spin(parent, 1, 65535);
            grid->addWidget(N, row, column + 3);
        }
    }
    void Write(const TRowTime &t)
    {
        H->setValue(t.Hours);
        M->setValue(t.Minutes);
        S->setValue(t.Seconds);
        if (N)
            N->setValue(t.Count);
    }
    // Without the count spin the caller's value fills Count; rows that have the spin ignore the
    // argument. Only the GPS dialog's primary interval is built without it, so it reads
    // SingleIntervalCount.
    TRowTime Read(int count) const { return {H->value(), M->value(), S->value(), N ? N->value() : count}; }
};

// The frame and buttons every sequence dialog has; ok answers whether to close.
class TGpsDialogBase : public QDialog {
public:
    explicit TGpsDialogBase(TNmsBaseForm &form) : QDialog(Parent().data()), form_(form)
    {
        setWindowTitle(QStringLiteral("Set New Measurement Sequence"));
        layout_ = new QVBoxLayout(this);
        start_ = new QDateTimeEdit(this);
        start_->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
        start_->setTimeSpec(Qt::UTC);
        layout_->addWidget(start_);
    }
    // Each derived constructor must call this last. The buttons go at the bottom of layout_, and
    // the closing Write is virtual and reaches every control the derived class built.
    void Finish(const std::function<bool()> &ok)
    {
        auto *buttons = new QDialogButtonBox(this);
        auto *okButton = buttons->addButton(QDialogButtonBox::Ok);
        buttons->addButton(QDialogButtonBox::Cancel);
        auto *previous = buttons->addButton(QStringLiteral("Previous"), QDialogButtonBox::ResetRole);
        connect(okButton, &QPushButton::clicked, this, [this, ok] {
            // Order matters: the start and controls go into the form before ok() judges them.
            // Write then shows what the handler left, also when it refuses and the dialog stays
            // open.
            form_.FrameStart = FromQDateTime(start_->dateTime());
            Read();
            const bool accepted = ok();
            Write();
            if (accepted)
                accept();
        });
        // The form handles Previous and the dialog stays open, refreshed from the form.
        connect(previous, &QPushButton::clicked, this, [this] {
            form_.PreviousBtnClick();
            Write();
        });
        // Cancel closes with reject. Controls changed since the last OK never reach the form,
        // because only OK calls Read.
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout_->addWidget(buttons);
        Write();
    }

protected:
    virtual void Read() = 0;
    // Derived Write overrides call this first, so the start edit is refreshed along with their own
    // controls.
    virtual void Write() { start_->setDateTime(ToQDateTime(form_.FrameStart)); }

    TNmsBaseForm &form_;
    QVBoxLayout *layout_ = nullptr;
    QDateTimeEdit *start_ = nullptr;
};

class TGpsDialog final : public TGpsDialogBase {
public:
    // This form_ hides the base one and keeps the TDefGPSForm type, so Read and Write reach
    // Interval and Options. The radio and position members are built here in declaration order, so
    // they sit in layout_ above the boxes the body adds.
    explicit TGpsDialog(TDefGPSForm &form)
        : TGpsDialogBase(form), form_(form),
          afterGood_(this, layout_, QStringLiteral("After a GOOD GPS measurement "),
                     {QStringLiteral("Continue as before"), QStringLiteral("Swap primary and secondary"),
                      QStringLiteral("Cancel further GPS measurements")}),
          stdiChoice_(this, layout_, QStringLiteral("Execute STDI (Special TD Interval)"),
                      {QStringLiteral("Never"), QStringLiteral("Only once"), QStringLiteral("Always")}),
          good_(this, layout_, QStringLiteral("A GOOD GPS measurement is defined as"), GoodItems()),
          position_(this, layout_, QStringLiteral("Initial Position"), QStringLiteral("Primary Receive Code Format"))
    {
        auto *box = new QGroupBox(QStringLiteral("Set primary measurement interval time"), this);
        auto *grid = new QGridLayout(box);
        interval_.Build(box, grid, 0, 0, false);
        counter_ = Spin(box, 0, 255);
        grid->addWidget(new QLabel(QStringLiteral("Secondary interval"), box), 0, 3);
        grid->addWidget(counter_, 0, 4);
        layout_->addWidget(box);
        primary_ = new QCheckBox(QStringLiteral("GPS is the primary measurement"), this);
        layout_->addWidget(primary_);
        auto *stdiBox = new QGroupBox(QStringLiteral("Set STDI (Special Temp Depth Interval) "), this);
        auto *stdiGrid = new QGridLayout(stdiBox);
        stdi_.Build(stdiBox, stdiGrid, 0, 0, true);
        layout_->addWidget(stdiBox);
        Finish([this] { return form_.OKBtnClick(); });
    }

private:
    void Read() override
    {
        form_.Interval.Time = interval_.Read(SingleIntervalCount);
        form_.Interval.Counter = counter_->value();
        form_.Interval.GpsPrimary = primary_->isChecked();
        // Radio indexes are stored as they stand, e.g. STDI 0 Never, 1 Only once, 2 Always.
        // AfterGood and Good follow the order of their items the same way.
        form_.Interval.Stdi = stdiChoice_.Index();
        form_.AfterGood = afterGood_.Index();
        form_.Options.Good = good_.Index();
        form_.Options.Stdi = stdi_.Read(1);
        form_.Options.Position = position_.Read();
    }
    void Write() override
    {
        TGpsDialogBase::Write();
        interval_.Write(form_.Interval.Time);
        counter_->setValue(form_.Interval.Counter);
        primary_->setChecked(form_.Interval.GpsPrimary);
        stdiChoice_.SetIndex(form_.Interval.Stdi);
        afterGood_.SetIndex(form_.AfterGood);
        good_.SetIndex(form_.Options.Good);
        stdi_.Write(form_.Options.Stdi);
        position_.Write(form_.Options.Position);
    }

    TDefGPSForm &form_;
    TRadioChoice afterGood_;
    TRadioChoice stdiChoice_;
    TRadioChoice good_;
    TPositionControls position_;
    TTimeSpins interval_;
    TTimeSpins stdi_;
    QSpinBox *counter_ = nullptr;
    QCheckBox *primary_ = nullptr;
};

class TMgpsDialog final : public TGpsDialogBase {
public:
    explicit TMgpsDialog(TDefMGPSForm &form)
        : TGpsDialogBase(form), form_(form),
          good_(this, layout_, QStringLiteral("A GOOD GPS measurement is defined as"), GoodItems()),
          position_(this, layout_, QStringLiteral("Initial Position"), QStringLiteral("Primary Receive Code Format"))
    {
        auto *box = new QGroupBox(QStringLiteral("Measurement Interval types"), this);
        auto *grid = new QGridLayout(box);
        const QStringList heads{QStringLiteral("Hours"),          QStringLiteral("Minutes"),
                                QStringLiteral("Seconds"),        QStringLiteral("Number of meas."),
                                QStringLiteral("Secondary Counter"), QStringLiteral("GPS as Primary"),
                                QStringLiteral("Execute STDI"),   QStringLiteral("After a GOOD GPS code performe")};
        for (int c = 0; c < heads.size(); ++c)
            grid->addWidget(new QLabel(heads[c], box), 0, c);
        // Seven interval types, one grid row each below the header row. Columns 0 to 3 hold hours,
        // minutes, seconds and count; 4 to 7 hold the counter, the primary flag and the two
        // choices.
        for (int k = 0; k < 7; ++k) {
            TRowControls &r = rows_[std::size_t(k)];
            r.Time.Build(box, grid, k + 1, 0, true);
            r.Counter = Spin(box, 0, 255);
            r.Primary = new QCheckBox(box);
            r.Stdi = new QComboBox(box);
            r.Stdi->addItems({QStringLiteral("Never"), QStringLiteral("Only Once"), QStringLiteral("Always")});
            r.AfterGood = new QComboBox(box);
            r.AfterGood->addItems(
                {QStringLiteral("Continue as is"), QStringLiteral("Swap  P<->S"), QStringLiteral("Cancel GPS")});
            grid->addWidget(r.Counter, k + 1, 4);
            grid->addWidget(r.Primary, k + 1, 5);
            grid->addWidget(r.Stdi, k + 1, 6);
            grid->addWidget(r.AfterGood, k + 1, 7);
        }
        layout_->addWidget(box);
        auto *sequenceBox = new QGroupBox(QStringLiteral("Interval sequence"), this);
        auto *sequence = new QHBoxLayout(sequenceBox);
        // Fourteen sequence slots, each limited to 1..7, the span of the seven rows above.
        for (QSpinBox *&spin : sequence_) {
            spin = Spin(sequenceBox, 1, 7);
            sequence->addWidget(spin);
        }
        layout_->addWidget(sequenceBox);
        auto *stdiBox = new QGroupBox(QStringLiteral("Set STDI (Special Temp Depth Interval)"), this);
        auto *stdiGrid = new QGridLayout(stdiBox);
        stdi_.Build(stdiBox, stdiGrid, 0, 0, true);
        layout_->addWidget(stdiBox);
        Finish([this] { return form_.OKBtn2Click(); });
    }

private:
    struct TRowControls {
        TTimeSpins Time;
        QSpinBox *Counter = nullptr;
        QCheckBox *Primary = nullptr;
        QComboBox *Stdi = nullptr;
        QComboBox *AfterGood = nullptr;
    };

    void Read() override
    {
        // Rows and Sequence are indexed in step with rows_ and sequence_, so form_.Rows and
        // form_.Sequence must hold at least 7 and 14 entries.
        for (std::size_t k = 0; k < rows_.size(); ++k) {
            const TRowControls &r = rows_[k];
            TMgpsRowEdit &row = form_.Rows[k];
            // Combo indexes go into the form unchanged; each combo is filled with three items, so
            // a current index is one of 0..2.
            row.Row = {r.Time.Read(1), r.Counter->value(), r.Primary->isChecked(), r.Stdi->currentIndex()};
            row.AfterGood = r.AfterGood->currentIndex();
        }
        for (std::size_t i = 0; i < sequence_.size(); ++i)
            form_.Sequence[i] = sequence_[i]->value();
        form_.Options.Good = good_.Index();
        form_.Options.Stdi = stdi_.Read(1);
        form_.Options.Position = position_.Read();
    }
    void Write() override
    {
        TGpsDialogBase::Write();
        for (std::size_t k = 0; k < rows_.size(); ++k) {
            TRowControls &r = rows_[k];
            const TMgpsRowEdit &row = form_.Rows[k];
            r.Time.Write(row.Row.Time);
            r.Counter->setValue(row.Row.Counter);
            r.Primary->setChecked(row.Row.GpsPrimary);
            r.Stdi->setCurrentIndex(row.Row.Stdi);
            r.AfterGood->setCurrentIndex(row.AfterGood);
        }
        for (std::size_t i = 0; i < sequence_.size(); ++i)
            sequence_[i]->setValue(form_.Sequence[i]);
        good_.SetIndex(form_.Options.Good);
        stdi_.Write(form_.Options.Stdi);
        position_.Write(form_.Options.Position);
    }

    TDefMGPSForm &form_;
    TRadioChoice good_;
    TPositionControls position_;
    std::array<TRowControls, 7> rows_{};
    std::array<QSpinBox *, 14> sequence_{};
    TTimeSpins stdi_;
};

class TGpsView final : public TDefGPSForm {
protected:
    // The dialog lives for one ShowModal call, built on the stack around this form; the result is
    // true only on Accepted.
    bool ShowModal() override { return TGpsDialog(*this).exec() == QDialog::Accepted; }
};

class TMgpsView final : public TDefMGPSForm {
protected:
    bool ShowModal() override { return TMgpsDialog(*this).exec() == QDialog::Accepted; }
};

// values changes only when OK is pressed. Cancel is the default button, so Enter cancels rather
// than accepts.
bool RunReceiveFormatForm(TGpsPositionEdit &values)
{
    QDialog dialog(Parent().data());
    dialog.setWindowTitle(QStringLiteral("Set Primary GPS Receive Code Formats"));
    auto *layout = new QVBoxLayout(&dialog);
    TPositionControls position(&dialog, layout, QStringLiteral("Initial Posistion"),
                               QStringLiteral("Receive Code Format"));
    // Shown as the recorder's own dialog shows it; the conversion does not read it.
    layout->addWidget(new QCheckBox(QStringLiteral("Use Hemisphere definition in conversion"), &dialog));
    position.Write(values);
    auto *buttons = new QDialogButtonBox(&dialog);
    auto *ok = buttons->addButton(QDialogButtonBox::Ok);
    auto *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    ok->setAutoDefault(false);
    cancel->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    values = position.Read();
    return true;
}

template <class View>
TNmsDialogRunner RunnerOf()
{
    // The view is a static inside the lambda, one per View type. It is created on the first run
    // and kept between runs, so its members persist from one opening to the next.
    return [](bool useDefaults, TDateTime start) {
        static View view;
        return view.Execute(useDefaults, start);
    };
}

} // namespace

void InstallGpsDialogs(QWidget *parent)
{
    // Every dialog these runners open, and the receive-format dialog, takes this widget as parent.
    Parent() = parent;
    SetNmsDialogRunner(TNmsFormClass::DefGPS, RunnerOf<TGpsView>());
    SetNmsDialogRunner(TNmsFormClass::DefMGPS, RunnerOf<TMgpsView>());
    SetGpsReceiveFormatView(RunReceiveFormatForm);
}

} // namespace pelagon
