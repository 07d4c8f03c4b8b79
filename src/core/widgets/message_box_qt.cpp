/*
 * Shows message boxes with QMessageBox. It turns the icon, button set, default button and topmost
 * bits of the flags into their Qt counterparts, and turns the clicked button back into its answer
 * code. A box's parent comes from MessageBoxParent, which prefers an open modal widget and
 * otherwise uses the owner stored through SetMessageBoxOwner. KeepAboveMainWindow uses that same
 * owner to stack other windows. InstallScreenMessageBox hands ShowMessageBoxOnScreen to
 * SetScreenMessageBox.
 */
#include "core/widgets/message_box_qt.h"

#include "core/services/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <utility>
#include <vector>

namespace pelagon {

namespace {

QMessageBox::Icon IconFor(int flags)
{
    // Only the icon bits count; any value not listed gets no icon.
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int answer;
};

std::vector<ButtonChoice> ButtonsFor(int flags)
{
    // The order of each list matters: the default-button index taken from the flags picks a
    // position in it.
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

// The program's texts break lines with CR or CR LF.
QString DisplayText(const QString &text)
{
    QString result = text;
    // CR LF is replaced first, so it becomes one newline rather than two.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(u'\r', u'\n');
    return result;
}

QPointer<QWidget> &Owner()
{
    // Held as a QPointer, so a destroyed owner reads as null and is passed over.
    static QPointer<QWidget> owner;
    return owner;
}

} // namespace

void SetMessageBoxOwner(QWidget *owner)
{
    Owner() = owner;
}

QWidget *MessageBoxParent()
{
    // Over the open modal dialog, so the box is not hidden behind it.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    // A window not shown yet (boxes of the start-up) has no place to centre on.
    if (QWidget *owner = Owner(); owner && owner->isVisible())
        return owner;
    return QApplication::activeWindow();
}

void KeepAboveMainWindow(QWidget &window)
{
    QWidget *owner = Owner();
    // Does nothing when there is no visible owner, for the owner itself, or for a widget that is
    // not a window, since only a window has a native handle to stack.
    if (!owner || !owner->isVisible() || owner == &window || !window.isWindow())
        return;
    // The native window, made now if it is not yet, carries the owner to
    // the window system when it is shown.
    window.winId();
    if (QWindow *handle = window.windowHandle())
        handle->setTransientParent(owner->windowHandle());
}

int ShowMessageBoxOnScreen(const QString &text, const QString &caption, int flags)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("%s: %s", qPrintable(caption), qPrintable(text));
        return RefusalAnswer(flags);
    }
    QMessageBox box(IconFor(flags), caption, DisplayText(text), QMessageBox::NoButton, MessageBoxParent());
    // Plain text, so markup-like characters in the text are shown as typed.
    box.setTextFormat(Qt::PlainText);
    std::vector<std::pair<QAbstractButton *, int>> buttons;
    for (const ButtonChoice &choice : ButtonsFor(flags))
        buttons.emplace_back(box.addButton(choice.button), choice.answer);
    // Example: a yes-no box whose default bits give index 2 has only two buttons, so it falls back
    // to the first one, Yes.
    const std::size_t defaultIndex = static_cast<std::size_t>((flags & MB_DEFMASK) >> 8);
    box.setDefaultButton(
        qobject_cast<QPushButton *>(buttons[defaultIndex < buttons.size() ? defaultIndex : 0].first));
    if (flags & (MB_TOPMOST | MB_SYSTEMMODAL))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();

    const QAbstractButton *clicked = box.clickedButton();
    // A close by no button of ours, or a click that matches none of them, returns the refusal
    // answer.
    for (const auto &[button, answer] : buttons) {
        if (button == clicked)
            return answer;
    }
    return RefusalAnswer(flags);
}

void InstallScreenMessageBox()
{
    SetScreenMessageBox(ShowMessageBoxOnScreen);
}

} // namespace pelagon
