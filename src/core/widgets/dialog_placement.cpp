#include "core/widgets/dialog_placement.h"

#include "core/widgets/message_box_qt.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>

#include <algorithm>

namespace pelagon {

namespace {

QSize OrNone(QSize size)
{
    return size.isValid() ? size : QSize(0, 0);
}

constexpr char PlacedProperty[] = "pelagonDialogPlaced";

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
        const QScreen *screen = anchor->screen();
        const QRect room = screen ? screen->availableGeometry() : anchor->frameGeometry();
        // The frame the window system adds goes round the dialog's own size.
        const QSize frame = dialog->frameGeometry().size() - dialog->size();
        const QRect wanted = DialogGeometry(anchor->frameGeometry(), dialog->size() + frame,
                                            OrNone(dialog->sizeHint()).expandedTo(dialog->minimumSize()) + frame,
                                            OrNone(dialog->minimumSizeHint()).expandedTo(dialog->minimumSize()) + frame,
                                            room);
        dialog->resize(wanted.size() - frame);
        // A dialog of fixed size keeps it: centred by what it has.
        const QSize outer = dialog->size() + frame;
        dialog->move(DialogGeometry(anchor->frameGeometry(), outer, outer, outer, room).topLeft());
        return false;
    }
};

} // namespace

QRect DialogGeometry(const QRect &anchor, QSize size, QSize hint, QSize minimum, const QRect &screen)
{
    QSize wanted = OrNone(size).expandedTo(OrNone(hint));
    wanted = wanted.boundedTo(anchor.size()).expandedTo(OrNone(minimum)).boundedTo(screen.size());
    QPoint topLeft = anchor.topLeft() + QPoint((anchor.width() - wanted.width()) / 2,
                                               (anchor.height() - wanted.height()) / 2);
    topLeft.setX(std::clamp(topLeft.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - wanted.width())));
    topLeft.setY(std::clamp(topLeft.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - wanted.height())));
    return {topLeft, wanted};
}

QWidget *DialogAnchor(const QWidget &dialog)
{
    if (QWidget *parent = dialog.parentWidget())
        if (QWidget *window = parent->window(); window && window != &dialog && window->isVisible())
            return window;
    QWidget *owner = MessageBoxParent();
    return owner && owner != &dialog && owner->isVisible() ? owner->window() : nullptr;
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
