#pragma once

#include <QDialog>

#include <functional>

class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace pelagon {

class TDateTimeConfigFrame;
class TNmsBaseForm;

// The Qt form every single-interval sequence dialog shares: the start, the
// mode, the template, default and previous buttons, the save-as-template box
// and OK/Cancel, over a TNmsBaseForm state. A dialog puts its own controls in
// Content() and keeps them in step through the two hooks, which the buttons
// call around each state change.
class TNmsBaseDialog : public QDialog {
public:
    TNmsBaseDialog(QWidget *parent, TNmsBaseForm &form);

    QBoxLayout *Content() const { return content_; }
    // Controls into the state, and back.
    std::function<void()> ReadExtra;
    std::function<void()> WriteExtra;

    void Read();
    void Write();

    TDateTimeConfigFrame *StartTimeConfigFrame = nullptr;
    QGroupBox *ModeBox = nullptr;
    QRadioButton *SingleMode = nullptr;
    QRadioButton *MultiMode = nullptr;
    QPushButton *TemplateBtn = nullptr;
    QPushButton *DefaultBtn = nullptr;
    QPushButton *PreviousBtn = nullptr;
    QCheckBox *SaveAsTemplateChk = nullptr;
    QPushButton *OKBtn2 = nullptr;
    QPushButton *CancelBtn2 = nullptr;

private:
    TNmsBaseForm &form_;
    QBoxLayout *content_ = nullptr;
};

} // namespace pelagon
