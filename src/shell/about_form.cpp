#include "shell/about_form.h"

#include "core/widgets/menu_command.h"
#include "shell/main_menu.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMargins>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>


namespace pelagon {

namespace {

QPointer<TAboutForm> &AboutFormStore()
{
    static QPointer<TAboutForm> form;
    return form;
}

} // namespace

TAboutForm::TAboutForm(const QString &programName, const QString &versionText, QMenu *helpMenu,
                       QWidget *mainWindow, bool showAsSplash)
    : QDialog(mainWindow, Qt::Tool)
{
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(316, 204);
    // Closing only hides the window; the application ends with its main window.
    setAttribute(Qt::WA_QuitOnClose, false);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(0, 0, 316, 161);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(4, 4, 48, 48);
    ProgramIcon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));

    ProductName = new QLabel(Panel1);
    ProductName->setGeometry(0, 8, 316, 64);
    ProductName->setAlignment(Qt::AlignCenter);
    QFont nameFont(QStringLiteral("Times New Roman"));
    nameFont.setPixelSize(48);
    nameFont.setBold(true);
    nameFont.setItalic(true);
    ProductName->setFont(nameFont);
    QPalette blue = ProductName->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    ProductName->setPalette(blue);

    Version = new QLabel(Panel1);
    Version->setGeometry(0, 72, 316, 20);
    Version->setAlignment(Qt::AlignCenter);
    QFont versionFont = Version->font();
    versionFont.setPixelSize(16);
    versionFont.setBold(true);
    Version->setFont(versionFont);

    VersionNote = new QLabel(Panel1);
    VersionNote->setGeometry(230, 76, 80, 14);

    // The banner under the labels.
    Image1 = new QLabel(Panel1);
    Image1->setGeometry(7, 82 + 16, 301, 75 - 16);
    Image1->setAlignment(Qt::AlignCenter);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(120, 171, 75, 25);
    OKButton->setDefault(true);
    OKButton->setFocus();
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    Timer1 = new QTimer(this);
    Timer1->setInterval(SplashMilliseconds);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TAboutForm::Timer1Timer);

    if (helpMenu) {
        AboutItem = new QAction(QString::fromLatin1(AboutCaption), helpMenu);
        AboutItem->setObjectName(QStringLiteral("AboutItem"));
        ConnectMenuCommand(AboutItem, this, [] { ShowAboutForm(); });
        helpMenu->addAction(AboutItem);
    }

    ProductName->setText(programName);
    Version->setText(versionText);

    // On top of the main window as its own window (the window system keeps
    // it above its owner, and under the boxes opened after it); centred on
    // it wherever the window manager places or the user moves it.
    if (mainWindow)
        mainWindow->installEventFilter(this);

    if (showAsSplash) {
        show();
        Timer1->start();
    }
}

namespace {

// The frame the window manager put round a shown window; none before. Asked
// of the window system each time: a widget's own frame geometry is updated
// only when the window moves, and a window framed where it lay never moves.
QMargins FrameMargins(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle && window.isVisible() ? handle->frameMargins() : QMargins();
}

} // namespace

void TAboutForm::CentreOnMainWindow()
{
    const QWidget *mainWindow = parentWidget();
    if (!mainWindow || !mainWindow->isVisible())
        return;
    // Its frame is known only once the window manager framed it: till then
    // the main window's, which the same manager drew; it is centred again
    // once its own is known (eventFilter). Placed by its inside, which the
    // window system takes as given.
    centredFrame_ = FrameMargins(*this);
    const QMargins frame = centredFrame_.isNull() ? FrameMargins(*mainWindow) : centredFrame_;
    const QSize outer = size().grownBy(frame);
    const QPoint middle = mainWindow->geometry().marginsAdded(FrameMargins(*mainWindow)).center();
    const QPoint corner = middle - QPoint(outer.width() / 2, outer.height() / 2);
    setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), size()));
}

void TAboutForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QWindow *window = windowHandle())
        window->installEventFilter(this);
    CentreOnMainWindow();
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == parentWidget() && isVisible() &&
        (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize))
        CentreOnMainWindow();
    // Shown or moved by the window manager with a frame other than the one
    // it was centred with: centred again. A move by the user keeps the
    // frame, and the window stays where it was put.
    if (watched == windowHandle() && isVisible() && (type == QEvent::Expose || type == QEvent::Move) &&
        FrameMargins(*this) != centredFrame_)
        QMetaObject::invokeMethod(this, &TAboutForm::CentreOnMainWindow, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::Timer1Timer()
{
    Timer1->stop();
    close();
}

TPelagonAboutForm::TPelagonAboutForm(const QString &programName, const QString &versionText, QMenu *helpMenu,
                                     QWidget *mainWindow, bool showAsSplash)
    : TAboutForm(programName, versionText, helpMenu, mainWindow, false)
{
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(font().pointSize());
    // The name label keeps its own family; the others take Tahoma with their own sizes.
    setFont(tahoma);
    VersionNote->setText(QStringLiteral("Edition 3"));
    VersionNote->setFixedWidth(80);
    if (showAsSplash) {
        show();
        Timer1->start();
    }
}

TAboutForm *PelagonAboutForm()
{
    return AboutFormStore().data();
}

void SetPelagonAboutForm(TAboutForm *form)
{
    AboutFormStore() = form;
}

void ShowAboutForm()
{
    if (TAboutForm *form = PelagonAboutForm())
        form->exec();
}

} // namespace pelagon
