#include "core/widgets/dialog_placement.h"

#include "core/widgets/message_box_qt.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace pelagon {

namespace {

QSize OrNone(QSize size)
{
    return size.isValid() ? size : QSize(0, 0);
}

// The start of a length placed at wanted, moved as little as needed to lie
// between low and high (inclusive); at low when it is longer than that.
int Clamped(int wanted, int length, int low, int high)
{
    return std::clamp(wanted, low, std::max(low, high + 1 - length));
}

constexpr char PlacedProperty[] = "pelagonDialogPlaced";

// Puts the dialog's controls into a scroll area that fills it, so that a
// dialog made smaller than its controls need still reaches each of them.
void ScrollContent(QWidget &dialog)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("DialogContent"));
    // Controls placed by position keep the area they had; a layout asks for
    // its own.
    if (!dialog.layout())
        content->setMinimumSize(dialog.size().expandedTo(dialog.minimumSize()));
    std::vector<std::pair<QWidget *, bool>> controls;
    for (QWidget *child : dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            controls.emplace_back(child, !child->isHidden());
    // The layout takes the controls it holds along.
    if (QLayout *layout = dialog.layout())
        content->setLayout(layout);
    for (const auto &[control, shown] : controls) {
        if (control->parentWidget() != content)
            control->setParent(content);
        control->setVisible(shown);
    }
    dialog.setMinimumSize(0, 0);
    auto *area = new QScrollArea(&dialog);
    area->setObjectName(QStringLiteral("DialogScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    auto *frame = new QVBoxLayout(&dialog);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(area);
    area->show();
}

class TDialogPlacer : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A window the system shows again (from the task bar) stays where
        // the user had it.
        if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType())
            return false;
        auto *dialog = static_cast<QWidget *>(watched);
        if (!dialog->isWindow() || (dialog->windowType() != Qt::Dialog && !qobject_cast<QDialog *>(dialog)) ||
            qobject_cast<QMessageBox *>(dialog))
            return false;
        // Placed once: a window shown again (the online window after each
        // run, a dialog kept for the next use) stays where the user moved it
        // and as large as the user made it.
        if (dialog->property(PlacedProperty).toBool())
            return false;
        QWidget *anchor = DialogAnchor(*dialog);
        if (!anchor)
            return false;
        dialog->setProperty(PlacedProperty, true);
        // Tabs are controls too: counted whole in the size the layout asks
        // for, instead of behind scroll arrows.
        for (QTabWidget *tabs : dialog->findChildren<QTabWidget *>()) {
            tabs->setUsesScrollButtons(false);
            tabs->updateGeometry();
        }
        if (QLayout *layout = dialog->layout())
            layout->activate();
        const TDialogRoom room = DialogRoom(*anchor, *dialog);
        // The frame the window system adds goes round the dialog's own size.
        const QSize frame = dialog->frameGeometry().size() - dialog->size();
        const QSize minimum = OrNone(dialog->minimumSizeHint()).expandedTo(dialog->minimumSize());
        TDialogPlace place = DialogGeometry(room, dialog->size() + frame,
                                            OrNone(dialog->sizeHint()).expandedTo(minimum) + frame, minimum + frame);
        if (place.Scrolls) {
            ScrollContent(*dialog);
            dialog->setMaximumSize(dialog->maximumSize().expandedTo(place.Frame.size() - frame));
        }
        dialog->resize(place.Frame.size() - frame);
        // A dialog of fixed size keeps it: placed by what it has.
        const QSize outer = dialog->size() + frame;
        if (outer != place.Frame.size())
            place = DialogGeometry(room, outer, outer, outer);
        dialog->move(place.Frame.topLeft());
        return false;
    }
};

} // namespace

TDialogPlace DialogGeometry(const TDialogRoom &room, QSize size, QSize hint, QSize minimum)
{
    const QRect &screen = room.Screen;
    const QRect &body = room.Body;
    QSize wanted = OrNone(size).expandedTo(OrNone(hint)).boundedTo(body.size()).expandedTo(OrNone(minimum));
    TDialogPlace place;
    // Wider than the screen: across it, with a scroll bar below.
    if (wanted.width() > screen.width()) {
        wanted = QSize(screen.width(), wanted.height() + room.ScrollBarExtent);
        place.Scrolls = true;
    }
    // Centred on the body, inside the screen.
    const auto x = [&](int width) {
        return Clamped(body.left() + (body.width() - width) / 2, width, screen.left(), screen.right());
    };
    const int centredY = body.top() + (body.height() - wanted.height()) / 2;
    // The first row below the menu bar the screen shows, and the height
    // from there down.
    const int top = std::max(body.top(), screen.top());
    const int below = screen.bottom() + 1 - top;
    if (wanted.height() <= below) {
        place.Frame = QRect(QPoint(x(wanted.width()), Clamped(centredY, wanted.height(), top, screen.bottom())),
                            wanted);
        return place;
    }
    // Whole beside the window, where the screen has room for it.
    if (!place.Scrolls && wanted.height() <= screen.height()) {
        const int y = Clamped(centredY, wanted.height(), screen.top(), screen.bottom());
        if (screen.right() - room.Anchor.right() >= wanted.width()) {
            place.Frame = QRect(QPoint(room.Anchor.right() + 1, y), wanted);
            return place;
        }
        if (room.Anchor.left() - screen.left() >= wanted.width()) {
            place.Frame = QRect(QPoint(room.Anchor.left() - wanted.width(), y), wanted);
            return place;
        }
    }
    // Else down to the screen's bottom, scrolling; a menu bar that leaves
    // less than half the screen below it is covered rather than make the
    // dialog that small.
    const int height = std::min(std::max(below, std::min(wanted.height(), screen.height() / 2)), screen.height());
    if (height < wanted.height()) {
        if (!place.Scrolls)
            wanted.setWidth(std::min(wanted.width() + room.ScrollBarExtent, screen.width()));
        place.Scrolls = true;
    }
    wanted.setHeight(height);
    place.Frame = QRect(QPoint(x(wanted.width()), Clamped(top, wanted.height(), screen.top(), screen.bottom())),
                        wanted);
    return place;
}

QWidget *DialogAnchor(const QWidget &dialog)
{
    if (QWidget *parent = dialog.parentWidget())
        if (QWidget *window = parent->window(); window && window != &dialog && window->isVisible())
            return window;
    QWidget *owner = MessageBoxParent();
    return owner && owner != &dialog && owner->isVisible() ? owner->window() : nullptr;
}

TDialogRoom DialogRoom(const QWidget &window, const QWidget &dialog)
{
    TDialogRoom room;
    room.Anchor = window.frameGeometry();
    room.Body = room.Anchor;
    for (const QMenuBar *menu : window.findChildren<QMenuBar *>(Qt::FindDirectChildrenOnly))
        if (menu->isVisible())
            room.Body.setTop(std::max(room.Body.top(), menu->mapToGlobal(QPoint(0, menu->height())).y()));
    for (const QStatusBar *status : window.findChildren<QStatusBar *>(Qt::FindDirectChildrenOnly))
        if (status->isVisible())
            room.Body.setBottom(std::min(room.Body.bottom(), status->mapToGlobal(QPoint(0, 0)).y() - 1));
    const QScreen *screen = window.screen();
    room.Screen = screen ? screen->availableGeometry() : room.Anchor;
    room.ScrollBarExtent = dialog.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &dialog);
    return room;
}

void InstallDialogPlacement()
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    const QString name = QStringLiteral("DialogPlacer");
    if (!application || application->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *placer = new TDialogPlacer(application);
    placer->setObjectName(name);
    application->installEventFilter(placer);
}

} // namespace pelagon
