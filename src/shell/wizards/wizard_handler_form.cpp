/*
 * Builds the wizard panel as a fixed dock with no title bar at the main window's left edge, and
 * implements the view that the wizard runner draws on. The constructor lays out a cream title
 * strip holding the title label and the wizard picture. Below it sits a sky-blue filler strip
 * beside a scroll area for the step labels. The dock starts hidden, and the object installs itself
 * as WizardHandlerForm. ShowSteps swaps the scroll area's content for a new holder with one label
 * per caption. HighlightStep restyles labels found in that holder, and HideWizard only hides the
 * dock, so the labels stay until the next ShowSteps.
 */
#include "shell/wizards/wizard_handler_form.h"

#include "shell/wizards/wizard_pictures.h"

#include <QDockWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace pelagon {

namespace {

constexpr int TitlePanelHeight = 64;
constexpr char Cream[] = "#FFFBF0";
constexpr char SkyBlue[] = "#A6CAF0";
constexpr char Silver[] = "#C0C0C0";

// Palette colours only paint when the widget fills its own background, so auto-fill is switched on
// before the Window colour is set.
void SetBackground(QWidget *widget, const char *colour)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(QString::fromLatin1(colour)));
    widget->setPalette(palette);
}

// Called with false for each new label and for the step just left, and with true only for the
// current step.
void StyleStep(QLabel *label, bool current)
{
    // Transparent and plain, or opaque on silver and bold.
    label->setStyleSheet(current ? QStringLiteral("background-color: %1; font-weight: bold;").arg(QString::fromLatin1(Silver))
                                 : QStringLiteral("background: transparent; font-weight: normal;"));
}

} // namespace

// The QObject parent is the main window, so the form goes when the window goes; the dock is
// parented to the main window too.
TWizardHandlerForm::TWizardHandlerForm(QMainWindow *mainWindow) : QObject(mainWindow)
{
    setObjectName(QStringLiteral("WizardHandlerForm"));
    dock_ = new QDockWidget(mainWindow);
    dock_->setObjectName(QStringLiteral("WizardDock"));
    // No close, move or float buttons, and an empty widget replaces the title bar, so the user can
    // neither dismiss nor undock the panel.
    dock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock_->setTitleBarWidget(new QWidget(dock_));
    dock_->setAllowedAreas(Qt::LeftDockWidgetArea);

    WizardPnl = new QFrame(dock_);
    WizardPnl->setObjectName(QStringLiteral("WizardPnl"));
    // The width is fixed because ShowSteps works out the title's wrapped height for this same
    // width.
    WizardPnl->setFixedWidth(WizardPanelWidth);
    auto *column = new QVBoxLayout(WizardPnl);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    TitlePnl = new QFrame(WizardPnl);
    TitlePnl->setObjectName(QStringLiteral("TitlePnl"));
    TitlePnl->setFixedHeight(TitlePanelHeight);
    SetBackground(TitlePnl, Cream);
    auto *titleRow = new QHBoxLayout(TitlePnl);
    titleRow->setContentsMargins(4, 4, 4, 4);
    TitleLbl = new QLabel(TitlePnl);
    TitleLbl->setObjectName(QStringLiteral("TitleLbl"));
    TitleLbl->setAlignment(Qt::AlignCenter);
    TitleLbl->setWordWrap(true);
    QFont titleFont = TitleLbl->font();
    titleFont.setPixelSize(19);
    TitleLbl->setFont(titleFont);
    WizardImg = new QLabel(TitlePnl);
    WizardImg->setObjectName(QStringLiteral("WizardImg"));
    WizardImg->setFixedSize(48, 48);
    WizardImg->setPixmap(WizardPicture(QStringLiteral("wizard.png")));
    titleRow->addWidget(TitleLbl, 1);
    titleRow->addWidget(WizardImg);
    column->addWidget(TitlePnl);

    auto *body = new QWidget(WizardPnl);
    auto *bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);
    FillerPnl = new QFrame(body);
    FillerPnl->setObjectName(QStringLiteral("FillerPnl"));
    FillerPnl->setFixedWidth(17);
    SetBackground(FillerPnl, SkyBlue);
    StepPnl = new QScrollArea(body);
    StepPnl->setObjectName(QStringLiteral("StepPnl"));
    StepPnl->setFrameShape(QFrame::NoFrame);
    StepPnl->setWidgetResizable(true);
    // A scroll area paints through its viewport, so the blue is set there and not on StepPnl
    // itself.
    SetBackground(StepPnl->viewport(), SkyBlue);
    bodyRow->addWidget(FillerPnl);
    bodyRow->addWidget(StepPnl, 1);
    column->addWidget(body, 1);

    dock_->setWidget(WizardPnl);
    mainWindow->addDockWidget(Qt::LeftDockWidgetArea, dock_);
    // Stays hidden until a wizard calls ShowSteps.
    dock_->hide();
    SetWizardHandlerForm(this);
}

TWizardHandlerForm::~TWizardHandlerForm()
{
    // Clears the global only while it still points here, so a panel installed later is kept.
    if (WizardHandlerForm() == this)
        SetWizardHandlerForm(nullptr);
}

void TWizardHandlerForm::ShowSteps(const QString &title, const QStringList &captions)
{
    // The labels of the wizard before go with their holder.
    delete StepPnl->takeWidget();
    // After setWidget the scroll area owns this holder; the next call's takeWidget hands it back
    // for the delete above. On the first call takeWidget gives null, and deleting null does
    // nothing.
    steps_ = new QWidget;
    steps_->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(steps_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(1);
    for (int i = 0; i < captions.size(); ++i) {
        auto *label = new QLabel(captions.at(i), steps_);
        // Named Step0, Step1 and so on, in caption order.
        label->setObjectName(QStringLiteral("Step%1").arg(i));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        label->setWordWrap(true);
        label->setMinimumHeight(WizardStepHeight);
        StyleStep(label, false);
        list->addWidget(label);
    }
    // The stretch keeps the labels packed at the top instead of spread over the panel's height.
    list->addStretch(1);
    StepPnl->setWidget(steps_);
    TitleLbl->setText(title);
    // Higher than its usual height where a long title wraps onto more lines
    // than that holds, so that the title shows whole.
    TitlePnl->setFixedHeight(std::max(TitlePanelHeight, TitlePnl->layout()->heightForWidth(WizardPanelWidth)));
    dock_->show();
}

void TWizardHandlerForm::HighlightStep(int index)
{
    // Direct children of the holder only, in creation order, which is caption order.
    const QList<QLabel *> labels = StepLabels();
    // Only the label just before index loses its highlight; running the same step again restyles
    // just its own label. Indices outside the labels change nothing: with three labels, index 0
    // bolds Step0 only, and index 3 unbolds Step2 and bolds nothing.
    if (index > 0 && index - 1 < labels.size())
        StyleStep(labels.at(index - 1), false);
    if (index >= 0 && index < labels.size())
        StyleStep(labels.at(index), true);
}

void TWizardHandlerForm::HideWizard()
{
    dock_->hide();
}

QList<QLabel *> TWizardHandlerForm::StepLabels() const
{
    // Before the first ShowSteps there is no holder and so no labels.
    if (!steps_)
        return {};
    return steps_->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
}

} // namespace pelagon
