/*
 * Builds the Qt windows of five single-interval sequence dialogs, each a view class that derives
 * from its form state and overrides ShowModal. Each ShowModal makes a TNmsBaseDialog over itself
 * and adds its own controls to Content(). It then sets ReadExtra and WriteExtra to copy those
 * controls into the state's fields and back, and calls dialog.Write() once before exec. Click
 * handlers run the same steps each time: read the controls, call the state's handler, then write
 * again, so values, visibility and enabling follow the state. InstallSingleIntervalDialogs stores
 * the parent and registers one runner per TNmsFormClass, and each runner keeps a single static
 * view whose Execute it calls. RunStartDateTimeDialog is a separate plain dialog that edits a
 * start date and time.
 */
#include "sequences/widgets/single_interval_dialogs.h"

#include "sequences/dialogs/nms_framework.h"
#include "sequences/dialogs/quorvan_sequence_form.h"
#include "sequences/dialogs/single_interval_form.h"
#include "sequences/dialogs/single_logic_form.h"
#include "sequences/dialogs/single_two_sensor_form.h"
#include "sequences/dialogs/tarnel_sequence_form.h"
#include "sequences/widgets/date_time_config_frame.h"
#include "sequences/widgets/nms_base_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pelagon {

namespace {

// A function-local static, so the parent set by InstallSingleIntervalDialogs lasts between runs.
// QPointer turns null once that widget is destroyed, and later dialogs then open without a parent.
QPointer<QWidget> &Parent()
{
    static QPointer<QWidget> parent;
    return parent;
}

// Every spin starts its range at 0, and high is the inclusive maximum: Spin(box, "MSpin", 59)
// allows 0 to 59. A value set outside the range is clamped by QSpinBox.
QSpinBox *Spin(QWidget *parent, const char *name, int high)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(0, high);
    return spin;
}

// "Set measurement interval time": hours, minutes and seconds.
struct TIntervalBox {
    // These point to widgets owned by the group box, which Qt deletes with the dialog. The struct
    // only keeps pointers to them.
    QSpinBox *H = nullptr, *M = nullptr, *S = nullptr;
    QLabel *SecondsLabel = nullptr;

    // Adds the box to the dialog's content layout. Each view calls Build before adding its own
    // controls, so the interval comes first among them.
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
        // Interval[0], [1] and [2] go to the hours, minutes and seconds spins.
        H->setValue(form.Interval[0]);
        M->setValue(form.Interval[1]);
        S->setValue(form.Interval[2]);
        // The seconds spin and its label are hidden together, and Read then ignores the spin's
        // value.
        S->setVisible(form.SecondsShown);
        SecondsLabel->setVisible(form.SecondsShown);
    }
};

// Has only the interval box. The hooks capture the local interval by reference, which works
// because exec returns before ShowModal's locals are destroyed.
class TDefNMSView : public TDefNMSForm {
protected:
    bool ShowModal() override
    {
        // Parent().data() may be null, and the dialog is then a top-level window.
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

// One option box over its state.
struct TOptionBox {
    // Created with no caption; Write takes the caption from the option's state.
    QCheckBox *Box = nullptr;

    void Build(QWidget *parent, QBoxLayout *layout, const char *name)
    {
        Box = new QCheckBox(parent);
        Box->setObjectName(QString::fromLatin1(name));
        layout->addWidget(Box);
    }
    // Only Checked goes back into the state. Caption, Enabled and Shown flow only from state to
    // widget.
    void Read(TDefNMSTDPSForm::TOption &option) const { option.Checked = Box->isChecked(); }
    void Write(const TDefNMSTDPSForm::TOption &option)
    {
        Box->setText(option.Caption);
        Box->setChecked(option.Checked);
        Box->setEnabled(option.Enabled);
        Box->setVisible(option.Shown);
    }
};

// The interval, then the primary/secondary choice with its counter, the option boxes, the
// heart-rate sampling choice, the period and the level reference.
class TDefNMSTDPSView : public TDefNMSTDPSForm {
protected:
    bool ShowModal() override
    {
        TNmsBaseDialog dialog(Parent().data(), *this);
        dialog.setWindowTitle(QStringLiteral("Set New Measurement Sequence"));
        TIntervalBox interval;
        interval.Build(dialog);
        QBoxLayout *content = dialog.Content();

        auto *choiceBox = new QGroupBox(QStringLiteral("Primary / secondary - definition"), &dialog);
        auto *choiceLayout = new QVBoxLayout(choiceBox);
        auto *psdef = new QComboBox(choiceBox);
        psdef->setObjectName(QStringLiteral("Psdef"));
        // Psdef is stored as an index into ChoiceItems, so the position of each item matters.
        psdef->addItems(ChoiceItems);
        choiceLayout->addWidget(psdef);
        auto *counterRow = new QHBoxLayout;
        auto *counterLabel = new QLabel(QStringLiteral("Secondary counter:"), choiceBox);
        // The secondary counter allows 0 to 255. It is disabled together with its label and hint
        // when CounterEnabled is false.
        auto *counter = Spin(choiceBox, "TdSpin", 255);
        auto *hint = new QLabel(CounterHint, choiceBox);
        hint->setObjectName(QStringLiteral("Label8"));
        counterRow->addWidget(counterLabel);
        counterRow->addWidget(counter);
        counterRow->addWidget(hint);
        choiceLayout->addLayout(counterRow);
        content->addWidget(choiceBox);

        // saveBuffer, heartBlink and extra go straight into the content layout. blink, minCross
        // and heartRf go into rfBox, so hiding rfBox hides all three.
        TOptionBox saveBuffer, heartBlink, blink, minCross, heartRf, extra;
        saveBuffer.Build(&dialog, content, "SaveBuffer");
        heartBlink.Build(&dialog, content, "HeartBlink");
        auto *rfBox = new QGroupBox(QStringLiteral("RF Options"), &dialog);
        rfBox->setObjectName(QStringLiteral("RFOptions"));
        auto *rfLayout = new QVBoxLayout(rfBox);
        blink.Build(rfBox, rfLayout, "Blink");
        minCross.Build(rfBox, rfLayout, "minCross");
        heartRf.Build(rfBox, rfLayout, "HeartRF");
        content->addWidget(rfBox);
        auto *heartLabel = new QLabel(QStringLiteral("Heart Rate (HR) Sampling Frequency"), &dialog);
        auto *heart = new QComboBox(&dialog);
        heart->setObjectName(QStringLiteral("HeartFiltVal"));
        // HeartFilterItem stores the index into this list, so the order of the entries is part of
        // the stored value.
        heart->addItems({QStringLiteral("100Hz  Fish [6s]"), QStringLiteral("125Hz  Fish [5s] "),
                         QStringLiteral("150Hz  Large animals [4s]"), QStringLiteral("200Hz  Large animals [3s]"),
                         QStringLiteral("300Hz  Large Animals [2s]"), QStringLiteral("400Hz  Ferrets/Rabbits > 1kg [1.5s]"),
                         QStringLiteral("500Hz  Ferrets/Rabbits < 1kg [1.2s]"),
                         QStringLiteral("600Hz  Rodents > 500g [1s]"), QStringLiteral("700Hz  Rodents > 300g [0.85s]"),
                         QStringLiteral("800Hz  Rodents < 300g [0.75s]")});
        content->addWidget(heartLabel);
        content->addWidget(heart);
        extra.Build(&dialog, content, "ExtraMeasChbox");
        auto *periodRow = new QHBoxLayout;
        auto *periodLabel = new QLabel(QStringLiteral("Estimated Meas. Period (days):"), &dialog);
        auto *period = Spin(&dialog, "MeasPeriodDays", 999);
        periodRow->addWidget(periodLabel);
        periodRow->addWidget(period);
        auto *levRefLabel = new QLabel(QStringLiteral("Level Ref."), &dialog);
        // The level reference allows 0 to 102.
        auto *levRef = Spin(&dialog, "LevRefVal", 102);
        periodRow->addWidget(levRefLabel);
        periodRow->addWidget(levRef);
        content->addLayout(periodRow);

        // Copies every control into the state, hidden ones included, so a hidden control keeps
        // whatever value was last written to it.
        dialog.ReadExtra = [&] {
            interval.Read(*this);
            Psdef = psdef->currentIndex();
            Counter = counter->value();
            saveBuffer.Read(SaveBuffer);
            heartBlink.Read(HeartBlink);
            blink.Read(Blink);
            minCross.Read(MinCross);
            heartRf.Read(HeartRf);
            extra.Read(ExtraMeas);
            HeartFilterItem = heart->currentIndex();
            PeriodDays = period->value();
            LevRef = levRef->value();
        };
        // Besides the values, this applies the enabled and shown flags. Calling it after a handler
        // therefore brings the layout into line with the handler's changes.
        dialog.WriteExtra = [&] {
            interval.Write(*this);
            psdef->setCurrentIndex(Psdef);
            counter->setValue(Counter);
            counter->setEnabled(CounterEnabled);
            counterLabel->setEnabled(CounterEnabled);
            hint->setEnabled(CounterEnabled);
            saveBuffer.Write(SaveBuffer);
            heartBlink.Write(HeartBlink);
            blink.Write(Blink);
            minCross.Write(MinCross);
            heartRf.Write(HeartRf);
            rfBox->setVisible(RfOptionsShown);
            extra.Write(ExtraMeas);
            heart->setCurrentIndex(HeartFilterItem);
            heart->setVisible(HeartShown);
            heartLabel->setVisible(HeartShown);
            period->setValue(PeriodDays);
            period->setVisible(PeriodShown);
            periodLabel->setVisible(PeriodShown);
            levRef->setValue(LevRef);
            levRef->setVisible(LevRefShown);
            levRefLabel->setVisible(LevRefShown);
        };
        // Read comes first so the handler sees the current controls, and Write comes after so its
        // changes show. Without the Read, the handler would work on stale values and the Write
        // would undo the user's edits.
        const auto handle = [&dialog, this](void (TDefNMSTDPSForm::*handler)()) {
            dialog.Read();
            (this->*handler)();
            dialog.Write();
        };
        // activated and clicked fire only on user action, not on the setCurrentIndex or setChecked
        // calls inside WriteExtra, so the Write in handle does not trigger the handler again.
        QObject::connect(psdef, &QComboBox::activated, &dialog, [handle] { handle(&TDefNMSTDPSForm::PsdefClick); });
        QObject::connect(saveBuffer.Box, &QCheckBox::clicked, &dialog,
                         [handle] { handle(&TDefNMSTDPSForm::SaveBufferClick); });
        QObject::connect(heartBlink.Box, &QCheckBox::clicked, &dialog,
                         [handle] { handle(&TDefNMSTDPSForm::HeartBlinkClick); });
        dialog.Write();
        return dialog.exec() == QDialog::Accepted;
    }
};

// The interval, a factory label, a "Change logic level" box and a level adjustment group shown by
// LevelBoxShown.
class TDefNMSLView : public TDefNMSLForm {
protected:
    bool ShowModal() override
    {
        TNmsBaseDialog dialog(Parent().data(), *this);
        dialog.setWindowTitle(QStringLiteral("Set New Measurement Sequence"));
        TIntervalBox interval;
        interval.Build(dialog);
        QBoxLayout *content = dialog.Content();
        auto *factory = new QLabel(FactoryLabel, &dialog);
        factory->setObjectName(QStringLiteral("FactoryLabel"));
        auto *change = new QCheckBox(QStringLiteral("Change logic level"), &dialog);
        change->setObjectName(QStringLiteral("ChangeLevel"));
        auto *levelBox = new QGroupBox(QStringLiteral("Logic level adjustment"), &dialog);
        levelBox->setObjectName(QStringLiteral("LevelBox"));
        auto *level = new QHBoxLayout(levelBox);
        // The first-point label is built once from FirstPointDm when ShowModal starts. WriteExtra
        // does not refresh it.
        level->addWidget(new QLabel(QStringLiteral("Set logic level as first calibration point (dm):   ")
                                        + QString::number(FirstPointDm),
                                    levelBox));
        level->addWidget(new QLabel(QStringLiteral("and add (dm) "), levelBox));
        auto *levelSpin = Spin(levelBox, "LevelSpin", 999);
        level->addWidget(levelSpin);
        content->addWidget(factory);
        content->addWidget(change);
        content->addWidget(levelBox);
        dialog.ReadExtra = [&] {
            interval.Read(*this);
            ChangeLevel = change->isChecked();
            LevelSpin = levelSpin->value();
        };
        dialog.WriteExtra = [&] {
            interval.Write(*this);
            change->setChecked(ChangeLevel);
            levelSpin->setValue(LevelSpin);
            levelBox->setVisible(LevelBoxShown);
            factory->setVisible(FactoryLabelShown);
        };
        // The same read, handle and write steps as in the TDPS view, so LevelBoxShown and
        // FactoryLabelShown take effect right away.
        QObject::connect(change, &QCheckBox::clicked, &dialog, [&] {
            dialog.Read();
            ChangeLevelClick();
            dialog.Write();
        });
        dialog.Write();
        return dialog.exec() == QDialog::Accepted;
    }
};

// Latitude and longitude as degrees, minutes and seconds.
class TLatLongFrame : public QWidget {
public:
    // Row 0 holds latitude and row 1 longitude. Columns 1 to 3 hold degrees, minutes and seconds,
    // after the label in column 0.
    explicit TLatLongFrame(QWidget *parent) : QWidget(parent)
    {
        auto *grid = new QGridLayout(this);
        const char *names[2][3] = {{"LatDeg", "LatMin", "LatSec"}, {"LongDeg", "LongMin", "LongSec"}};
        // The limits go by column and apply to both rows: degrees up to 90, minutes up to 60,
        // seconds up to 59.
        const int highs[3] = {90, 60, 59};
        grid->addWidget(new QLabel(QStringLiteral("Latitude"), this), 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("Longitude"), this), 1, 0);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) {
                spins_[r][c] = Spin(this, names[r][c], highs[c]);
                grid->addWidget(spins_[r][c], r, c + 1);
            }
    }
    // Index c runs over degrees, minutes and seconds, matching the spin columns.
    void Read(TLatLong &position) const
    {
        for (std::size_t c = 0; c < 3; ++c) {
            position.Latitude[c] = spins_[0][c]->value();
            position.Longitude[c] = spins_[1][c]->value();
        }
    }
    void Write(const TLatLong &position)
    {
        for (std::size_t c = 0; c < 3; ++c) {
            spins_[0][c]->setValue(position.Latitude[c]);
            spins_[1][c]->setValue(position.Longitude[c]);
        }
    }

private:
    std::array<std::array<QSpinBox *, 3>, 2> spins_{};
};

// Adds release time, transmit mode, time slot, run mode, bulk interval, release location, six
// limits and Blink. ProductionControls gates several of these.
class TDefNMSQuorvanView : public TDefNMSQuorvanForm {
protected:
    bool ShowModal() override
    {
        TNmsBaseDialog dialog(Parent().data(), *this);
        dialog.setWindowTitle(QStringLiteral("Set New Measurement Sequence for PT Quorvan"));
        // ModeBox, SingleMode and MultiMode are created by TNmsBaseDialog. Here they only get new
        // captions.
        dialog.ModeBox->setTitle(QStringLiteral("Set SNMS Mode"));
        dialog.SingleMode->setText(QStringLiteral("Single PT"));
        dialog.MultiMode->setText(QStringLiteral("Multible PT's"));
        TIntervalBox interval;
        interval.Build(dialog);
        QBoxLayout *content = dialog.Content();

        auto *releaseBox = new QGroupBox(QStringLiteral("Set release time "), &dialog);
        auto *releaseRow = new QHBoxLayout(releaseBox);
        auto *releaseDate = new QDateEdit(releaseBox);
        releaseDate->setObjectName(QStringLiteral("ReleaseDate"));
        releaseDate->setCalendarPopup(true);
        releaseDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        // Earlier dates cannot be picked; QDateEdit clamps them to this minimum.
        releaseDate->setMinimumDate(QDate(2001, 7, 3));
        auto *releaseHour = Spin(releaseBox, "ReleaseHour", 23);
        auto *releaseMin = Spin(releaseBox, "ReleaseMin", 59);
        releaseRow->addWidget(releaseDate);
        releaseRow->addWidget(releaseHour);
        releaseRow->addWidget(releaseMin);
        content->addWidget(releaseBox);

        auto *transmit = new QComboBox(&dialog);
        transmit->setObjectName(QStringLiteral("TransmitMode"));
        transmit->addItems({QStringLiteral("Tuna  "), QStringLiteral("Shark")});
        auto *slot = new QComboBox(&dialog);
        slot->setObjectName(QStringLiteral("TimeSlot"));
        slot->addItems({QStringLiteral("3 hours"), QStringLiteral("6 hours"), QStringLiteral("12 hours"),
                        QStringLiteral("24 hours")});
        auto *runMode = new QComboBox(&dialog);
        runMode->setObjectName(QStringLiteral("RunModeCbo"));
        runMode->addItems({QStringLiteral("Normal"), QStringLiteral("Calibration"), QStringLiteral("Simulation")});
        auto *choices = new QGridLayout;
        choices->addWidget(new QLabel(QStringLiteral("Set transmitt mode"), &dialog), 0, 0);
        choices->addWidget(transmit, 0, 1);
        choices->addWidget(new QLabel(QStringLiteral("Set time slot"), &dialog), 1, 0);
        choices->addWidget(slot, 1, 1);
        auto *runLabel = new QLabel(QStringLiteral("Run Mode"), &dialog);
        choices->addWidget(runLabel, 2, 0);
        choices->addWidget(runMode, 2, 1);
        auto *bulkLabel = new QLabel(QStringLiteral("Bulk storage interval"), &dialog);
        auto *bulk = Spin(&dialog, "BulkStorageInterval", 59);
        choices->addWidget(bulkLabel, 3, 0);
        choices->addWidget(bulk, 3, 1);
        content->addLayout(choices);

        auto *locationBox = new QGroupBox(QStringLiteral("Set release location"), &dialog);
        auto *locationLayout = new QVBoxLayout(locationBox);
        auto *location = new TLatLongFrame(locationBox);
        locationLayout->addWidget(location);
        content->addWidget(locationBox);

        auto *limitsBox = new QGroupBox(&dialog);
        limitsBox->setObjectName(QStringLiteral("GroupBox2"));
        auto *limitsGrid = new QGridLayout(limitsBox);
        const QStringList limitNames{QStringLiteral("Tilt-limit"), QStringLiteral("Wet-dry limit"),
                                     QStringLiteral("Const depth margin"), QStringLiteral("Const depth time limit"),
                                     QStringLiteral("Surface depth margin"), QStringLiteral("Surface depth time limit")};
        std::array<QSpinBox *, 6> limits{};
        for (int i = 0; i < 6; ++i) {
            // All six spins allow 0 to 65535. Limits[i] pairs with limitNames[i] by position.
            limits[std::size_t(i)] = Spin(limitsBox, "Limit", 65535);
            limitsGrid->addWidget(new QLabel(limitNames[i], limitsBox), i, 0);
            limitsGrid->addWidget(limits[std::size_t(i)], i, 1);
        }
        content->addWidget(limitsBox);
        auto *blink = new QCheckBox(QStringLiteral("Blink"), &dialog);
        blink->setObjectName(QStringLiteral("VostrelBlink"));
        content->addWidget(blink);

        // ReleaseDate holds the number of days from dayZero. For example, a release date 10 days
        // after dayZero stores 10.0.
        const QDate dayZero(1899, 12, 30);
        dialog.ReadExtra = [&] {
            interval.Read(*this);
            // Only whole days are stored; hour and minute go into ReleaseHour and ReleaseMin
            // separately.
            ReleaseDate = TDateTime(static_cast<double>(dayZero.daysTo(releaseDate->date())));
            ReleaseHour = releaseHour->value();
            ReleaseMin = releaseMin->value();
            TransmitMode = transmit->currentIndex();
            TimeSlot = slot->currentIndex();
            RunMode = runMode->currentIndex();
            BulkMinutes = bulk->value();
            location->Read(Location);
            for (std::size_t i = 0; i < limits.size(); ++i)
                Limits[i] = limits[i]->value();
            Blink = blink->isChecked();
        };
        dialog.WriteExtra = [&] {
            interval.Write(*this);
            // With ProductionControls false, the interval spins and the bulk spin are disabled,
            // while run mode and the limits are hidden.
            interval.H->setEnabled(ProductionControls);
            interval.M->setEnabled(ProductionControls);
            interval.S->setEnabled(ProductionControls);
            // The cast drops any fractional part of ReleaseDate.value, so the date edit shows only
            // the whole day.
            releaseDate->setDate(dayZero.addDays(static_cast<qint64>(ReleaseDate.value)));
            releaseHour->setValue(ReleaseHour);
            releaseMin->setValue(ReleaseMin);
            transmit->setCurrentIndex(TransmitMode);
            slot->setCurrentIndex(TimeSlot);
            runMode->setCurrentIndex(RunMode);
            runMode->setVisible(ProductionControls);
            runLabel->setVisible(ProductionControls);
            bulk->setValue(BulkMinutes);
            bulk->setEnabled(ProductionControls);
            location->Write(Location);
            for (std::size_t i = 0; i < limits.size(); ++i)
                limits[i]->setValue(Limits[i]);
            limitsBox->setVisible(ProductionControls);
            blink->setChecked(Blink);
        };
        dialog.Write();
        return dialog.exec() == QDialog::Accepted;
    }
};

// The acoustic transmitter: pulse timing, when to transmit, "Test TP" and
// "Blink" below the interval.
class TDefNMSTarnelView : public TDefNMSTarnelForm {
protected:
    // The interval, the pulse group, the transmission time frame, Test TP and Blink. Only Blink
    // can be hidden, through BlinkShown.
    bool ShowModal() override
    {
        TNmsBaseDialog dialog(Parent().data(), *this);
        dialog.setWindowTitle(QStringLiteral("Set New Measurement Sequence"));
        TIntervalBox interval;
        interval.Build(dialog);
        QBoxLayout *content = dialog.Content();

        auto *pulseBox = new QGroupBox(QStringLiteral("Pulse config"), &dialog);
        pulseBox->setObjectName(QStringLiteral("PulseBox"));
        auto *pulseGrid = new QGridLayout(pulseBox);
        // Each pulse spin's maximum comes from the matching TTarnelTxPulseSetting constant.
        auto *pulse = Spin(pulseBox, "PulseSpin", TTarnelTxPulseSetting::MaxPulse);
        auto *pulseInterval = Spin(pulseBox, "PulseIntervalSpin", TTarnelTxPulseSetting::MaxPulseInterval);
        auto *packageInterval = Spin(pulseBox, "PackageIntervalSpin", TTarnelTxPulseSetting::MaxPackageInterval);
        pulseGrid->addWidget(new QLabel(QStringLiteral("Pulse"), pulseBox), 0, 0);
        pulseGrid->addWidget(pulse, 0, 1);
        pulseGrid->addWidget(new QLabel(QStringLiteral("Pulse Interval"), pulseBox), 1, 0);
        pulseGrid->addWidget(pulseInterval, 1, 1);
        pulseGrid->addWidget(new QLabel(QStringLiteral("Package Interval"), pulseBox), 2, 0);
        pulseGrid->addWidget(packageInterval, 2, 1);
        content->addWidget(pulseBox);

        auto *transmissionBox = new QGroupBox(QStringLiteral("Transmission time"), &dialog);
        auto *transmissionLayout = new QVBoxLayout(transmissionBox);
        auto *transmission = new TDateTimeConfigFrame(transmissionBox);
        // Apart from the start frame, whose spins carry the same names.
        transmission->setObjectName(QStringLiteral("TransmissionTimeFrame"));
        transmissionLayout->addWidget(transmission);
        content->addWidget(transmissionBox);

        auto *testTp = new QCheckBox(QStringLiteral("Test TP"), &dialog);
        testTp->setObjectName(QStringLiteral("TestTP"));
        auto *blink = new QCheckBox(QStringLiteral("Blink"), &dialog);
        blink->setObjectName(QStringLiteral("Blink"));
        content->addWidget(testTp);
        content->addWidget(blink);

        dialog.ReadExtra = [&] {
            interval.Read(*this);
            // The spin values are narrowed to std::uint16_t for the pulse fields.
            Pulse.Pulse = static_cast<std::uint16_t>(pulse->value());
            Pulse.PulseInterval = static_cast<std::uint16_t>(pulseInterval->value());
            Pulse.PackageInterval = static_cast<std::uint16_t>(packageInterval->value());
            TransmissionTime = transmission->GetDateTime();
            TestTP = testTp->isChecked();
            Blink = blink->isChecked();
        };
        dialog.WriteExtra = [&] {
            interval.Write(*this);
            pulse->setValue(Pulse.Pulse);
            pulseInterval->setValue(Pulse.PulseInterval);
            packageInterval->setValue(Pulse.PackageInterval);
            transmission->SetDateTime(TransmissionTime);
            testTp->setChecked(TestTP);
            blink->setChecked(Blink);
            blink->setVisible(BlinkShown);
        };
        dialog.Write();
        return dialog.exec() == QDialog::Accepted;
    }
};

// Each instantiation keeps one static View, made on the first call and kept until the program
// ends. Its state therefore carries over from one run to the next. The lambda captures nothing and
// forwards both arguments to Execute.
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
    // ShowModal reads this stored parent on every run, so it should be set before any runner is
    // called. A second call replaces both the parent and the runners.
    Parent() = parent;
    SetNmsDialogRunner(TNmsFormClass::DefNMS, RunnerOf<TDefNMSView>());
    SetNmsDialogRunner(TNmsFormClass::DefNMSTDPS, RunnerOf<TDefNMSTDPSView>());
    SetNmsDialogRunner(TNmsFormClass::DefNMSL, RunnerOf<TDefNMSLView>());
    SetNmsDialogRunner(TNmsFormClass::DefNMSQuorvan, RunnerOf<TDefNMSQuorvanView>());
    SetNmsDialogRunner(TNmsFormClass::DefNMSTarnel, RunnerOf<TDefNMSTarnelView>());
}

bool RunStartDateTimeDialog(TDateTime &start, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Recorder Start Date & Time"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *box = new QGroupBox(QStringLiteral("Set start time "), &dialog);
    auto *boxLayout = new QVBoxLayout(box);
    auto *frame = new TDateTimeConfigFrame(box);
    // The frame starts from the caller's start value.
    frame->SetDateTime(start);
    boxLayout->addWidget(frame);
    layout->addWidget(box);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // On Cancel or close, start is left unchanged and the result is false.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    start = frame->GetDateTime();
    return true;
}

} // namespace pelagon
