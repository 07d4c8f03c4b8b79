#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

namespace pelagon {

// A captioned group of radio buttons chosen by index.
class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(const QString &title, const QStringList &items, QWidget *parent = nullptr);

    int ItemIndex() const;
    // An index outside the items checks none.
    void SetItemIndex(int index);
    QButtonGroup *Buttons() const { return buttons_; }

private:
    QButtonGroup *buttons_;
};

} // namespace pelagon
