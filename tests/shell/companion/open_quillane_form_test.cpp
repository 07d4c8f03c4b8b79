/*
 * Shows the form with no parent under a widget application and runs pending events so that layout
 * takes place. It then checks that the form is at least its minimum size hint, and that each
 * visible child's rectangle, mapped into the form's coordinates, lies inside the form. A child
 * that fails is reported by its class name.
 */
#include "shell/companion/open_quillane_form.h"

#include "core/test_application.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

// The product panel and the Browse button below it both show whole.
TEST(OpenQuillaneForm, ShowsThePanelAndTheBrowseButtonWhole)
{
    test::ScopedWidgetApplication application;
    TOpenQuillaneForm form(nullptr);
    form.show();
    QApplication::processEvents();
    EXPECT_GE(form.width(), form.minimumSizeHint().width());
    EXPECT_GE(form.height(), form.minimumSizeHint().height());
    for (const QWidget *child : form.findChildren<QWidget *>()) {
        if (child->isVisible()) {
            EXPECT_TRUE(form.rect().contains(QRect(child->mapTo(&form, QPoint(0, 0)), child->size())))
                << child->metaObject()->className();
        }
    }
    ASSERT_NE(form.Browse, nullptr);
}

} // namespace
} // namespace pelagon
