/*
 * Builds the shared dock. The constructor places it at the left, movable only. ActiveBox creates
 * the label, Stop button and log that ShowRunState later fills, so it must run first. Dismiss
 * hides the dock and defers its deletion; the destructor then re-enables the recorder menu.
 */
#include "telemetry/widgets/acoustic_controler_frame.h"

#include "core/state/link_state.h"

#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelagon {

TAcousticControlerFrame::TAcousticControlerFrame(QMainWindow *mainWindow, QMenu *recorderMenu, const QString &name)
    : QDockWidget(mainWindow), recorderMenu_(recorderMenu)
{
    setObjectName(name);
    setWindowTitle(QStringLiteral("Test Controller"));
    // Movable is the only feature, so the user can neither close nor float the dock.
    setFeatures(QDockWidget::DockWidgetMovable);
    setAllowedAreas(Qt::LeftDockWidgetArea);
}

TAcousticControlerFrame::~TAcousticControlerFrame()
{
    // The QPointer is null if the menu was deleted first, so the menu is touched only while it
    // exists.
    if (recorderMenu_)
        recorderMenu_->setEnabled(true);
}

QPushButton *TAcousticControlerFrame::Button(const QString &caption) const
{
    // Searches every descendant button and returns the first with exactly that caption, or null.
    for (QPushButton *button : findChildren<QPushButton *>())
        if (button->text() == caption)
            return button;
    return nullptr;
}

QGroupBox *TAcousticControlerFrame::ActiveBox(QWidget *parent, std::function<void()> stop)
{
    auto *active = new QGroupBox(QStringLiteral("Active"), parent);
    auto *activeLayout = new QVBoxLayout(active);
    currentLbl_ = new QLabel(active);
    currentLbl_->setObjectName(QStringLiteral("CurrentLbl"));
    stop_ = new QPushButton(QStringLiteral("Stop"), active);
    stop_->setEnabled(false);
    connect(stop_, &QPushButton::clicked, this, std::move(stop));
    memo1_ = NamedMemo(active, QStringLiteral("Memo1"));
    activeLayout->addWidget(currentLbl_);
    activeLayout->addWidget(stop_);
    activeLayout->addWidget(memo1_);
    return active;
}

void TAcousticControlerFrame::ShowRunState(const QStringList &memo, const QString &current, bool stopEnabled)
{
    memo1_->setPlainText(memo.join(u'\n'));
    currentLbl_->setText(current);
    stop_->setEnabled(stopEnabled);
}

void TAcousticControlerFrame::Dismiss()
{
    hide();
    // Deletion waits for the event loop, so code still running on this frame's stack finishes
    // before the destructor runs.
    deleteLater();
}

QString AcousticMeasurementFile()
{
    return Link().MeasurementBaseName + QStringLiteral(".MID");
}

QPlainTextEdit *NamedMemo(QWidget *parent, const QString &name)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    return memo;
}

} // namespace pelagon
