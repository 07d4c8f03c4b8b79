#pragma once

#include <QHBoxLayout>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace pelagon {

// The reconversion forms share one frame: two columns of settings side by
// side, the OK and Cancel row below them.
inline void LayOutColumns(QWidget *form, QLayout *left, QLayout *right, QWidget *buttons)
{
    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto *layout = new QVBoxLayout(form);
    layout->addLayout(columns);
    layout->addWidget(buttons);
}

} // namespace pelagon
