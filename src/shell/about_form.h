#pragma once

#include <QDialog>
#include <QMargins>
#include <QPointer>
#include <QString>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace pelagon {

// The about window: program name and version on a white panel. At start-up
// it shows as a splash screen that closes itself after 2 seconds; Help >
// "About..." shows it modally until OK.
class TAboutForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int SplashMilliseconds = 2000;

    // Adds "About..." as the last item of helpMenu and sets the captions. The
    // window is centred on mainWindow whenever it shows, also when that
    // moves meanwhile, and stays on top of it. With
    // showAsSplash it shows at once and closes itself after 2 s (or at OK).
    TAboutForm(const QString &programName, const QString &versionText, QMenu *helpMenu, QWidget *mainWindow,
               bool showAsSplash);

    QFrame *Panel1 = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *ProgramIcon = nullptr;
    QPushButton *OKButton = nullptr;
    QTimer *Timer1 = nullptr;
    QAction *AboutItem = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QLabel *VersionNote = nullptr;

private:
    void Timer1Timer();
    void CentreOnMainWindow();

    // The frame it was last centred with; none while it was not known.
    QMargins centredFrame_;
};

// The edition's about window: Tahoma, and a note beside the version.
class TPelagonAboutForm : public TAboutForm {
    Q_OBJECT

public:
    TPelagonAboutForm(const QString &programName, const QString &versionText, QMenu *helpMenu, QWidget *mainWindow,
                      bool showAsSplash);
};

// The one about window of the run (null before start-up and after the main
// window has gone).
TAboutForm *PelagonAboutForm();
void SetPelagonAboutForm(TAboutForm *form);
// Help > "About...": the about window, modally.
void ShowAboutForm();

} // namespace pelagon
