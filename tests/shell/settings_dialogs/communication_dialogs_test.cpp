/*
 * Tests the communication settings. It covers TComState's port list, the two-way mapping of
 * retrieve radio items, and the TComForm, TCPForm (plain and cable), and TConDefForm dialogs. Each
 * form is answered through AnswerNextDialog and its effect is checked in Link() and Core(). The
 * fixture's TearDown empties the port source and the power-cycle wait hook, so later tests do not
 * reuse a test's lambdas.
 */
#include "shell/settings_dialogs/communication_dialogs.h"
#include "shell/settings_dialogs/communication_forms.h"
#include "core/widgets/radio_group.h"

#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "dialog_answer.h"
#include "support/logger_type_number.h"

#include <QCheckBox>
#include <QSlider>
#include <QSpinBox>

using namespace pelagon;
using namespace pelagon::test;

namespace {

using test::Type;

TEST(TComState, ListsThePortsThatOpenAndTheCurrentOneAlways)
{
    const QStringList system{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"};
    const auto opens = [](const QString &port) { return port == QStringLiteral("/dev/ttyUSB0"); };
    TComState state;
    // Only ports the probe opens are listed, but the current port is always kept. Here /dev/ttyS1
    // does not open yet still comes first and is selected.
    state.Load(true, "/dev/ttyS1", system, opens);
    EXPECT_EQ(state.Ports, (QStringList{"/dev/ttyS1", "/dev/ttyUSB0"}));
    EXPECT_EQ(state.Selected, 0);

    // A current port missing from the system list is appended, so it sits at index 1.
    state.Load(false, "/dev/ttyACM3", system, opens);
    EXPECT_EQ(state.Ports, (QStringList{"/dev/ttyUSB0", "/dev/ttyACM3"}));
    EXPECT_EQ(state.Selected, 1);

    // "0" is never listed, so nothing is selected. Store then leaves the port as "0" and writes
    // back the false flag given to Load.
    state.Load(false, "0", system, opens);
    EXPECT_EQ(state.Ports, QStringList{"/dev/ttyUSB0"});
    EXPECT_EQ(state.Selected, -1);
    bool powered = true;
    QString port = "0";
    state.Store(powered, port);
    EXPECT_EQ(port, "0");
    EXPECT_FALSE(powered);
}

TEST(RetrieveItems, MapToTheSettingBothWays)
{
    // Items 0 and 1 swap their settings and 2 maps to itself; the loop checks the round trip for
    // every setting.
    EXPECT_EQ(RetrieveSettingFromItem(0), 1);
    EXPECT_EQ(RetrieveSettingFromItem(1), 0);
    EXPECT_EQ(RetrieveSettingFromItem(2), 2);
    for (int setting : {0, 1, 2})
        EXPECT_EQ(RetrieveSettingFromItem(RetrieveItemFromSetting(setting)), setting);
}

class CommunicationDialogTest : public DialogTest {
protected:
    void TearDown() override
    {
        SetComPortSource({}, {});
        SetPowerCycleWait({});
        DialogTest::TearDown();
    }
};

TEST_F(CommunicationDialogTest, ComFormOpensWithThePortAndOkStoresTheChoice)
{
    SetComPortSource([] { return QStringList{"/dev/ttyS0", "/dev/ttyS1"}; }, [](const QString &) { return true; });
    bool powered = false;
    QString port = "/dev/ttyS0";
    AnswerNextDialog<TComForm>([](TComForm &form) {
        EXPECT_EQ(form.windowTitle(), "Communication Definition");
        // The form opens on the current port. PowerGrp index 1 corresponds to powered being false,
        // and index 0 stores true.
        EXPECT_EQ(form.PortGrp->ItemIndex(), 0);
        EXPECT_EQ(form.PowerGrp->ItemIndex(), 1);
        form.PortGrp->SetItemIndex(1);
        form.PowerGrp->SetItemIndex(0);
    });
    ASSERT_TRUE(ExecuteComForm(powered, port));
    EXPECT_EQ(port, "/dev/ttyS1");
    EXPECT_TRUE(powered);

    // Cancelling after a change leaves both the port and the power flag as they were.
    AnswerNextDialog<TComForm>([](TComForm &form) { form.PortGrp->SetItemIndex(0); }, false);
    EXPECT_FALSE(ExecuteComForm(powered, port));
    EXPECT_EQ(port, "/dev/ttyS1");
    EXPECT_TRUE(powered);
}

TEST_F(CommunicationDialogTest, ParametersAreClampedAndStoredInMilliseconds)
{
    // 2050 ms is shown as 20, in whole tenths of a second, and stored back as 2000. The 9 retries
    // are clamped to 5, and the delay of 40 is raised to 100.
    Link().CommandTout = 2050;
    Link().Retrys = 9;
    Link().DelBRetrys = 40;
    AnswerNextDialog<TCPForm>([](TCPForm &form) {
        EXPECT_EQ(form.CPTout->value(), 20);
        EXPECT_EQ(form.NCP->value(), 5);
        EXPECT_EQ(form.CPD->value(), 100);
        // The plain form has no IPL spin box; only the cable variant creates it.
        EXPECT_EQ(form.IPL, nullptr);
    });
    EXPECT_EQ(ExecuteCPForm(), 1);
    EXPECT_EQ(Link().CommandTout, 2000);
    EXPECT_EQ(Link().Retrys, 5);
    EXPECT_EQ(Link().DelBRetrys, 100);
}

TEST_F(CommunicationDialogTest, CableParametersStoreAZeroDelayAs50)
{
    // Mclr of 5000 is shown clamped to 2000 and stored as 2000. A zero delay is stored as 50, and
    // IWT is stored into AMclr.
    Link().Mclr = 5000;
    AnswerNextDialog<TCPForm>([](TCPForm &form) {
        EXPECT_EQ(form.IPL->value(), 2000);
        form.CPD->setValue(0);
        form.IWT->setValue(300);
    });
    EXPECT_EQ(ExecuteVSTCPForm(), 1);
    EXPECT_EQ(Link().DelBRetrys, 50);
    EXPECT_EQ(Link().Mclr, 2000);
    EXPECT_EQ(Link().AMclr, 300);
}

TEST_F(CommunicationDialogTest, ParametersCancelChangesNothing)
{
    Link().AF0D = 300;
    AnswerNextDialog<TCPForm>([](TCPForm &form) { form.F0D->setValue(0); }, false);
    // Cancel returns 0 and keeps AF0D at 300.
    EXPECT_EQ(ExecuteCPForm(), 0);
    EXPECT_EQ(Link().AF0D, 300);
}

TEST_F(CommunicationDialogTest, DefaultButtonKeepsThePowerOnDelayOfTheBoxTypes)
{
    TCPState state;
    state.Load(false);
    state.POD = 900;
    state.NCP = 1;
    // Without the cable, Defaults resets NCP to 3 but keeps the power-on delay of 900. With the
    // cable it sets POD to 500 and IWT to 50.
    state.Defaults();
    EXPECT_EQ(state.POD, 900);
    EXPECT_EQ(state.NCP, 3);
    state.Cable = true;
    state.Defaults();
    EXPECT_EQ(state.POD, 500);
    EXPECT_EQ(state.IWT, 50);
}

TEST_F(CommunicationDialogTest, Type2OutsideProductionHidesTheCableBoxAndStoresNoCable)
{
    UseType(Type(2));
    Link().UsingKelvaraComCable = true;
    Core().AutoDataRetrieve = 0;
    AnswerNextDialog<TConDefForm>([](TConDefForm &form) {
        EXPECT_FALSE(form.CableChk->isVisibleTo(&form));
        EXPECT_TRUE(form.EchoChk->isVisibleTo(&form));
        // AutoDataRetrieve 0 shows as item 1 through the swapped mapping. Picking item 0 stores 1,
        // and the hidden cable box stores false.
        EXPECT_EQ(form.RetrieveGrp->ItemIndex(), 1);
        form.RetrieveGrp->SetItemIndex(0);
    });
    EXPECT_TRUE(ExecuteConDefForm());
    EXPECT_FALSE(Link().UsingKelvaraComCable);
    EXPECT_EQ(Core().AutoDataRetrieve, 1);
}

TEST_F(CommunicationDialogTest, OutsideTheTesselLineTheEchoFlagsStay)
{
    // With this type the echo box is hidden and the echo and confirm flags keep their prior
    // values, while the CRC and comparison boxes are still stored.
    UseType(Type(0));
    Link().DataEchoCheck = false;
    Link().ConfirmCheck = true;
    AnswerNextDialog<TConDefForm>([](TConDefForm &form) {
        EXPECT_FALSE(form.EchoChk->isVisibleTo(&form));
        form.CrcChk->setChecked(false);
        form.CompareChk->setChecked(false);
    });
    EXPECT_TRUE(ExecuteConDefForm());
    EXPECT_FALSE(Link().DataEchoCheck);
    EXPECT_TRUE(Link().ConfirmCheck);
    EXPECT_FALSE(Link().RidCrcTest);
    EXPECT_FALSE(Link().RidComparisonTest);
}

TEST_F(CommunicationDialogTest, CablePowerCycleOnlyWhenTheOptionChanged)
{
    UseType(Type(5));
    std::vector<int> waits;
    SetPowerCycleWait([&waits](int ms) { waits.push_back(ms); });
    Link().PortPowered = true;

    // OK without touching the cable box causes no wait. Turning the cable on causes exactly one
    // 1000 ms wait.
    AnswerNextDialog<TConDefForm>([](TConDefForm &form) { EXPECT_TRUE(form.CableChk->isVisibleTo(&form)); });
    EXPECT_TRUE(ExecuteConDefForm());
    EXPECT_TRUE(waits.empty());

    AnswerNextDialog<TConDefForm>([](TConDefForm &form) { form.CableChk->setChecked(true); });
    EXPECT_TRUE(ExecuteConDefForm());
    EXPECT_TRUE(Link().UsingKelvaraComCable);
    EXPECT_EQ(waits, std::vector<int>{1000});
}

} // namespace
