/*
 * Builds and runs the data file format, path definition, path description and view data dialogs.
 * Each Execute function loads a state struct and shows its form centred. Only on OK does it read
 * the controls back with StoreInto and call the state's Store. The path dialog edits a working
 * copy of the path list through its Add, Edit and Delete buttons and redraws both combo boxes from
 * that copy after each change, so the copy, not the widgets, holds the list.
 */
#include "shell/settings_dialogs/data_path_forms.h"

#include "core/widgets/radio_group.h"
#include "shell/settings_dialogs/settings_dialog_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pelagon {

namespace {

// Two exclusive choices in a box of their own.
void Pair(QBoxLayout *layout, QWidget *parent, const QString &title, const char *firstName, const QString &first,
          const char *secondName, const QString &second, bool secondChosen, QRadioButton *&a, QRadioButton *&b)
{
    // A box with an empty title, as in the path dialog, still parents the two buttons so they
    // exclude each other.
    auto *box = new QGroupBox(title, parent);
    auto *inner = new QVBoxLayout(box);
    a = new QRadioButton(first, box);
    a->setObjectName(QString::fromLatin1(firstName));
    b = new QRadioButton(second, box);
    b->setObjectName(QString::fromLatin1(secondName));
    inner->addWidget(a);
    inner->addWidget(b);
    (secondChosen ? b : a)->setChecked(true);
    layout->addWidget(box);
}

} // namespace

TDatDefForm::TDatDefForm(const TDatDefState &state, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DatDefForm"));
    setWindowTitle(QStringLiteral("Data File Format"));
    // Two columns of choices: stacked in one, the six boxes made a dialog
    // taller than the main window's room between its menu bar and status bar.
    auto *layout = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    layout->addLayout(columns);
    const TDataFilePrefs &p = state.Prefs;
    // In each pair the first button stands for 0 and the second for 1, matching the prefs;
    // StoreInto maps them back the same way.
    Pair(left, this, QStringLiteral("Decimal point"), "KRbtn", QStringLiteral("Comma ( , )"), "Drbtn",
         QStringLiteral("Dot ( . )"), p.DecimalPointPref != 0, KRbtn, Drbtn);
    Pair(left, this, QStringLiteral("Date format"), "dmyRbtn", QStringLiteral("dd mm yy"), "mdyRbtn",
         QStringLiteral("mm dd yy"), p.DateOrderPref != 0, dmyRbtn, mdyRbtn);
    DSbox = new TRadioGroup(QStringLiteral("DSbox"), QStringLiteral("Date separation"),
                            {QStringLiteral("Dot    (.)"), QStringLiteral("Slash (/)"), QStringLiteral("Dash (-)")},
                            this);
    DSbox->SetItemIndex(p.DateSeparatorPref);
    left->addWidget(DSbox);
    left->addStretch(1);
    Pair(right, this, QStringLiteral("Time separation"), "TColonRbtn", QStringLiteral("Colon ( : ) "), "TDotRbtn",
         QStringLiteral("Dot ( . )"), p.TimeSeparatorPref != 0, TColonRbtn, TDotRbtn);
    Pair(right, this, QStringLiteral("Field separation"), "FtabRbtn", QStringLiteral(" Tab"), "FSpaceRbtn",
         QStringLiteral(" Space"), p.FieldSeparationPref != 0, FtabRbtn, FSpaceRbtn);
    Pair(right, this, QStringLiteral("Date and time"), "DTB1", QStringLiteral("Joined date and time "), "TDB2",
         QStringLiteral("Separate date and time"), p.SeparateDateTimePref != 0, DTB1, TDB2);
    right->addStretch(1);
    // A blank-separated file cannot hold a date and time joined by a blank.
    connect(DTB1, &QRadioButton::clicked, this, [this] { FtabRbtn->setChecked(true); });
    connect(FSpaceRbtn, &QRadioButton::clicked, this, [this] { TDB2->setChecked(true); });
    AddOkCancel(this, layout);
}

void TDatDefForm::StoreInto(TDatDefState &state) const
{
    TDataFilePrefs &p = state.Prefs;
    p.DateOrderPref = dmyRbtn->isChecked() ? 0 : 1;
    // A group with nothing chosen yields -1, which is stored as 0.
    p.DateSeparatorPref = std::uint8_t(std::max(0, DSbox->ItemIndex()));
    p.TimeSeparatorPref = TColonRbtn->isChecked() ? 0 : 1;
    p.FieldSeparationPref = FtabRbtn->isChecked() ? 0 : 1;
    // Space yields separate even if the joined button were still checked.
    p.SeparateDateTimePref = !DTB1->isChecked() || p.FieldSeparationPref == 1 ? 1 : 0;
    p.DecimalPointPref = KRbtn->isChecked() ? 0 : 1;
}

// state_ is a working copy: the buttons change it, and Cancel drops it with the dialog.
TSetDirDlg::TSetDirDlg(const TSetDirState &state, QWidget *parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("SetDirDlg"));
    setWindowTitle(QStringLiteral("Path Definition"));
    auto *layout = new QVBoxLayout(this);
    QRadioButton *first = nullptr;
    QRadioButton *second = nullptr;
    Pair(layout, this, QString(), "DRbtn", QStringLiteral("Default path structure"), "URbtn",
         QStringLiteral("User defined paths"), state.UserDefined, first, second);
    DRbtn = first;
    URbtn = second;
    TypeDirLbl = new QLabel(QStringLiteral("Type directory: ") + state.TypeDirectory, this);
    DataDirLbl = new QLabel(QStringLiteral("Data directory: ") + state.DataDirectoryExample, this);
    layout->addWidget(TypeDirLbl);
    layout->addWidget(DataDirLbl);
    layout->addWidget(new QLabel(QStringLiteral("Data directory"), this));
    Pedit = new QComboBox(this);
    Pedit->setObjectName(QStringLiteral("Pedit"));
    layout->addWidget(Pedit);
    layout->addWidget(new QLabel(QStringLiteral("Description"), this));
    PathLys = new QComboBox(this);
    PathLys->setObjectName(QStringLiteral("PathLys"));
    layout->addWidget(PathLys);
    CBUserDir = new QCheckBox(QStringLiteral("Create recorder directories"), this);
    CBUserDir->setChecked(state.CreateRecorderDirs);
    layout->addWidget(CBUserDir);
    auto *buttons = new QHBoxLayout;
    AddBtn = new QPushButton(QStringLiteral("Add data path"), this);
    EditBtn = new QPushButton(QStringLiteral("Edit description"), this);
    DeleteBtn = new QPushButton(QStringLiteral("Delete datapath"), this);
    for (QPushButton *button : {AddBtn, EditBtn, DeleteBtn}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    AddOkCancel(this, layout);

    // AddBtn picks its folder through this member; an empty result means the picker was cancelled.
    BrowseFolder = [this](const QString &start) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Select"), start);
    };
    // Both combos share one selection: picking a path or a description selects that entry, and
    // ShowList moves the other combo to match. An index of -1 is ignored.
    const auto follow = [this](int index) {
        if (index < 0)
            return;
        state_.List.Selected = index;
        ShowList();
    };
    connect(Pedit, &QComboBox::activated, this, follow);
    connect(PathLys, &QComboBox::activated, this, follow);
    connect(URbtn, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] {
        const QString folder = BrowseFolder(state_.AddStartFolder());
        // Cancelling either the folder picker or the description box adds nothing.
        if (folder.isEmpty())
            return;
        QString description;
        if (!AskPathDescription(description))
            return;
        state_.Add(folder, description);
        ShowList();
    });
    connect(EditBtn, &QPushButton::clicked, this, [this] {
        // The description box starts empty, not with the current description.
        QString description;
        if (!AskPathDescription(description))
            return;
        state_.EditDescription(description);
        ShowList();
    });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] {
        // Delete does nothing with fewer than two entries; ShowList redraws either way.
        state_.Delete();
        ShowList();
    });
    ShowList();
    UpdateEnabled();
}

void TSetDirDlg::ShowList()
{
    // Both combos are rebuilt from the lists entry for entry, so index i is the same entry in
    // each; then both show Selected.
    Pedit->clear();
    Pedit->addItems(state_.List.Paths);
    PathLys->clear();
    PathLys->addItems(state_.List.Descriptions);
    Pedit->setCurrentIndex(state_.List.Selected);
    PathLys->setCurrentIndex(state_.List.Selected);
}

void TSetDirDlg::UpdateEnabled()
{
    // The list, its buttons and the subdirectory box serve user paths only. The two labels
    // describe the default structure, so they are enabled the other way round.
    const bool user = URbtn->isChecked();
    for (QWidget *widget : std::initializer_list<QWidget *>{Pedit, PathLys, CBUserDir, AddBtn, EditBtn, DeleteBtn})
        widget->setEnabled(user);
    TypeDirLbl->setEnabled(!user);
    DataDirLbl->setEnabled(!user);
}

void TSetDirDlg::StoreInto(TSetDirState &state) const
{
    // The list comes from the working copy the buttons changed; the radio and check states come
    // from the controls.
    state.List = state_.List;
    state.UserDefined = URbtn->isChecked();
    state.CreateRecorderDirs = CBUserDir->isChecked();
}

TPLys::TPLys(const QString &text, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PLys"));
    setWindowTitle(QStringLiteral("Path description"));
    auto *layout = new QVBoxLayout(this);
    PL = new QLineEdit(text, this);
    PL->setObjectName(QStringLiteral("PL"));
    layout->addWidget(PL);
    AddOkCancel(this, layout);
    // Focus goes to the edit so typing starts there.
    PL->setFocus();
}

TConvDefForm::TConvDefForm(const TConvDefState &state, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConvDefForm"));
    setWindowTitle(QStringLiteral("View Data Definition"));
    auto *layout = new QVBoxLayout(this);
    const auto check = [this, layout](const char *name, const QString &caption, bool checked) {
        auto *box = new QCheckBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(checked);
        layout->addWidget(box);
        return box;
    };
    VDAT = check("VDAT", QStringLiteral("View Data Trend  (*.DAT) after ReConversion"), state.VDAT);
    VTSD = check("VTSD", QStringLiteral("View Time Synchrone Data  (*.TSD) after ReConversion"), state.VTSD);
    VROC = check("VROC", QStringLiteral("View Rate Of Change data  (*.ROC) after ReConversion"), state.VROC);
    VDT = check("VDT", QStringLiteral("View Data Trend  (*.DAT) after Conversion"), state.VDT);
    VDAS = check("VDAS", QStringLiteral("View Data Trend  (*.DAT) after Measurement Sequence Selection"), state.VDAS);
    OnlBin = check("OnlBin", QStringLiteral("View Online data as BIN"), state.OnlBin);
    // Hidden and disabled for types without online binary view. Its value is still read back, and
    // TConvDefState::Store then ignores it.
    OnlBin->setVisible(state.OnlBinShown);
    OnlBin->setEnabled(state.OnlBinShown);
    AddOkCancel(this, layout);
}

void TConvDefForm::StoreInto(TConvDefState &state) const
{
    state.VDAT = VDAT->isChecked();
    state.VTSD = VTSD->isChecked();
    state.VROC = VROC->isChecked();
    state.VDT = VDT->isChecked();
    state.VDAS = VDAS->isChecked();
    state.OnlBin = OnlBin->isChecked();
}

bool ExecuteDatDefForm()
{
    TDatDefState state;
    state.Load();
    TDatDefForm form(state, DialogParent());
    // Cancel returns before StoreInto, so nothing is stored.
    if (!RunCentred(form))
        return false;
    form.StoreInto(state);
    state.Store();
    return true;
}

bool ExecuteSetDirDlg()
{
    TSetDirState state;
    state.Load();
    TSetDirDlg dialog(state, DialogParent());
    if (!RunCentred(dialog))
        return false;
    // StoreInto takes the edited list from the dialog's working copy before Store writes it out.
    dialog.StoreInto(state);
    state.Store();
    return true;
}

bool AskPathDescription(QString &text)
{
    // The box is parented to the dialog showing modally, such as the path dialog, when there is
    // one, so it sits over that dialog.
    TPLys dialog(text, QApplication::activeModalWidget() ? QApplication::activeModalWidget() : DialogParent());
    if (!RunCentred(dialog))
        return false;
    // Text goes back only on OK; on Cancel the caller's text stays as it was.
    text = dialog.PL->text();
    return true;
}

bool ExecuteConvDefForm()
{
    TConvDefState state;
    state.Load();
    TConvDefForm form(state, DialogParent());
    if (!RunCentred(form))
        return false;
    form.StoreInto(state);
    state.Store();
    return true;
}

} // namespace pelagon
