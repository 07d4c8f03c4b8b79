/*
 * Drives the reconversion dialogs through the same Execute routines the menu calls: the general
 * data definition, the per-channel dialogs, and the angle, position, out-of-range and correction
 * forms. Each test seeds Core() and Conversion(), checks what the form shows, edits it from a
 * timer inside its modal loop and checks what OK stored. TStoredSettings and the Type helpers feed
 * a table test in which OK is refused. There, exactly one box reaches Messages, the dialog stays
 * open on the refused field, and a Cancel afterwards leaves every stored value as it was.
 */
#include "conversion/spikes/spike_table.h"
#include "conversion/widgets/angle_definition_forms.h"
#include "conversion/widgets/channel_definition_forms.h"
#include "conversion/widgets/data_definition_form.h"
#include "conversion/widgets/oor_limit_forms.h"
#include "core/widgets/radio_group.h"
#include "conversion/widgets/single_spike_correction_component.h"
#include "conversion_fixture.h"
#include "core/test_application.h"
#include "core/widgets/linear_estimation_frame.h"
#include "core/widgets/offset_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>

namespace pelagon {
namespace {

// Opens each dialog through its entry routine, as the menu does, and works
// it from a timer inside the modal loop.
class ReconversionForms : public ConversionTest {
protected:
    // Forms need a widget application, and it lives as long as each test.
    test::ScopedWidgetApplication application;

    // Clicks the requested button in the dialog's own button box, as a user would.
    static void Press(QDialog &form, QDialogButtonBox::StandardButton which)
    {
        form.findChild<QDialogButtonBox *>()->button(which)->click();
    }

    // Runs execute; edit sees the shown form and presses a button itself or
    // leaves it to press OK.
    template <class Form>
    bool Run(bool (*execute)(), const std::function<void(Form &)> &edit, bool pressOk = true)
    {
        bool seen = false;
        // Fires once execute has entered the dialog's modal loop.
        QTimer::singleShot(0, [&] {
            auto *form = dynamic_cast<Form *>(QApplication::activeModalWidget());
            if (!form) {
                // A different modal widget is closed so its loop ends; seen stays false and the
                // test fails rather than hangs.
                if (QWidget *other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            seen = true;
            edit(*form);
            // If the edit already pressed Cancel, or an OK it pressed closed the form, the form is
            // hidden, so OK is never pressed a second time.
            if (pressOk && form->isVisible())
                Press(*form, QDialogButtonBox::Ok);
        });
        // execute blocks until the dialog closes, which keeps the references captured by the timer
        // valid.
        const bool result = execute();
        EXPECT_TRUE(seen) << "the form was not shown";
        return result;
    }
};

TEST_F(ReconversionForms, DataDefinitionShowsAndStoresTheGeneralSettings)
{
    Conversion().Recon.ReconComment = QStringLiteral("first");
    // The -3 minutes show as 3 with SubtractMinutes checked.
    Core().TimeLinearCorrection = {true, -3, 10, 288000};
    EXPECT_TRUE(Run<TDRForm>(ExecuteDRForm, [](TDRForm &form) {
        EXPECT_EQ(form.windowTitle(), "Data Reconvert Definition ");
        EXPECT_EQ(form.Comment->text(), "first");
        EXPECT_TRUE(form.TimeLinear->isChecked());
        EXPECT_EQ(form.Minutes->value(), 3);
        EXPECT_TRUE(form.SubtractMinutes->isChecked());
        EXPECT_FALSE(form.OorRid->isVisibleTo(&form));
        EXPECT_FALSE(form.FromNr->isEnabled());
        form.Comment->setText(QStringLiteral("second"));
        form.UserData->click();
        EXPECT_TRUE(form.FromNr->isEnabled());
        // A from value of 500, above the to value of 100, ends up stored as 99 with 100 as the
        // last, as the expectations below show.
        form.FromNr->setValue(500);
        form.ToNr->setValue(100);
    }));
    EXPECT_EQ(Conversion().Recon.ReconComment, "second");
    EXPECT_EQ(Conversion().ReconFirstNr, 99);
    EXPECT_EQ(Conversion().ReconLastNr, 100);
}

TEST_F(ReconversionForms, DataDefinitionCancelStoresNothing)
{
    Conversion().Recon.ReconComment = QStringLiteral("kept");
    EXPECT_FALSE(Run<TDRForm>(
        ExecuteDRForm,
        [](TDRForm &form) {
            form.Comment->setText(QStringLiteral("lost"));
            // Cancel is pressed inside the edit, so Run is told not to press OK.
            Press(form, QDialogButtonBox::Cancel);
        },
        false));
    EXPECT_EQ(Conversion().Recon.ReconComment, "kept");
}

TEST_F(ReconversionForms, TemperatureDialogShowsItsOffsetAndSpikeEntry)
{
    Conversion().Recon.TemperatureOffset = {true, 0.125, true, 1};
    EXPECT_TRUE(Run<TDRTForm>(ExecuteDRTForm, [](TDRTForm &form) {
        // The offset spin shows thousandths: 0.125 reads 125, and -0.5 in the inner dialog reads
        // 500.
        EXPECT_EQ(form.Offset->ValueSpin()->value(), 125);
        EXPECT_TRUE(form.Offset->SubtractButton()->isChecked());
        EXPECT_EQ(form.Spike->State().Entry(), TSingleSpikeCorrection::Find(QStringLiteral("Temperature")));
        EXPECT_FALSE(form.ShiftStart->isEnabled());
        form.Offset->AddButton()->setChecked(true);
        form.ShiftEnabled->click();
        EXPECT_TRUE(form.ShiftStart->isEnabled());
        form.ShiftStart->setValue(1);
        form.ShiftEnd->setValue(50);
        form.Spike->UseCheck()->setChecked(true);
        form.Spike->TimeEditor()->setText(QStringLiteral("5"));
        form.Spike->LimitEditor()->setText(QStringLiteral("0.5"));
    }));
    // With Add chosen the offset is stored negated: 125 comes back as -0.125, and 250 in the inner
    // dialog as -0.25.
    EXPECT_EQ(Conversion().Recon.TemperatureOffset.Value, -0.125);
    EXPECT_TRUE(Core().DiveResponseShiftEnabled);
    EXPECT_EQ(Conversion().Formulas.DiveShiftStart, 0);
    // Shift bounds typed as 1 and 50 are stored as 0 and 49.
    EXPECT_EQ(Conversion().Formulas.DiveShiftEnd, 49);
    EXPECT_TRUE(TSingleSpikeCorrection::Find(QStringLiteral("Temperature"))->Enabled);
}

TEST_F(ReconversionForms, InnerTemperatureDialogStoresItsOffset)
{
    Conversion().Recon.InnerTemperatureOffset = {true, -0.5, false, 1};
    EXPECT_TRUE(Run<TDRTiForm>(ExecuteDRTiForm, [](TDRTiForm &form) {
        EXPECT_EQ(form.Offset->ValueSpin()->value(), 500);
        EXPECT_TRUE(form.Offset->AddButton()->isChecked());
        form.Offset->ValueSpin()->setValue(250);
    }));
    EXPECT_EQ(Conversion().Recon.InnerTemperatureOffset.Value, -0.25);
}

TEST_F(ReconversionForms, PressureDialogShowsAndStoresItsLinearAdjustment)
{
    // A slope of -120 shows as 120 with NegativeSlope checked, and 200 typed keeps that sign, so
    // -200 is stored.
    Core().PressureLinearCorrection = {true, -120, 4};
    Core().PressureUnits.Unit = 1;
    EXPECT_TRUE(Run<TDRPForm>(ExecuteDRPForm, [](TDRPForm &form) {
        EXPECT_EQ(form.windowTitle(), "Pressure Reconvert Definition ");
        EXPECT_TRUE(form.GravityGroup->isVisibleTo(&form));
        EXPECT_EQ(form.GravityEdit->text(), "9.80665");
        EXPECT_EQ(form.Linear->Value->value(), 120);
        EXPECT_TRUE(form.Linear->NegativeSlope->isChecked());
        form.Linear->Value->setValue(200);
        form.UserGravity->setChecked(true);
        form.GravityEdit->setText(QStringLiteral("9.79"));
    }));
    EXPECT_EQ(Core().PressureLinearCorrection.Value, -200);
    EXPECT_NEAR(double(Conversion().Formulas.UserGravity), 9.79, 1e-12);
    // An empty Messages list means OK was taken without any box.
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ReconversionForms, ConductivityDialogStoresPositiveSlopeAsNegative)
{
    Core().CurrentLogger.Model = TesselCTDNr;
    EXPECT_TRUE(Run<TDRSForm>(ExecuteDRSForm, [](TDRSForm &form) {
        EXPECT_TRUE(form.Offset->StartPointSpin()->isVisibleTo(form.Offset));
        EXPECT_FALSE(form.LoadMeasured->isEnabled());
        form.Linear->Adjustment->click();
        form.Linear->PositiveSlope->setChecked(true);
        form.Linear->Value->setValue(200);
        form.Linear->Days->setValue(5);
        form.ZeroWhenDvOor->setChecked(true);
    }));
    EXPECT_EQ(Core().ConductivityLinearCorrection.Value, -200);
    EXPECT_TRUE(Conversion().Formulas.ConductivityZeroWhenDvOor);
}

TEST_F(ReconversionForms, LightDialogStoresItsRate)
{
    Core().CurrentLogger.Model = TesselBirdNr;
    EXPECT_TRUE(Run<TDRLForm>(ExecuteDRLForm, [](TDRLForm &form) {
        EXPECT_FALSE(form.Linear->Inner->isVisibleTo(&form));
        form.Linear->Adjustment->click();
        EXPECT_TRUE(form.Linear->Inner->isVisibleTo(&form));
        form.Linear->PositiveSlope->setChecked(true);
        form.Linear->Value->setValue(500);
        form.Linear->Days->setValue(10);
    }));
    // The 500 over 10 days is stored per second and divided by 1000: 500 / (10 * 86400 * 1000) =
    // 500 / 864000000, about 5.79e-7.
    EXPECT_EQ(Conversion().Formulas.LightLinearRate, 500.0L / (10 * 86400.0L * 1000.0L));
}

TEST_F(ReconversionForms, HeartRateDialogStoresItsFilter)
{
    Core().CurrentLogger.Model = TesselHeartNr;
    EXPECT_TRUE(Run<TDRHForm>(ExecuteDRHForm, [](TDRHForm &form) {
        // The untouched defaults are 600 high, 200 low and the first QI limit choice.
        EXPECT_EQ(form.HighLimit->value(), 600);
        EXPECT_EQ(form.LowLimit->value(), 200);
        EXPECT_EQ(form.LimitsWithQi->ItemIndex(), 0);
        form.UseCorrection->setChecked(true);
        form.LimitsWithQi->SetItemIndex(2);
        form.HighLimit->setValue(300);
    }));
    const THeartRateFilter &filter = Conversion().Recon.HeartRateFilter;
    EXPECT_TRUE(filter.UseCorrection);
    EXPECT_EQ(filter.LimitsWithQi, 2);
    EXPECT_EQ(filter.HighLimit, 300);
}

// What the dialogs below may store: a refused OK must leave all of it as
// it was.
struct TStoredSettings {
    TSpikeTable Spikes;
    QString Comment;
    long double Gravity, FixedReference, PressureOnlyReference, FreezeTemperature;
    TPressureLinearCorrection PressureLinear;
    TTimeLinearCorrection TimeLinear;

    // Copies, from the current state, every field that a refused OK could touch.
    static TStoredSettings Now()
    {
        const ConversionState &conversion = Conversion();
        return {conversion.SpikeTable,
                conversion.Recon.ReconComment,
                conversion.Formulas.UserGravity,
                conversion.Formulas.FixedTemperatureReferenceValue,
                conversion.Recon.JustPTref,
                conversion.Formulas.FreezeDef.Temp,
                Core().PressureLinearCorrection,
                Core().TimeLinearCorrection};
    }
    // The defaulted comparison checks each member, so any field a store changed makes the snapshot
    // differ.
    bool operator==(const TStoredSettings &) const = default;
};

// The spike group of a channel dialog with the correction on and its slope
// switched (which a store would keep), time and limit as given; returns the
// edit named by refuseTime.
std::function<QWidget *(QDialog &)> TypeSpike(const char *time, const char *limit, bool refuseTime)
{
    return [=](QDialog &dialog) -> QWidget * {
        // The group has no meta-object of its own: found among the group boxes.
        TSingleSpikeCorrectionComponent2 *spike = nullptr;
        // If more than one group matches, the last one found is used.
        for (QGroupBox *box : dialog.findChildren<QGroupBox *>())
            if (auto *group = dynamic_cast<TSingleSpikeCorrectionComponent2 *>(box))
                spike = group;
        spike->UseCheck()->setChecked(true);
        spike->SlopeCheck()->toggle();
        spike->TimeEditor()->setText(QString::fromUtf8(time));
        spike->LimitEditor()->setText(QString::fromUtf8(limit));
        // The editor returned here is the field whose focus and text the table test checks.
        return refuseTime ? static_cast<QWidget *>(spike->TimeEditor()) : spike->LimitEditor();
    };
}

// The pressure dialog with its linear value changed and one edit typed into.
std::function<QWidget *(QDialog &)> TypePressure(QLineEdit *TDRPForm::*edit, const char *text)
{
    return [=](QDialog &dialog) -> QWidget * {
        auto &form = dynamic_cast<TDRPForm &>(dialog);
        // 321 is stored only if OK is taken, so an unwanted store shows in PressureLinear.
        form.Linear->Value->setValue(321);
        // Each row turns on at most the option that goes with its own edit; the fixed reference
        // rows turn on neither.
        form.UserGravity->setChecked(edit == &TDRPForm::GravityEdit);
        form.UseFreeze->setChecked(edit == &TDRPForm::FreezeTemp);
        (form.*edit)->setText(QString::fromUtf8(text));
        return form.*edit;
    };
}

// The data definition dialog with a comment and the time linear adjustment
// on, minutes and days as given; returns the spin named by refuseMinutes.
std::function<QWidget *(QDialog &)> TypeTimeLinear(int minutes, int days, bool refuseMinutes)
{
    return [=](QDialog &dialog) -> QWidget * {
        auto &form = dynamic_cast<TDRForm &>(dialog);
        form.Comment->setText(QStringLiteral("typed"));
        // click toggles the box, so it is clicked only while the box is still off.
        if (!form.TimeLinear->isChecked())
            form.TimeLinear->click();
        form.Minutes->setValue(minutes);
        form.Days->setValue(days);
        return refuseMinutes ? static_cast<QWidget *>(form.Minutes) : form.Days;
    };
}

QString ShownText(QWidget *field)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        return edit->text();
    // Any field that is not a line edit is read as a spin box value in decimal.
    return QString::number(qobject_cast<QSpinBox *>(field)->value());
}

// OK on a number a dialog refuses shows the field's box and leaves the
// dialog open, with what was typed and the focus on that field; Cancel
// afterwards stores nothing.
TEST_F(ReconversionForms, ARefusedNumberKeepsItsDialogOpenOnTheField)
{
    const QString fixedBox = QStringLiteral("Fixed Pressure Correction Temp. Ref. value outside range: (-3°C or 40°C)");
    const QString timeBox = QStringLiteral("Single spike correction: the Time is not a valid whole number");
    const QString limitBox = QStringLiteral("Single spike correction: the Limit is not a valid number");
    // Each row names a dialog, the model it is opened for, a Type step that returns the field OK
    // refuses, and the expected box. nan, 1e999 and empty text all fail the fixed reference;
    // "ten", "1.5" and "" fail a whole-number spike time; minutes 0 or 1441 and days 3651 fail the
    // time linear adjustment.
    const struct {
        const char *Name;
        bool (*Execute)();
        TLoggerType Model;
        std::function<QWidget *(QDialog &)> Type; // returns the field OK refuses
        QString Box;
    } rows[] = {
        {"pressure, reference nan", ExecuteDRPForm, TesselZervaNr, TypePressure(&TDRPForm::FixedReferenceEdit, "nan"),
         fixedBox},
        {"pressure, reference 1e999", ExecuteDRPForm, TesselZervaNr,
         TypePressure(&TDRPForm::FixedReferenceEdit, "1e999"), fixedBox},
        {"pressure, reference empty", ExecuteDRPForm, TesselZervaNr, TypePressure(&TDRPForm::FixedReferenceEdit, ""),
         fixedBox},
        {"pressure, user g outside", ExecuteDRPForm, TesselZervaNr, TypePressure(&TDRPForm::GravityEdit, "9.9"),
         QStringLiteral("User g outside margins")},
        {"pressure, freeze temperature empty", ExecuteDRPForm, TesselZervaNr,
         TypePressure(&TDRPForm::FreezeTemp, ""),
         QStringLiteral("Freeze temperature correction: the Temp.(°C) is not a valid number")},
        {"pressure, spike limit", ExecuteDRPForm, TesselZervaNr, TypeSpike("10", "nan", false), limitBox},
        {"temperature, spike time", ExecuteDRTForm, TesselZervaNr, TypeSpike("ten", "1", true), timeBox},
        {"inner temperature, spike time", ExecuteDRTiForm, VostrelJXnr, TypeSpike("1.5", "1", true), timeBox},
        {"conductivity, spike limit", ExecuteDRSForm, TesselCTDNr, TypeSpike("10", "1e999", false), limitBox},
        {"light, spike limit", ExecuteDRLForm, TesselBirdNr, TypeSpike("10", "", false), limitBox},
        {"heart rate, spike time", ExecuteDRHForm, TesselHeartNr, TypeSpike("", "1", true), timeBox},
        {"data definition, minutes 0", ExecuteDRForm, TesselZervaNr, TypeTimeLinear(0, 10, true),
         QStringLiteral("User Time Linear def. outside margins")},
        {"data definition, minutes 1441", ExecuteDRForm, TesselZervaNr, TypeTimeLinear(1441, 10, true),
         QStringLiteral("User Time Linear def. outside margins")},
        {"data definition, days 3651", ExecuteDRForm, TesselZervaNr, TypeTimeLinear(5, 3651, false),
         QStringLiteral("User Linear Pressure TimeSpan outside margins")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Name);
        // Reset and the cleared Messages keep one row's state and boxes from reaching the next
        // row.
        Reset();
        Messages.clear();
        Core().CurrentLogger.Model = row.Model;
        Core().PressureUnits.Unit = 1; // depth in m: the g edit is shown
        // The snapshot is taken before the dialog opens, so it holds what the entry routine
        // started from.
        const TStoredSettings before = TStoredSettings::Now();
        bool stayedOpen = false;
        QWidget *refused = nullptr;
        QWidget *focused = nullptr;
        QString typed, shown;
        // Cancel makes each Execute return false, and false here stops Run from pressing OK after
        // it.
        EXPECT_FALSE(Run<QDialog>(
            row.Execute,
            [&](QDialog &form) {
                refused = row.Type(form);
                // The text is taken before OK so it can be compared with what the field shows
                // after the refusal.
                typed = ShownText(refused);
                Press(form, QDialogButtonBox::Ok);
                stayedOpen = form.isVisible();
                focused = form.focusWidget();
                shown = ShownText(refused);
                // Cancel after the refusal closes the dialog and must store nothing.
                Press(form, QDialogButtonBox::Cancel);
            },
            false));
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(focused, refused);
        EXPECT_EQ(shown, typed);
        // ASSERT ends the row at once unless exactly one box appeared, so Messages[0] is read only
        // when it exists.
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Text, row.Box);
        EXPECT_TRUE(TStoredSettings::Now() == before) << "nothing is stored";
    }
}

// After a refusal the user mends only the refused field: OK then stores it
// with everything typed before.
TEST_F(ReconversionForms, AMendedFieldIsStoredWithWhatWasTypedBefore)
{
    Core().CurrentLogger.Model = TesselZervaNr;
    Core().PressureLinearCorrection = {true, -120, 4};
    bool stayedOpen = false;
    EXPECT_TRUE(Run<TDRPForm>(ExecuteDRPForm, [&](TDRPForm &form) {
        form.Linear->Value->setValue(200);
        form.FixedReference->setChecked(true);
        form.FixedReferenceEdit->setText(QStringLiteral("1e999"));
        // The first OK is refused on 1e999, while the slope typed before it stays at 200 and only
        // the reference is then mended.
        Press(form, QDialogButtonBox::Ok);
        stayedOpen = form.isVisible();
        EXPECT_EQ(form.Linear->Value->value(), 200);
        // The form is still visible here, so Run presses OK itself and this time it is taken.
        form.FixedReferenceEdit->setText(QStringLiteral("12.5"));
    }));
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Core().PressureLinearCorrection.Value, -200);
    EXPECT_TRUE(Core().FixedTemperatureReference);
    EXPECT_EQ(Conversion().Formulas.FixedTemperatureReferenceValue, 12.5L);
}

// The out-of-range forms already stayed open on a minimum not below its
// maximum; the focus now waits on the first minimum that was corrected.
TEST_F(ReconversionForms, OorFormFocusesTheFirstCorrectedMinimum)
{
    Core().CurrentLogger.Model = TesselCTDNr;
    QWidget *focused = nullptr;
    QSpinBox *expected = nullptr;
    EXPECT_FALSE(Run<TDefTOORForm>(
        ExecuteDefCTDOORForm,
        [&](TDefTOORForm &form) {
            // Conductivity and salinity both get a minimum above their maximum; conductivity comes
            // first, so its minimum takes the focus.
            form.Conductivity.UvMin->setValue(50);
            form.Conductivity.UvMax->setValue(40);
            form.Salinity.UvMin->setValue(50);
            form.Salinity.UvMax->setValue(40);
            expected = form.Conductivity.UvMin;
            Press(form, QDialogButtonBox::Ok);
            // A closed form has no focus to compare, so null is recorded instead.
            focused = form.isVisible() ? form.focusWidget() : nullptr;
            Press(form, QDialogButtonBox::Cancel);
        },
        false));
    EXPECT_EQ(focused, expected);
}

TEST_F(ReconversionForms, ThreeAxisDialogStoresTheOffsets)
{
    Core().CurrentLogger.Model = Vostrel3DNr;
    Conversion().Angles.AngleOffsetOn = true;
    Conversion().Angles.Offset[1] = 0.25L;
    EXPECT_TRUE(Run<TD3DRForm>(ExecuteD3DRForm, [](TD3DRForm &form) {
        EXPECT_FALSE(form.NoOffset->isChecked());
        // 0.25 shows as 250 in thousandths, and 1500 with Subtract stores -1.5.
        EXPECT_EQ(form.Offsets[1]->Value->value(), 250);
        form.Offsets[0]->Value->setValue(1500);
        form.Offsets[0]->Subtract->setChecked(true);
    }));
    EXPECT_EQ(Conversion().Angles.Offset[0], -1.5L);
}

TEST_F(ReconversionForms, TwoAxisDialogStoresTheNewRange)
{
    Core().CurrentLogger.Model = TesselPRNr;
    EXPECT_TRUE(Run<TD2DRForm>(ExecuteD2DRForm, [](TD2DRForm &form) {
        EXPECT_EQ(form.windowTitle(), "Pitch & Roll Reconvert Definition");
        EXPECT_TRUE(form.Range->NoRange->isChecked());
        // NewRange followed by LastDefined loads the last defined range, whose first spin reads
        // 1500.
        form.Range->NewRange->click();
        form.Range->LastDefined->click();
        EXPECT_EQ(form.Range->Spins[0]->value(), 1500);
        form.Range->Spins[0]->setValue(1000);
    }));
    EXPECT_TRUE(Conversion().Angles.TiltNewOrigin);
    EXPECT_EQ(Conversion().Angles.TiltRange[0].Zero(), 1750);
    EXPECT_EQ(Conversion().Angles.TiltRange[0].Span(), 1500);
}

TEST_F(ReconversionForms, TiltDialogStoresItsBoundaryAndSumCorrection)
{
    Core().CurrentLogger.Model = TesselTiltNr;
    Conversion().Angles.TiltBoundary = 7;
    EXPECT_TRUE(Run<TTiltForm>(ExecuteTiltForm, [](TTiltForm &form) {
        EXPECT_EQ(form.Boundary->value(), 7);
        EXPECT_EQ(form.Spike->State().Entry(), TSingleSpikeCorrection::Find(QStringLiteral("Tilt-X")));
        form.Boundary->setValue(12);
        form.Use90Sum->setChecked(true);
    }));
    EXPECT_EQ(Conversion().Angles.TiltBoundary, 12);
    EXPECT_TRUE(Conversion().Angles.SumCorrection);
}

TEST_F(ReconversionForms, CompassDialogShowsTheRangeLabelsOfTheRecorder)
{
    Core().CurrentLogger.Model = TesselMagneticNr;
    EXPECT_TRUE(Run<TDCompassForm>(ExecuteDCompassForm, [](TDCompassForm &form) {
        // The label gives this recorder's range, UseTilt is offered, and the position group stays
        // hidden in this dialog.
        EXPECT_EQ(form.Range->Labels[0]->text(), "U: (1-32767)");
        EXPECT_TRUE(form.UseTilt->isVisibleTo(&form));
        EXPECT_FALSE(form.PositionGroup->isVisibleTo(&form));
        form.UseTilt->setChecked(true);
        form.NoOffset->click();
        // Clicking NoOffset brings the Heading editor into view, and the 20 typed there is stored
        // as the heading offset.
        EXPECT_TRUE(form.Heading->isVisibleTo(&form));
        form.Heading->Value->setValue(20);
    }));
    EXPECT_TRUE(Conversion().Angles.TiltCompensation);
    EXPECT_EQ(Conversion().Angles.HeadingOffset, 20.0L);
}

TEST_F(ReconversionForms, PositionDialogStoresTheDeploymentGravity)
{
    Core().CurrentLogger.Model = TesselMagneticNr;
    EXPECT_TRUE(Run<TPosForm>(ExecutePosForm, [](TPosForm &form) {
        EXPECT_EQ(form.UsePosition->text(), "Use Position to correct absolute magnetic field vector F(nT)");
        EXPECT_EQ(form.Reference->value(), 52379);
        form.Deployment.Latitude[0]->setValue(90);
        form.UsePosition->setChecked(true);
    }));
    // Latitude 90 must give 9.83218636854687 to within 1e-12.
    EXPECT_NEAR(double(Conversion().Angles.Position.Gravity), 9.83218636854687, 1e-12);
    EXPECT_TRUE(Conversion().Angles.Position.On);

    Core().CurrentLogger.Model = TesselTiltNr;
    // No timer is armed for this call, so for the tilt recorder the routine has to return false
    // without waiting on a modal dialog.
    EXPECT_FALSE(ExecutePosForm());
}

TEST_F(ReconversionForms, OorFormStaysOpenWhileAMinimumIsNotBelowItsMaximum)
{
    bool stayedOpen = false;
    EXPECT_TRUE(Run<TDefTOORForm>(ExecuteDefTOORForm, [&](TDefTOORForm &form) {
        EXPECT_EQ(form.windowTitle(), "Set Out Of Range (OOR) Parameters");
        EXPECT_EQ(form.Temperature.UvMin->value(), -5);
        EXPECT_FALSE(form.Pressure.DvMin->isVisibleTo(&form));
        // An equal minimum and maximum are refused just like a minimum above the maximum.
        form.Temperature.DvMin->setValue(3500);
        form.Temperature.DvMax->setValue(3500);
        Press(form, QDialogButtonBox::Ok);
        stayedOpen = form.isVisible();
        // The refusal resets the minimum to 0, which is what then stores as the user DV lower
        // limit.
        EXPECT_EQ(form.Temperature.DvMin->value(), 0);
        // The form stayed open, so Run presses OK again and this time it is taken.
        form.Temperature.UvMax->setValue(60);
    }));
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, "Max values must be bigger then Min values\rMin value was changed");
    EXPECT_EQ(Conversion().OutOfRange.TemperatureDV.Lower[UserDvLimitSet], 0);
    EXPECT_EQ(Conversion().OutOfRange.TemperatureUV.High, 60);
}

TEST_F(ReconversionForms, OorDefaultThenCancelChangesNothing)
{
    const TUvLimits before = Conversion().OutOfRange.TemperatureUV;
    EXPECT_FALSE(Run<TDefTOORForm>(
        ExecuteDefTDOORForm,
        [](TDefTOORForm &form) {
            // Default loads -3 and 900, Previous brings back the -5 shown before, and Cancel
            // discards the second Default.
            form.DefaultButton->click();
            EXPECT_EQ(form.Temperature.UvMin->value(), -3);
            EXPECT_EQ(form.Pressure.UvMax->value(), 900);
            form.PreviousButton->click();
            EXPECT_EQ(form.Temperature.UvMin->value(), -5);
            form.DefaultButton->click();
            Press(form, QDialogButtonBox::Cancel);
        },
        false));
    EXPECT_EQ(Conversion().OutOfRange.TemperatureUV.Low, before.Low);
}

TEST_F(ReconversionForms, OorFormsOfTheOtherFamiliesStoreTheirPanels)
{
    Core().CurrentLogger.Model = TesselCTDNr;
    // The same TDefTOORForm serves the CTD, three-axis and two-axis entry routines, and each shows
    // its own panels.
    EXPECT_TRUE(Run<TDefTOORForm>(ExecuteDefCTDOORForm, [](TDefTOORForm &form) {
        EXPECT_TRUE(form.Conductivity.DvMin->isVisibleTo(&form));
        form.Salinity.UvMax->setValue(44);
    }));
    EXPECT_EQ(Conversion().OutOfRange.SalinityUV.High, 44);

    Core().CurrentLogger.Model = Vostrel3DNr;
    EXPECT_TRUE(Run<TDefTOORForm>(ExecuteDef3DOORForm, [](TDefTOORForm &form) {
        EXPECT_TRUE(form.Angles[2].UvMax->isVisibleTo(&form));
        form.Angles[2].UvMax->setValue(170);
    }));
    EXPECT_EQ(Conversion().OutOfRange.AngleUV[2].High, 170);

    Core().CurrentLogger.Model = TesselCompassNr;
    // For the compass the first axis has no UV minimum and the third has no DV minimum; Default
    // stores 1000 as the first axis's user DV lower limit.
    EXPECT_TRUE(Run<TDefTOORForm>(ExecuteDef2DOORForm, [](TDefTOORForm &form) {
        EXPECT_EQ(form.windowTitle(), "Compass OOR´s");
        EXPECT_EQ(form.Angles[0].Caption->text(), "Compass-X");
        EXPECT_FALSE(form.Angles[0].UvMin->isVisibleTo(&form));
        EXPECT_FALSE(form.Angles[2].DvMin->isVisibleTo(&form));
        form.DefaultButton->click();
    }));
    EXPECT_EQ(Conversion().OutOfRange.AngleDV[0].Lower[UserDvLimitSet], 1000);
}

TEST_F(ReconversionForms, CorrectionDialogStoresBothMethods)
{
    Conversion().OutOfRange.UvCorrectionMethod = 1;
    // The UV method seeded as 1 is shown and kept, while only the DV method is changed to 2.
    EXPECT_TRUE(Run<TDEfOorCorrForm>(ExecuteDEfOorCorrForm, [](TDEfOorCorrForm &form) {
        EXPECT_EQ(form.windowTitle(), "OOR Correction");
        EXPECT_EQ(form.UvCorrection->ItemIndex(), 1);
        form.DvCorrection->SetItemIndex(2);
    }));
    EXPECT_EQ(Conversion().OutOfRange.DvCorrectionMethod, 2);
    EXPECT_EQ(Conversion().OutOfRange.UvCorrectionMethod, 1);
}

} // namespace
} // namespace pelagon
