/*
 * A QGroupBox of radio buttons held in a QButtonGroup whose ids are the item positions, so
 * ItemIndex is the checked id, or -1 when nothing is checked.
 */
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>

namespace pelagon {

// A captioned group of radio buttons chosen by item index, -1 for none.
class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(const QString &name, const QString &caption, const QStringList &items, QWidget *parent = nullptr)
        : QGroupBox(caption, parent)
    {
        setObjectName(name);
        auto *layout = new QVBoxLayout(this);
        buttons_ = new QButtonGroup(this);
        for (int i = 0; i < items.size(); ++i) {
            auto *button = new QRadioButton(items[i], this);
            layout->addWidget(button);
            buttons_->addButton(button, i);
        }
    }

    int ItemIndex() const { return buttons_->checkedId(); }
    void SetItemIndex(int index)
    {
        // Any index without a button, such as -1 or one past the last item, clears the whole
        // group.
        if (QAbstractButton *button = buttons_->button(index)) {
            button->setChecked(true);
            return;
        }
        // Nothing chosen: a group that does not allow clearing needs the trick.
        buttons_->setExclusive(false);
        for (QAbstractButton *button : buttons_->buttons())
            button->setChecked(false);
        buttons_->setExclusive(true);
    }
    // Null for an index without a button.
    QRadioButton *Item(int index) const { return static_cast<QRadioButton *>(buttons_->button(index)); }
    int Count() const { return int(buttons_->buttons().size()); }
    QButtonGroup *Buttons() const { return buttons_; }

private:
    QButtonGroup *buttons_ = nullptr;
};

} // namespace pelagon
