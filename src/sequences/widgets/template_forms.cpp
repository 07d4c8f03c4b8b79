/*
 * Builds the two template dialogs: one edits a template description, the other selects a template
 * from four drop-down lists that always show the same row. Both run modally on the stack and
 * return true only on OK. The selector works on a TTemplateListState. A change in any list calls
 * Select. The edit button runs the description form over the selector through EditDescription. The
 * delete button calls Delete. After an edit or delete the lists are refilled from the state.
 * InstallTemplateDialogs stores a parent and registers both forms with SetTemplateViews, so later
 * requests open them over that parent.
 */
#include "sequences/widgets/template_forms.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace pelagon {

namespace {

// A function-local static, so it is built on first use. Being a QPointer, it turns null when the
// stored widget is destroyed, and the forms then open without a parent.
QPointer<QWidget> &Parent()
{
    static QPointer<QWidget> parent;
    return parent;
}

} // namespace

bool RunTemplateDescriptionForm(QWidget *parent, TTemplateDescriptionPrompt &prompt)
{
    // The dialog lives on the stack, and every widget below is parented to it, so all of them are
    // deleted when the function returns.
    QDialog dialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    dialog.setWindowTitle(prompt.Caption);
    auto *layout = new QVBoxLayout(&dialog);
    auto *nameRow = new QHBoxLayout;
    auto *label1 = new QLabel(QStringLiteral("Template Name: "), &dialog);
    auto *labelFName = new QLabel(prompt.TemplateName, &dialog);
    labelFName->setObjectName(QStringLiteral("LabelFName"));
    // When ShowName is false, both the caption and the name are hidden and the row stays empty.
    label1->setVisible(prompt.ShowName);
    labelFName->setVisible(prompt.ShowName);
    nameRow->addWidget(label1);
    nameRow->addWidget(labelFName);
    nameRow->addStretch();
    layout->addLayout(nameRow);
    layout->addWidget(new QLabel(QStringLiteral("Template Description: "), &dialog));
    // The edit starts from prompt.Text. The prompt is written back only after OK, so on Cancel it
    // keeps its old text.
    auto *pl = new QLineEdit(prompt.Text, &dialog);
    pl->setObjectName(QStringLiteral("PL"));
    layout->addWidget(pl);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("OKBtn"));
    // As default button, OK is pressed by Enter typed in the line edit.
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("Button1"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    prompt.Text = pl->text();
    return true;
}

bool RunSelectTemplateForm(QWidget *parent, TTemplateListState &state)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Select Template"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *box = new QGroupBox(QStringLiteral("Template list"), &dialog);
    auto *grid = new QGridLayout(box);
    // names, heads and lists share one index: entry i is column i of the grid, with its heading in
    // row 0 and its list in row 1.
    const std::array<const char *, 4> names{"TemplateName", "TemplateLys", "IT", "PRT"};
    const std::array<QString, 4> heads{QStringLiteral("Template name"), QStringLiteral("Description"),
                                       QStringLiteral("Interval Type"), QStringLiteral("Primary Recorder Type")};
    std::array<QComboBox *, 4> lists{};
    for (std::size_t i = 0; i < lists.size(); ++i) {
        lists[i] = new QComboBox(box);
        lists[i]->setObjectName(QString::fromLatin1(names[i]));
        grid->addWidget(new QLabel(heads[i], box), 0, int(i));
        grid->addWidget(lists[i], 1, int(i));
    }
    // Interval type and recorder type are shown, not chosen from.
    lists[2]->setEnabled(false);
    lists[3]->setEnabled(false);
    layout->addWidget(box);

    auto *buttons = new QHBoxLayout;
    auto *editDesc = new QPushButton(QStringLiteral("Edit description"), &dialog);
    editDesc->setObjectName(QStringLiteral("EditDescBtn"));
    auto *del = new QPushButton(QStringLiteral("Delete template"), &dialog);
    del->setObjectName(QStringLiteral("DeleteTemplatebtn"));
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("OKBtn"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("CanselBtn"));
    for (QPushButton *button : {editDesc, del, ok, cancel}) {
        // With no auto-default button, Enter presses none of them, so a focused "Delete template"
        // is never triggered by the keyboard's Enter.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    // Changing one list's entry selects the same entry in the others; the
    // guard keeps those changes from answering back.
    bool filling = false;
    // Puts every list on the state's selected row. The flag keeps each setCurrentIndex from
    // re-entering the change handler and calling Select again.
    const auto select = [&] {
        filling = true;
        for (QComboBox *list : lists)
            list->setCurrentIndex(state.Selected());
        filling = false;
    };
    // Clearing a list signals index -1, and adding items to an empty list signals index 0. The
    // flag keeps both from reaching state.Select, which would otherwise move the selection to row
    // 0. select() then restores the stored row.
    const auto fill = [&] {
        filling = true;
        const TTemplateList &list = state.List();
        const std::array<const QStringList *, 4> columns{&list.Names, &list.Descs, &list.Types, &list.Models};
        for (std::size_t i = 0; i < lists.size(); ++i) {
            lists[i]->clear();
            lists[i]->addItems(*columns[i]);
        }
        filling = false;
        select();
    };
    for (QComboBox *list : lists)
        QObject::connect(list, &QComboBox::currentIndexChanged, &dialog, [&](int index) {
            // A negative index comes only from a list left empty or cleared, and there is no row
            // to select.
            if (filling || index < 0)
                return;
            // The state is updated first and the lists then follow it. For example, picking row 2
            // in Description also puts Template name, Interval Type and Primary Recorder Type on
            // row 2.
            state.Select(index);
            select();
        });
    QObject::connect(editDesc, &QPushButton::clicked, &dialog, [&] {
        // EditDescription is given a callback that opens the description form parented to this
        // dialog. Only a true result refills the lists, so an edited description shows at once.
        if (state.EditDescription([&dialog](TTemplateDescriptionPrompt &prompt) {
                return RunTemplateDescriptionForm(&dialog, prompt);
            }))
            fill();
    });
    QObject::connect(del, &QPushButton::clicked, &dialog, [&] {
        // Nothing happens unless the state allows a deletion.
        if (!state.CanDelete())
            return;
        state.Delete();
        fill();
    });
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Filled before exec so the lists already hold the templates when the dialog first shows.
    fill();
    // Edits and deletions act on the state at once, so they remain in it even when the dialog is
    // closed with Cancel.
    return dialog.exec() == QDialog::Accepted;
}

void InstallTemplateDialogs(QWidget *parent)
{
    // The lambdas below read Parent() each time they run, so a later call of this function changes
    // the parent used by forms already registered.
    Parent() = parent;
    SetTemplateViews([](TTemplateDescriptionPrompt &prompt) { return RunTemplateDescriptionForm(Parent().data(), prompt); },
                     [](TTemplateListState &state) { return RunSelectTemplateForm(Parent().data(), state); });
}

} // namespace pelagon
