#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;

namespace pelagon {

// A yes/no question with a "remember" check box.
class TAskUserRememberSetting : public QDialog {
    Q_OBJECT

public:
    explicit TAskUserRememberSetting(QWidget *parent = nullptr);

    // True exactly when closed with "Yes". remember is the check box, but only
    // when the dialog was closed with "Yes" or "No" (not with the window's
    // close button).
    bool Execute(const QString &text, bool &remember);

    QLabel *TextLbl = nullptr;
    QCheckBox *RememberChk = nullptr;
};

// Where the question goes instead of the screen (tests); it answers Yes with
// true and sets remember. An empty one restores the dialog; the previous one
// comes back.
using TAskRememberSink = std::function<bool(const QString &text, bool &remember)>;
TAskRememberSink SetAskRememberSink(TAskRememberSink sink);

// Asks the question with the dialog (centred on parent), or the sink when one
// is installed.
bool AskUserRemember(const QString &text, bool &remember, QWidget *parent = nullptr);

} // namespace pelagon
