#pragma once

#include "core/test_application.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace pelagon::test {

// Answers the next modal dialog, which must be a Dialog: act on its controls,
// then OK or Cancel. A dialog of another kind is cancelled and fails the test.
template <class Dialog>
void AnswerNextDialog(std::function<void(Dialog &)> act, bool ok = true)
{
    QTimer::singleShot(0, [act = std::move(act), ok] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = dynamic_cast<Dialog *>(modal);
        if (!dialog) {
            ADD_FAILURE() << "the dialog expected did not open";
            if (auto *other = dynamic_cast<QDialog *>(modal))
                other->reject();
            return;
        }
        if (act)
            act(*dialog);
        if (ok)
            dialog->accept();
        else
            dialog->reject();
    });
}

// The shell fixture with an application object for the dialogs.
class DialogTest : public ShellTest {
protected:
    ScopedApplication<QApplication> application_;
};

} // namespace pelagon::test
