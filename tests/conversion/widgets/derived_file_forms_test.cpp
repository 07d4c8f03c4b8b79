/*
 * Tests the settings dialogs for the TSD and ROC files made during DAD to DAT conversion. Each
 * dialog is run through its Execute routine and edited from a timer while its modal loop runs.
 * Each test checks the texts and the starting values taken from Core(), changes controls, presses
 * OK or Cancel, and then checks what was stored.
 */
#include "conversion/widgets/derived_file_forms.h"
#include "core/widgets/radio_group.h"
#include "conversion_fixture.h"
#include "core/test_application.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>

namespace pelagon {
namespace {

// Opens a dialog through its entry routine and works it from a timer inside
// the modal loop; button is pressed when edit is done.
class DerivedFileForms : public ConversionTest {
protected:
    // A widget application must exist before any form is built, and it lives as long as each test.
    test::ScopedWidgetApplication application;

    template <class Form>
    bool Run(bool (*execute)(), const std::function<void(Form &)> &edit,
             QDialogButtonBox::StandardButton button = QDialogButtonBox::Ok)
    {
        bool seen = false;
        // The zero timer fires once execute's modal loop is running, so the active modal widget is
        // the dialog that was just opened.
        QTimer::singleShot(0, [&] {
            auto *form = dynamic_cast<Form *>(QApplication::activeModalWidget());
            // Any other modal widget is closed so its loop ends; seen stays false and the test
            // fails instead of hanging.
            if (!form) {
                if (QWidget *other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            seen = true;
            edit(*form);
            form->template findChild<QDialogButtonBox *>()->button(button)->click();
        });
        // execute blocks until the dialog closes, which keeps the references captured by the timer
        // valid.
        const bool result = execute();
        EXPECT_TRUE(seen) << "the form was not shown";
        return result;
    }
};

// Collects the group's button texts in button-group order, leading spaces included, so the padding
// of the labels is checked too.
QStringList Items(const TRadioGroup &group)
{
    QStringList items;
    for (QAbstractButton *button : group.Buttons()->buttons())
        items << button->text();
    return items;
}

TEST_F(DerivedFileForms, TsdDialogShowsAndStoresItsSettings)
{
    Core().TsdSampleInterval = 1;
    EXPECT_TRUE(Run<TTSDForm>(ExecuteTSDForm, [](TTSDForm &form) {
        EXPECT_EQ(form.windowTitle(), "Time Synchronous Data Settings");
        EXPECT_EQ(form.SampleInterval->title(), "Sample Interval");
        EXPECT_EQ(Items(*form.SampleInterval),
                  (QStringList{"   1 Hour", "10 Minutes", "  5 Minutes", "  1 Minute"}));
        // The preset interval 1 shows as the second item, "10 Minutes".
        EXPECT_EQ(form.SampleInterval->ItemIndex(), 1);
        EXPECT_EQ(form.IncludeEmptyCells->text(), "Include empty cells");
        EXPECT_EQ(form.Make->text(), "Make TSD file when converting DAD -> DAT");
        form.SampleInterval->SetItemIndex(3);
        form.IncludeEmptyCells->setChecked(true);
        form.Make->setChecked(true);
    }));
    // The chosen index is stored as it is: 3 for "  1 Minute".
    EXPECT_EQ(Core().TsdSampleInterval, 3);
    EXPECT_TRUE(Core().TsdIncludeEmptyCells);
    EXPECT_TRUE(Core().MakeTsdFile);

    // Cancel makes the routine return false and leaves MakeTsdFile as the first run stored it.
    EXPECT_FALSE(Run<TTSDForm>(
        ExecuteTSDForm, [](TTSDForm &form) { form.Make->setChecked(false); }, QDialogButtonBox::Cancel));
    EXPECT_TRUE(Core().MakeTsdFile);
}

TEST_F(DerivedFileForms, RocDialogFreesTheDecimalsOnlyWithoutMilliUnits)
{
    EXPECT_TRUE(Run<TROCForm>(ExecuteROCForm, [](TROCForm &form) {
        EXPECT_EQ(form.windowTitle(), "Rate Of Change Data Settings");
        EXPECT_EQ(form.Make->text(), "Make ROC file when converting DAD->DAT");
        EXPECT_EQ(form.TimeUnit->title(), "Time Unit Selection");
        EXPECT_EQ(Items(*form.TimeUnit), (QStringList{"hour", "minute", "sec", "no unit (constant = 1)"}));
        EXPECT_EQ(form.TimeUnit->ItemIndex(), 1);
        EXPECT_EQ(form.Milli->text(), "Units are expressed with a prefix milli (E-3) ");
        EXPECT_TRUE(form.Milli->isChecked());
        EXPECT_EQ(form.Decimals->value(), 0);
        EXPECT_FALSE(form.Decimals->isEnabled());
        // Clearing the milli prefix enables the decimals, which stay at 0 and disabled while the
        // prefix is on.
        form.Milli->click();
        EXPECT_TRUE(form.Decimals->isEnabled());
        form.Decimals->setValue(2);
        form.TimeUnit->SetItemIndex(0);
        form.Make->setChecked(true);
    }));
    EXPECT_FALSE(Core().RocMilliPrefix);
    EXPECT_EQ(Core().RocDecimals, 2);
    // Without the prefix the scale factor is 1; the second run shows it becomes 1000 with the
    // prefix.
    EXPECT_EQ(Core().RocScaleFactor, 1);
    EXPECT_EQ(Core().RocTimeUnit, 0);
    EXPECT_TRUE(Core().MakeRocFile);

    EXPECT_TRUE(Run<TROCForm>(ExecuteROCForm, [](TROCForm &form) {
        // The dialog reopens with the decimals stored before, and turning milli back on forces
        // them to 0.
        EXPECT_EQ(form.Decimals->value(), 2);
        form.Milli->click();
        EXPECT_EQ(form.Decimals->value(), 0);
        EXPECT_FALSE(form.Decimals->isEnabled());
    }));
    EXPECT_TRUE(Core().RocMilliPrefix);
    EXPECT_EQ(Core().RocDecimals, 0);
    EXPECT_EQ(Core().RocScaleFactor, 1000);
}

} // namespace
} // namespace pelagon
