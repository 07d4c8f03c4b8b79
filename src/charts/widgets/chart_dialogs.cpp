/*
 * Two modal dialogs for charts. TAxisSettingsDlg shows one axis through a TAxisSettingsState.
 * Prepare loads a copy of the axis into the state. Each control event reads the title and the grid
 * box back into the state, lets the state decide, and then redraws every control from it with
 * ShowState. OK writes the state into the dialog's copy, and Execute hands that copy back only
 * when the dialog is accepted. TActiveSeriesListForm keeps one visibility flag per series title
 * and shows them as check boxes; each change, from a box or from the All/None/Invert menu, goes to
 * the setVisible callback at once.
 */
#include "charts/widgets/chart_dialogs.h"

#include "charts/series_list/series_visibility.h"
#include "core/services/message_box.h"
#include "core/widgets/menu_command.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace pelagon {

// Builds a four-column grid: the title, the Automatic box, then for each end an Auto box, its
// current value as a label and a button that asks for a new one. Cancel is the default button, so
// Enter leaves the axis unchanged.
TAxisSettingsDlg::TAxisSettingsDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AxisSettingsDlg"));
    setWindowTitle(QStringLiteral("Axis Settings"));
    auto *layout = new QGridLayout(this);
    title_ = new QLineEdit(this);
    layout->addWidget(new QLabel(QStringLiteral("Title"), this), 0, 0);
    layout->addWidget(title_, 0, 1, 1, 3);
    automatic_ = new QCheckBox(QStringLiteral("Automatic"), this);
    layout->addWidget(automatic_, 1, 0);
    autoMaximum_ = new QCheckBox(QStringLiteral("Auto"), this);
    autoMaximum_->setObjectName(QStringLiteral("AutoMax"));
    maxLabel_ = new QLabel(this);
    maxLabel_->setObjectName(QStringLiteral("MaxLabel"));
    changeMax_ = new QPushButton(QStringLiteral("Change Max"), this);
    autoMinimum_ = new QCheckBox(QStringLiteral("Auto"), this);
    autoMinimum_->setObjectName(QStringLiteral("AutoMin"));
    minLabel_ = new QLabel(this);
    minLabel_->setObjectName(QStringLiteral("MinLabel"));
    changeMin_ = new QPushButton(QStringLiteral("Change Min"), this);
    layout->addWidget(new QLabel(QStringLiteral("Maximum"), this), 2, 0);
    layout->addWidget(autoMaximum_, 2, 1);
    layout->addWidget(maxLabel_, 2, 2);
    layout->addWidget(changeMax_, 2, 3);
    layout->addWidget(new QLabel(QStringLiteral("Minimum"), this), 3, 0);
    layout->addWidget(autoMinimum_, 3, 1);
    layout->addWidget(minLabel_, 3, 2);
    layout->addWidget(changeMin_, 3, 3);
    grid_ = new QCheckBox(QStringLiteral("Display Gridlines"), this);
    layout->addWidget(grid_, 4, 0, 1, 2);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
    layout->addWidget(buttons, 5, 0, 1, 4);

    // Each box handler first copies the typed title and the grid box into the state, because
    // ShowState rewrites every control from the state and would otherwise throw those edits away.
    connect(automatic_, &QCheckBox::clicked, this, [this](bool on) {
        ReadControls();
        state_.SetAutomatic(on);
        ShowState();
    });
    connect(autoMaximum_, &QCheckBox::clicked, this, [this](bool on) {
        ReadControls();
        state_.SetAutoMaximum(on);
        ShowState();
    });
    connect(autoMinimum_, &QCheckBox::clicked, this, [this](bool on) {
        ReadControls();
        state_.SetAutoMinimum(on);
        ShowState();
    });
    // The input box starts with the end's current text; when the box is cancelled (ok false),
    // nothing changes.
    connect(changeMin_, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Axis Minimum"),
                                                   QStringLiteral("Enter new minimum value:"), QLineEdit::Normal,
                                                   state_.MinLabel, &ok);
        if (ok)
            ChangeMinimum(text);
    });
    connect(changeMax_, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Axis Maximum"),
                                                   QStringLiteral("Enter new maximum value:"), QLineEdit::Normal,
                                                   state_.MaxLabel, &ok);
        if (ok)
            ChangeMaximum(text);
    });
    // OK writes into the dialog's own copy axis_, not the caller's, and the dialog stays open when
    // TryAccept refuses.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (TryAccept(axis_))
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Keeps a copy of axis for TryAccept to write into, so the caller's value stays untouched until
// Execute sees Accepted. The grid box is only hidden when showGridCheck is false; ReadControls
// still reads it into the state.
void TAxisSettingsDlg::Prepare(const TAxisSettings &axis, bool showGridCheck)
{
    axis_ = axis;
    state_.Load(axis);
    grid_->setVisible(showGridCheck);
    ShowState();
}

// Copies every field of the state into the controls, including which Auto boxes and Change buttons
// are enabled; those flags come from the state, not from this method.
void TAxisSettingsDlg::ShowState()
{
    showing_ = true;
    title_->setText(state_.Title);
    automatic_->setChecked(state_.Automatic);
    autoMaximum_->setChecked(state_.AutoMaximum);
    autoMinimum_->setChecked(state_.AutoMinimum);
    autoMaximum_->setEnabled(state_.AutoBoxesEnabled);
    autoMinimum_->setEnabled(state_.AutoBoxesEnabled);
    changeMax_->setEnabled(state_.ChangeMaximumEnabled);
    changeMin_->setEnabled(state_.ChangeMinimumEnabled);
    maxLabel_->setText(state_.MaxLabel);
    minLabel_->setText(state_.MinLabel);
    grid_->setChecked(state_.Grid);
    showing_ = false;
}

// Only the title and the grid box are read back, because the ends change only through the state's
// own methods.
void TAxisSettingsDlg::ReadControls()
{
    state_.Title = title_->text();
    state_.Grid = grid_->isChecked();
}

// The controls are redrawn before any message from the state is shown, so the dialog behind the
// box already shows the result.
void TAxisSettingsDlg::ChangeMinimum(const QString &text)
{
    ReadControls();
    const QString message = state_.ChangeMinimum(text);
    ShowState();
    if (!message.isEmpty())
        ShowKelvaraMessage(message, QString(), MB_OK | MB_ICONINFORMATION);
}

void TAxisSettingsDlg::ChangeMaximum(const QString &text)
{
    ReadControls();
    const QString message = state_.ChangeMaximum(text);
    ShowState();
    if (!message.isEmpty())
        ShowKelvaraMessage(message, QString(), MB_OK | MB_ICONINFORMATION);
}

bool TAxisSettingsDlg::TryAccept(TAxisSettings &axis)
{
    ReadControls();
    QString message;
    // On false, message says why, and TryAccept returns false so the OK handler does not close the
    // dialog.
    if (!state_.Store(axis, message)) {
        ShowKelvaraMessage(message, QString(), MB_OK | MB_ICONSTOP);
        // The end is changed through its button: the focus waits there.
        QString unused;
        // The refused end's text is not needed here; any end other than Maximum sends the focus to
        // Change Min.
        if (state_.RefusedEnd(unused) == TAxisSettingsState::TEnd::Maximum)
            changeMax_->setFocus(Qt::OtherFocusReason);
        else
            changeMin_->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

// axis is overwritten only on Accepted, which TryAccept allows only after Store succeeded; Cancel
// or closing the window leaves it as it was.
bool TAxisSettingsDlg::Execute(TAxisSettings &axis, bool showGridCheck)
{
    Prepare(axis, showGridCheck);
    if (exec() != QDialog::Accepted)
        return false;
    axis = axis_;
    return true;
}

bool ShowAxisSettings(TAxisSettings &axis, bool showGridCheck, QWidget *parent)
{
    // Each call makes a fresh dialog on the stack, so no state carries over between calls; exec
    // runs it modally.
    TAxisSettingsDlg dialog(parent);
    return dialog.Execute(axis, showGridCheck);
}

TActiveSeriesListForm::TActiveSeriesListForm(const QStringList &titles, std::vector<bool> visible,
                                             std::function<void(int, bool)> setVisible, QWidget *parent)
    : QDialog(parent), visible_(std::move(visible)), setVisible_(std::move(setVisible))
{
    setObjectName(QStringLiteral("ActiveSeriesListForm"));
    setWindowTitle(QStringLiteral("Series List"));
    // visible may not match titles: resize cuts it to one flag per title and fills any new flags
    // with true. For example, 5 titles and 3 flags give the 3 given flags plus two visible.
    visible_.resize(static_cast<std::size_t>(titles.size()), true);
    auto *layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ChartListBox1"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->addItems(titles);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(list_);
    lockColumns_ = new QCheckBox(QStringLiteral("Only show active table columns"), this);
    lockColumns_->setObjectName(QStringLiteral("LockColumnsChk"));
    layout->addWidget(lockColumns_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Show runs before itemChanged is connected, so the first fill reports nothing to the
    // callback.
    Show();
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!filling_)
            Toggle(list_->row(item), item->checkState() == Qt::Checked);
    });
    ConnectContextMenu(
        list_, this,
        [this](const QPoint &at) {
            // Each of the three actions passes its command as an int to Popup, the same path that
            // callers of the public Popup take.
            QMenu menu(this);
            for (const auto &item :
                 {std::pair{"All", TSeriesVisibilityCommand::All}, std::pair{"None", TSeriesVisibilityCommand::None},
                  std::pair{"Invert", TSeriesVisibilityCommand::Invert}})
                ConnectMenuCommand(
                    menu.addAction(QString::fromLatin1(item.first)), this,
                    [this, command = item.second] { Popup(int(command)); }, windowTitle());
            menu.exec(list_->viewport()->mapToGlobal(at));
        },
        windowTitle());
}

// Makes each row checkable and sets its box from visible_; filling_ keeps the itemChanged signals
// this causes from reaching Toggle.
void TActiveSeriesListForm::Show()
{
    filling_ = true;
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem *item = list_->item(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(visible_[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
}

bool TActiveSeriesListForm::OnlyActiveColumns() const
{
    return lockColumns_->isChecked();
}

// Out-of-range rows are ignored. The callback runs even when the flag already had that value, and
// Show then redraws every box.
void TActiveSeriesListForm::Toggle(int series, bool visible)
{
    if (series < 0 || series >= static_cast<int>(visible_.size()))
        return;
    visible_[static_cast<std::size_t>(series)] = visible;
    if (setVisible_)
        setVisible_(series, visible);
    Show();
}

// Works on a snapshot: after ApplySeriesVisibility changes the flags, only series whose flag
// differs from the snapshot reach the callback. For example, if the command turns [on, off] into
// [on, on], the callback runs once, for series 1.
void TActiveSeriesListForm::Popup(int command)
{
    const std::vector<bool> before = visible_;
    ApplySeriesVisibility(visible_, static_cast<TSeriesVisibilityCommand>(command));
    for (std::size_t i = 0; i < visible_.size(); ++i)
        if (visible_[i] != before[i] && setVisible_)
            setVisible_(static_cast<int>(i), visible_[i]);
    Show();
}

} // namespace pelagon
