/*
 * Builds the base measurement-sequence dialog over a TNmsBaseForm. It has start-time and mode
 * boxes, an empty content_ layout for controls added by derived dialogs, Template, Default and
 * Previous buttons, a save-as-template check box, and OK and Cancel. Each button handler copies
 * controls into the form (Read), calls the form's handler, and copies back (Write). ReadExtra and
 * WriteExtra let added controls join that cycle. The constructor does not call Write, so the
 * controls show the form's values only after a Write.
 */
#include "sequences/widgets/nms_base_dialog.h"

#include "sequences/dialogs/nms_base_form.h"
#include "sequences/widgets/date_time_config_frame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pelagon {

TNmsBaseDialog::TNmsBaseDialog(QWidget *parent, TNmsBaseForm &form) : QDialog(parent), form_(form)
{
    setWindowTitle(QStringLiteral("NmsBaseForm"));
    auto *layout = new QVBoxLayout(this);

    auto *startBox = new QGroupBox(QStringLiteral("Set start time "), this);
    startBox->setObjectName(QStringLiteral("StartTimeBox"));
    auto *startLayout = new QVBoxLayout(startBox);
    StartTimeConfigFrame = new TDateTimeConfigFrame(startBox);
    startLayout->addWidget(StartTimeConfigFrame);
    layout->addWidget(startBox);

    ModeBox = new QGroupBox(QStringLiteral("Set Mode"), this);
    ModeBox->setObjectName(QStringLiteral("ModeBox"));
    auto *modeLayout = new QHBoxLayout(ModeBox);
    SingleMode = new QRadioButton(QStringLiteral("Single mode"), ModeBox);
    MultiMode = new QRadioButton(QStringLiteral("Multi mode"), ModeBox);
    modeLayout->addWidget(SingleMode);
    modeLayout->addWidget(MultiMode);
    layout->addWidget(ModeBox);

    // Sits between the mode box and the button rows, so controls added to content_ appear in that
    // position.
    content_ = new QVBoxLayout;
    layout->addLayout(content_);

    auto *sourceRow = new QHBoxLayout;
    TemplateBtn = new QPushButton(QStringLiteral("Use Template"), this);
    TemplateBtn->setObjectName(QStringLiteral("TemplateBtn"));
    DefaultBtn = new QPushButton(form_.DefaultCaption, this);
    DefaultBtn->setObjectName(QStringLiteral("DefaultBtn"));
    PreviousBtn = new QPushButton(QStringLiteral("Previous"), this);
    PreviousBtn->setObjectName(QStringLiteral("PreviousBtn"));
    for (QPushButton *button : {TemplateBtn, DefaultBtn, PreviousBtn}) {
        // Without auto-default, a focused source button does not take Enter, which stays with
        // Cancel.
        button->setAutoDefault(false);
        sourceRow->addWidget(button);
    }
    layout->addLayout(sourceRow);

    SaveAsTemplateChk = new QCheckBox(QStringLiteral("Save this NMS definition as a Template (file) "), this);
    SaveAsTemplateChk->setObjectName(QStringLiteral("SaveAsTemplateChk"));
    layout->addWidget(SaveAsTemplateChk);

    auto *okRow = new QHBoxLayout;
    okRow->addStretch();
    OKBtn2 = new QPushButton(QStringLiteral("OK"), this);
    OKBtn2->setObjectName(QStringLiteral("OKBtn2"));
    OKBtn2->setAutoDefault(false);
    CancelBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn2->setObjectName(QStringLiteral("CancelBtn2"));
    // Cancel is the default button: Enter leaves the sequence unchanged.
    CancelBtn2->setDefault(true);
    okRow->addWidget(OKBtn2);
    okRow->addWidget(CancelBtn2);
    layout->addLayout(okRow);

    // Write runs even when OKBtnClick rejects, so corrections made by the form are shown before
    // the dialog stays open.
    connect(OKBtn2, &QPushButton::clicked, this, [this] {
        Read();
        const bool accepted = form_.OKBtnClick();
        Write();
        if (accepted)
            accept();
    });
    connect(CancelBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Read comes first, so fields the handler does not overwrite keep the user's entries; the same
    // applies to Default.
    connect(PreviousBtn, &QPushButton::clicked, this, [this] {
        Read();
        form_.PreviousBtnClick();
        Write();
    });
    connect(DefaultBtn, &QPushButton::clicked, this, [this] {
        Read();
        form_.DefaultBtnClick();
        Write();
    });
    connect(TemplateBtn, &QPushButton::clicked, this, [this] {
        Read();
        if (form_.TemplateBtnClick())
            Write();
    });
}

void TNmsBaseDialog::Read()
{
    form_.FrameStart = StartTimeConfigFrame->GetDateTime();
    // Any state with Multi unchecked, including neither radio checked, is stored as 0.
    form_.ModeIndex = MultiMode->isChecked() ? 1 : 0;
    form_.SaveAsTemplate = SaveAsTemplateChk->isChecked();
    // ReadExtra and WriteExtra are optional; empty ones are skipped.
    if (ReadExtra)
        ReadExtra();
}

void TNmsBaseDialog::Write()
{
    StartTimeConfigFrame->SetDateTime(form_.FrameStart);
    (form_.ModeIndex == 1 ? MultiMode : SingleMode)->setChecked(true);
    SaveAsTemplateChk->setChecked(form_.SaveAsTemplate);
    // A handler may change DefaultCaption, so the button text is refreshed on every Write.
    DefaultBtn->setText(form_.DefaultCaption);
    if (WriteExtra)
        WriteExtra();
}

} // namespace pelagon
