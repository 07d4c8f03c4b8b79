/*
 * Builds a captioned box of radio buttons and selects among them by index. Each item becomes a
 * button in an exclusive QButtonGroup, with the item's position as its id, so the checked id is
 * the selected index and -1 means none is checked.
 */
#include "core/widgets/radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pelagon {

TRadioGroup::TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        // The id is the item's position, which lets ItemIndex, SetItemIndex and Item pass indices
        // straight to the group.
        buttons_->addButton(button, i);
        layout->addWidget(button);
    }
}

TRadioGroup::TRadioGroup(const QString &name, const QString &caption, const QStringList &items, QWidget *parent)
    : TRadioGroup(caption, items, parent)
{
    setObjectName(name);
}

int TRadioGroup::ItemIndex() const
{
    return buttons_->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    // button() gives null for an id the group lacks, so an index below 0 or at or past Count()
    // falls through to clearing every button.
    if (QAbstractButton *button = buttons_->button(index)) {
        button->setChecked(true);
        return;
    }
    // Unchecking the checked button of an exclusive group takes leaving it
    // open for the moment.
    buttons_->setExclusive(false);
    for (QAbstractButton *button : buttons_->buttons())
        button->setChecked(false);
    buttons_->setExclusive(true);
}

QRadioButton *TRadioGroup::Item(int index) const
{
    return static_cast<QRadioButton *>(buttons_->button(index));
}

int TRadioGroup::Count() const
{
    return static_cast<int>(buttons_->buttons().size());
}

} // namespace pelagon
