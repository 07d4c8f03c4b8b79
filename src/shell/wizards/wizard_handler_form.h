#pragma once

#include "shell/wizards/wizard_handler.h"

#include <QObject>

class QDockWidget;
class QFrame;
class QLabel;
class QMainWindow;
class QScrollArea;
class QWidget;

namespace pelagon {

inline constexpr int WizardPanelWidth = 209;
inline constexpr int WizardStepHeight = 25;

// The wizard panel at the left edge of the main window: the title with its
// picture on top, one label per step below, the current one bold on silver.
// Made once with the main window; installs itself as WizardHandlerForm.
class TWizardHandlerForm : public QObject, public IWizardView {
    Q_OBJECT
public:
    explicit TWizardHandlerForm(QMainWindow *mainWindow);
    ~TWizardHandlerForm() override;

    void ShowSteps(const QString &title, const QStringList &captions) override;
    void HighlightStep(int index) override;
    void HideWizard() override;

    QDockWidget *Dock() const { return dock_; }
    QFrame *WizardPnl = nullptr;
    QFrame *TitlePnl = nullptr;
    QLabel *TitleLbl = nullptr;
    QLabel *WizardImg = nullptr;
    QFrame *FillerPnl = nullptr;
    QScrollArea *StepPnl = nullptr;
    // The step labels of the last run, in order.
    QList<QLabel *> StepLabels() const;

private:
    QDockWidget *dock_ = nullptr;
    QWidget *steps_ = nullptr;
};

} // namespace pelagon
