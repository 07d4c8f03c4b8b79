/*
 * Shows a dialog that advertises Quillane and lets the user browse for its executable.
 * InstallQuillaneForm connects it to the hand-off: file hand-offs go through OpenFile to
 * QuillaneOpenFile, and the Quillane locator runs the single shared form modally. The locator
 * returns the chosen path only when the form closed with Accepted. Clicking the white panel opens
 * the product page built from the program settings.
 */
#include "shell/companion/open_quillane_form.h"

#include "core/services/file_hand_off.h"
#include "core/util/application_lifetime.h"
#include "shell/companion/quillane_hand_off.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace pelagon {

namespace {

// A white panel whose every click opens the product page.
class TProductPanel : public QFrame {
public:
    explicit TProductPanel(QWidget *parent) : QFrame(parent)
    {
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Qt::white);
        setPalette(palette);
        setFixedSize(550, 206);
        auto *layout = new QVBoxLayout(this);
        for (const char *text : {"Quillane", "* Diagnostic software", "* Pattern and event analysis",
                                 "* Statistical analysis", "* Overlaying data"})
            layout->addWidget(new QLabel(QString::fromLatin1(text), this));
        auto *more = new QLabel(QStringLiteral("* Click for more information"), this);
        more->setStyleSheet(QStringLiteral("color: blue"));
        layout->addWidget(more);
        // Every label lets mouse events pass through to the panel, so a click anywhere on the
        // panel reaches mouseReleaseEvent. The loop covers all labels created above it.
        for (QLabel *label : findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QFrame::mouseReleaseEvent(event);
        // Every button release, of any mouse button, opens the page.
        TOpenQuillaneForm::Panel1Click();
    }
};

} // namespace

TOpenQuillaneForm::TOpenQuillaneForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Buy Quillane"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    // Exactly as large as the panel and the button below it, both whole.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new TProductPanel(this));
    Browse = new QPushButton(QStringLiteral("Browse"), this);
    Browse->setToolTip(QStringLiteral("Click to browse for the Quillane executable"));
    layout->addWidget(Browse, 0, Qt::AlignLeft);
    connect(Browse, &QPushButton::clicked, this, &TOpenQuillaneForm::BrowseClick);
}

void TOpenQuillaneForm::OpenFile(const QString &fileName)
{
    QuillaneOpenFile(fileName);
}

void TOpenQuillaneForm::BrowseClick()
{
    // The process's current directory is saved here and restored after the file dialog, so
    // relative paths used elsewhere are unaffected.
    const QString current = QDir::currentPath();
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("Quillane executable (Quillane quillane Quillane.exe)"));
    QDir::setCurrent(current);
    // A cancelled dialog gives an empty name, which fails this check. In that case the form stays
    // open and chosen_ keeps its earlier value.
    if (!IsQuillaneExecutable(file))
        return;
    // The form has no OK button, so this is the only place it is accepted, and ChosenExecutable
    // then holds a checked path.
    chosen_ = file;
    accept();
}

void TOpenQuillaneForm::Panel1Click()
{
    const QString page = QuillaneProductPage();
    // An empty page means no host is set, and nothing is opened.
    if (!page.isEmpty())
        QDesktopServices::openUrl(QUrl(page));
}

TOpenQuillaneForm &OpenQuillaneFormInstance()
{
    static QPointer<TOpenQuillaneForm> form;
    // The form is parented to whichever window is active when it is first created.
    return ApplicationInstance(form, [] { return new TOpenQuillaneForm(QApplication::activeWindow()); });
}

void InstallQuillaneForm()
{
    SetFileHandOff([](const QString &fileName) { TOpenQuillaneForm::OpenFile(fileName); });
    SetQuillaneLocator([] {
        TOpenQuillaneForm &form = OpenQuillaneFormInstance();
        // Any other close yields an empty string, which QuillaneOpenFile reports as Cancelled.
        return form.exec() == QDialog::Accepted ? form.ChosenExecutable() : QString();
    });
}

} // namespace pelagon
