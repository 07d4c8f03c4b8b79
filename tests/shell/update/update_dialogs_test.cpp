#include "shell/update/update_dialogs.h"

#include "core/test_application.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace pelagon {
namespace {

TEST(TUpdateGUI, LabelsFollowTheTicksAndOkNeedsOne)
{
    test::ScopedWidgetApplication app;
    TUpdateCheckTree tree;
    tree.AddGroup(QStringLiteral("Application - Recommended update"));
    tree.AddFile(QStringLiteral("Pelagon.4.1.zip"), 0, {}, 3000);
    tree.AddGroup(QStringLiteral("Help - Optional updates"));
    tree.AddFile(QStringLiteral("M.pdf"), 45000, {}, 500);
    TUpdateGUI dialog;
    QString files;
    QString size;
    bool okAtFirst = true;
    bool okAfter = false;
    int width = 0;
    QTimer::singleShot(0, &dialog, [&] {
        okAtFirst = dialog.OkBtn->isEnabled();
        const QList<QCheckBox *> boxes = dialog.findChildren<QCheckBox *>();
        for (QCheckBox *box : boxes) {
            if (box->text().contains(QStringLiteral("B)")))
                box->click();
        }
        files = dialog.FilesLbl->text();
        size = dialog.SizeLbl->text();
        okAfter = dialog.OkBtn->isEnabled();
        width = dialog.width();
        dialog.OkBtn->click();
    });
    EXPECT_TRUE(dialog.Execute(tree, {QStringLiteral("3500"), QStringLiteral("4.1")}));
    EXPECT_FALSE(okAtFirst);
    EXPECT_EQ(files, QStringLiteral("Files Selected: 2"));
    EXPECT_EQ(size, QStringLiteral("Total Size: 3.42 KiB"));
    EXPECT_TRUE(okAfter);
    EXPECT_EQ(width, 561); // a log of only the version line still shows
    EXPECT_EQ(tree.CheckedCount(), 2);
}

} // namespace
} // namespace pelagon
