/*
 * Places its items in rows, left to right, breaking to a new row where the next one would pass the
 * right edge. Arrange does both jobs: setGeometry uses it to place the items, and heightForWidth
 * uses it only to measure, so both agree on where rows break. The size hint asks for a single row.
 * The minimum is the largest single item, which can always sit on a row of its own.
 */
#include "core/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace pelagon {

TFlowLayout::TFlowLayout(QWidget *parent, int spacing) : QLayout(parent)
{
    setSpacing(spacing);
}

TFlowLayout::~TFlowLayout()
{
    // Each item the layout was given is taken out and deleted, until takeAt returns null on the
    // empty list.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void TFlowLayout::addItem(QLayoutItem *item)
{
    items_.append(item);
}

int TFlowLayout::count() const
{
    return int(items_.size());
}

QLayoutItem *TFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem *TFlowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations TFlowLayout::expandingDirections() const
{
    // Asks for no extra space in either direction; the height follows from the width instead.
    return {};
}

bool TFlowLayout::hasHeightForWidth() const
{
    return true;
}

int TFlowLayout::heightForWidth(int width) const
{
    return Arrange(QRect(0, 0, width, 0), false);
}

QSize TFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : items_)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize TFlowLayout::sizeHint() const
{
    // One row, as wide as all items side by side.
    int width = 0, height = 0;
    for (const QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += (width > 0 ? spacing() : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void TFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int TFlowLayout::Arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x(), y = area.y(), rowHeight = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // A row breaks only when it already holds an item, so an item wider than the area gets a
        // row of its own and is clipped to the area's width below. Example: width 100, spacing 5,
        // hints 60, 30, 40: 60 goes at x 0, and 30 goes at x 65 and ends at 95. The next x is 100,
        // so 40 would pass the edge and starts the next row.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + spacing();
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), QSize(std::min(hint.width(), area.width()), hint.height())));
        x += hint.width() + spacing();
        rowHeight = std::max(rowHeight, hint.height());
    }
    const QMargins margins = contentsMargins();
    // The height is measured from the top of rect: the top margin, the rows with their spacing,
    // and the bottom margin.
    return y + rowHeight - rect.y() + margins.bottom();
}

} // namespace pelagon
