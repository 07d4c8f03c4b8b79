#pragma once

#include <QLayout>
#include <QList>

namespace pelagon {

// Lays its widgets out left to right and starts a new row where the next
// one would not fit, so that a row of commands wider than its window shows
// every command on more rows instead of hiding some behind a menu.
class TFlowLayout : public QLayout {
public:
    explicit TFlowLayout(QWidget *parent, int spacing = 0);
    ~TFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in rect (only measures without apply); the height
    // they take.
    int Arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items_;
};

} // namespace pelagon
