#pragma once

#include "shell/groups/new_group_input.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pelagon {

// The name dialog: a thin view over TNewGroupInputState.
class TNewGroupInputForm : public QDialog {
public:
    explicit TNewGroupInputForm(QWidget *parent = nullptr);

    void Load(const TNewGroupInputState &state);
    void StoreInto(TNewGroupInputState &state) const;

    QLabel *NameLbl = nullptr;
    QLineEdit *GroupNameTxt = nullptr;
    QPlainTextEdit *GroupDescriptionTxt = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void GroupNameTxtChange();
    void OkBtnClick();

    TNewGroupInputState state_;
};

// Shows the dialog modally over the active window; true on OK, state then
// holding the answers.
bool ExecuteNewGroupInputForm(TNewGroupInputState &state);

} // namespace pelagon
