#pragma once

#include "charts/axis_settings/axis_settings_state.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace pelagon {

// "Axis Settings": the title, automatic or fixed ends and the grid of one
// axis. Nothing changes unless OK, and OK with an end that does not read
// keeps the dialog open.
class TAxisSettingsDlg : public QDialog {
    Q_OBJECT

public:
    explicit TAxisSettingsDlg(QWidget *parent = nullptr);

    // Runs the dialog on axis; true when axis was changed by OK.
    bool Execute(TAxisSettings &axis, bool showGridCheck);
    void Prepare(const TAxisSettings &axis, bool showGridCheck);
    // OK's checks; false with the message shown when an end does not read.
    bool TryAccept(TAxisSettings &axis);
    // "Change Min" / "Change Max" with the answer of the input box.
    void ChangeMinimum(const QString &text);
    void ChangeMaximum(const QString &text);
    TAxisSettingsState &State() { return state_; }
    void ShowState();

private:
    void ReadControls();

    TAxisSettingsState state_;
    TAxisSettings axis_;
    QLineEdit *title_ = nullptr;
    QCheckBox *automatic_ = nullptr;
    QCheckBox *autoMaximum_ = nullptr;
    QCheckBox *autoMinimum_ = nullptr;
    QLabel *maxLabel_ = nullptr;
    QLabel *minLabel_ = nullptr;
    QPushButton *changeMax_ = nullptr;
    QPushButton *changeMin_ = nullptr;
    QCheckBox *grid_ = nullptr;
    bool showing_ = false;
};

// Opens the program's one axis settings dialog.
bool ShowAxisSettings(TAxisSettings &axis, bool showGridCheck, QWidget *parent = nullptr);

// "Series List": one check box per series of a chart; a change shows or
// hides its series at once.
class TActiveSeriesListForm : public QDialog {
    Q_OBJECT

public:
    TActiveSeriesListForm(const QStringList &titles, std::vector<bool> visible,
                          std::function<void(int series, bool visible)> setVisible, QWidget *parent = nullptr);

    const std::vector<bool> &Visible() const { return visible_; }
    bool OnlyActiveColumns() const;
    void Toggle(int series, bool visible);
    void Popup(int command); // TSeriesVisibilityCommand
    QListWidget *List() const { return list_; }

private:
    void Show();

    std::vector<bool> visible_;
    std::function<void(int, bool)> setVisible_;
    QListWidget *list_ = nullptr;
    QCheckBox *lockColumns_ = nullptr;
    bool filling_ = false;
};

} // namespace pelagon
