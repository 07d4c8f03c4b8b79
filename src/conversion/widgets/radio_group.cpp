/*
 * Builds a titled group box with one radio button per item. Each button is registered in a
 * QButtonGroup with its item's index as id, so the checked id is the chosen index.
 */
#include "conversion/widgets/radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pelagon {

TRadioGroup::TRadioGroup(const QString &title, const QStringList &items, QWidget *parent)
    : QGroupBox(title, parent), buttons_(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        buttons_->addButton(button, i);
        layout->addWidget(button);
    }
}

int TRadioGroup::ItemIndex() const
{
    return buttons_->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton *button = buttons_->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group will not uncheck its last checked button, so exclusivity is dropped while
    // every button is cleared and then restored; ItemIndex then returns -1.
    buttons_->setExclusive(false);
    for (QAbstractButton *button : buttons_->buttons())
        button->setChecked(false);
    buttons_->setExclusive(true);
}

} // namespace pelagon
