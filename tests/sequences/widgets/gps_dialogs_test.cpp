// "Set Primary GPS Receive Code Formats" driven through its widgets
// offscreen: the radio choices show the values given and give back the ones
// chosen.
#include "sequences/widgets/gps_dialogs.h"

#include "core/test_application.h"
#include "sequences/dialogs/gps_forms.h"
#include "sequences/dialogs/nms_framework.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QRadioButton>
#include <QTimer>

#include <functional>

namespace pelagon {
namespace {

// Acts on the receive-format dialog once it is the modal window, then
// presses OK.
void AnswerReceiveFormat(std::function<void(QDialog &)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->windowTitle() != QStringLiteral("Set Primary GPS Receive Code Formats")) {
            ADD_FAILURE() << "the receive-format dialog did not open";
            if (dialog)
                dialog->reject();
            return;
        }
        act(*dialog);
        dialog->accept();
    });
}

// The checked item of the group with the title, or "" for none.
QString CheckedIn(QDialog &dialog, const QString &title)
{
    for (auto *box : dialog.findChildren<QGroupBox *>())
        if (box->title() == title) {
            for (auto *button : box->findChildren<QRadioButton *>())
                if (button->isChecked())
                    return button->text();
            return {};
        }
    ADD_FAILURE() << "no group " << title.toStdString();
    return {};
}

void ClickIn(QDialog &dialog, const QString &title, const QString &item)
{
    for (auto *box : dialog.findChildren<QGroupBox *>())
        if (box->title() == title)
            for (auto *button : box->findChildren<QRadioButton *>())
                if (button->text() == item) {
                    button->click();
                    return;
                }
    ADD_FAILURE() << "no item " << item.toStdString() << " in " << title.toStdString();
}

TEST(GpsReceiveFormatDialog, ShowsAndReturnsTheRadioChoices)
{
    test::ScopedWidgetApplication app;
    InstallGpsDialogs(nullptr);
    struct Case {
        TGpsPositionEdit given;
        const char *latitude;
        const char *longitude;
        const char *format;
        // Clicked before OK; empty: nothing.
        const char *clickFormat;
        TGpsPositionEdit read;
    };
    const Case cases[] = {
        {{1, 0, 60, 20, 0}, "N", "W", "Global", "", {1, 0, 60, 20, 0}},
        {{0, 1, 12, 150, 3}, "S", "E", "Fixed ID code", "FPS-1", {0, 1, 12, 150, 1}},
        // Values outside the items check none and read as the first item.
        {{5, -1, 0, 0, 9}, "", "", "", "", {0, 0, 0, 0, 0}},
        {{5, -1, 0, 0, 9}, "", "", "", "FPS-2", {0, 0, 0, 0, 2}},
    };
    for (const Case &c : cases) {
        TGpsPositionEdit values = c.given;
        QString latitude, longitude, format;
        AnswerReceiveFormat([&](QDialog &dialog) {
            latitude = CheckedIn(dialog, QStringLiteral("Latitude"));
            longitude = CheckedIn(dialog, QStringLiteral("Longitude"));
            format = CheckedIn(dialog, QStringLiteral("Receive Code Format"));
            if (*c.clickFormat)
                ClickIn(dialog, QStringLiteral("Receive Code Format"), QString::fromLatin1(c.clickFormat));
        });
        ASSERT_TRUE(GpsReceiveFormatView()(values));
        EXPECT_EQ(latitude, QString::fromLatin1(c.latitude));
        EXPECT_EQ(longitude, QString::fromLatin1(c.longitude));
        EXPECT_EQ(format, QString::fromLatin1(c.format));
        EXPECT_EQ(values.NS, c.read.NS);
        EXPECT_EQ(values.EW, c.read.EW);
        EXPECT_EQ(values.BK, c.read.BK);
        EXPECT_EQ(values.LK, c.read.LK);
        EXPECT_EQ(values.Tmode, c.read.Tmode);
    }
    // Other cases of the suite find no GPS views installed.
    SetNmsDialogRunner(TNmsFormClass::DefGPS, {});
    SetNmsDialogRunner(TNmsFormClass::DefMGPS, {});
    SetGpsReceiveFormatView({});
}

} // namespace
} // namespace pelagon
