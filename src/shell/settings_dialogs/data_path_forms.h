/*
 * Declares four Qt dialogs for the data path settings: data file format, path definition, path
 * description and view data definition. Three of them take a state struct from data_path_dialogs.h
 * in their constructor and offer a const StoreInto that writes their values back into a caller's
 * struct. Their widgets are public pointers, null by default.
 */
#pragma once

#include "shell/settings_dialogs/data_path_dialogs.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pelagon {

class TRadioGroup;

// "Data File Format".
class TDatDefForm : public QDialog {
public:
    explicit TDatDefForm(const TDatDefState &state, QWidget *parent = nullptr);
    // Const: the dialog is left as it is, and only the given struct is written.
    void StoreInto(TDatDefState &state) const;

    QRadioButton *KRbtn = nullptr, *Drbtn = nullptr;
    QRadioButton *dmyRbtn = nullptr, *mdyRbtn = nullptr;
    TRadioGroup *DSbox = nullptr;
    QRadioButton *TColonRbtn = nullptr, *TDotRbtn = nullptr;
    QRadioButton *FtabRbtn = nullptr, *FSpaceRbtn = nullptr;
    QRadioButton *DTB1 = nullptr, *TDB2 = nullptr;
};

// "Path Definition".
class TSetDirDlg : public QDialog {
public:
    explicit TSetDirDlg(const TSetDirState &state, QWidget *parent = nullptr);
    void StoreInto(TSetDirState &state) const;

    // The folder browser of "Add data path" (tests replace it): the chosen
    // folder, empty when cancelled.
    std::function<QString(const QString &start)> BrowseFolder;

    QRadioButton *DRbtn = nullptr, *URbtn = nullptr;
    QComboBox *Pedit = nullptr;
    QComboBox *PathLys = nullptr;
    QCheckBox *CBUserDir = nullptr;
    QPushButton *AddBtn = nullptr, *EditBtn = nullptr, *DeleteBtn = nullptr;
    QLabel *TypeDirLbl = nullptr, *DataDirLbl = nullptr;

private:
    void ShowList();
    void UpdateEnabled();
    // The dialog's own copy of the state passed to the constructor, kept apart from the caller's
    // struct.
    TSetDirState state_;
};

// "Path description".
class TPLys : public QDialog {
public:
    explicit TPLys(const QString &text, QWidget *parent = nullptr);
    QLineEdit *PL = nullptr;
};

// "View Data Definition".
class TConvDefForm : public QDialog {
public:
    explicit TConvDefForm(const TConvDefState &state, QWidget *parent = nullptr);
    void StoreInto(TConvDefState &state) const;

    QCheckBox *VDAT = nullptr, *VTSD = nullptr, *VROC = nullptr, *VDT = nullptr, *VDAS = nullptr, *OnlBin = nullptr;
};

} // namespace pelagon
