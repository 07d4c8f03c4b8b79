/*
 * Lets the user pick one file matching a mask in a folder, either through a modal combo-box dialog
 * or through a replaceable sink that gets the same loaded state. TSelectPreviousDatState holds the
 * file list and the selected index. The form fills its combo box from that state and keeps
 * Selected and the OK button in step as the index changes. SelectPreviousFile uses the sink
 * whenever one is set, so no dialog appears then.
 */
#include "shell/reconversion/select_previous_dat.h"

#include "core/util/kelvara_utils.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace pelagon {

namespace {

TSelectPreviousSink &Sink()
{
    // A function-local static, created on first use and shared by every caller.
    static TSelectPreviousSink sink;
    return sink;
}

} // namespace

void TSelectPreviousDatState::Load(const QString &folder, const QString &mask)
{
    Files = ListFiles(folder, mask, true);
    // -1 means no selection, which leaves the combo box of an empty list without a current item.
    Selected = Files.isEmpty() ? -1 : 0;
}

TSelectPreviousDatForm::TSelectPreviousDatForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select previous conversion"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    DatFiles = new QComboBox(this);
    DatFiles->setEditable(false);
    DatFiles->setMinimumWidth(300);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(DatFiles, &QComboBox::currentIndexChanged, this, [this](int index) {
        state_.Selected = index;
        OkBtn->setEnabled(state_.OkEnabled());
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DatFiles);
    layout->addLayout(buttons);
}

int TSelectPreviousDatForm::Execute(const QString &folder, const QString &mask)
{
    state_.Load(folder, mask);
    DatFiles->clear();
    DatFiles->addItems(state_.Files);
    DatFiles->setCurrentIndex(state_.Selected);
    OkBtn->setEnabled(state_.OkEnabled());
    const int result = exec();
    // Any result other than 1, such as closing the window, maps to 2 (Cancel).
    return result == 1 ? 1 : 2;
}

TSelectPreviousSink SetSelectPreviousSink(TSelectPreviousSink sink)
{
    // Returns the sink it replaces so that a caller can restore it; an empty sink brings the
    // dialog back.
    TSelectPreviousSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

bool SelectPreviousFile(const QString &folder, const QString &mask, QString &chosen, QWidget *parent)
{
    if (const TSelectPreviousSink &sink = Sink()) {
        TSelectPreviousDatState state;
        state.Load(folder, mask);
        return sink(state, chosen);
    }
    TSelectPreviousDatForm form(parent ? parent : QApplication::activeWindow());
    if (form.Execute(folder, mask) != 1)
        return false;
    chosen = form.DatFiles->currentText();
    return !chosen.isEmpty();
}

} // namespace pelagon
