#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace pelagon {

// A captioned group of radio buttons chosen by item index, -1 for none.
class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent = nullptr);
    // The same, with an object name.
    TRadioGroup(const QString &name, const QString &caption, const QStringList &items, QWidget *parent = nullptr);

    int ItemIndex() const;
    // An index outside the items checks none.
    void SetItemIndex(int index);
    QRadioButton *Item(int index) const;
    int Count() const;
    QButtonGroup *Buttons() const { return buttons_; }

private:
    QButtonGroup *buttons_;
};

} // namespace pelagon
