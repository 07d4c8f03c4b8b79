#pragma once

#include "shell/wizards/convert_directory.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace pelagon {

// "Source path": the folder of the directory conversion and what to show.
class TWizardConvertDirectoryForm : public QDialog {
    Q_OBJECT
public:
    explicit TWizardConvertDirectoryForm(QWidget *parent = nullptr);

    void Load(const TConvertDirectoryOptions &options);
    void StoreInto(TConvertDirectoryOptions &options) const;

    QLineEdit *PathTxt = nullptr;
    QPushButton *BrowseBtn = nullptr;
    QCheckBox *ViewOld = nullptr;
    QCheckBox *ViewDAT = nullptr;
    QCheckBox *ViewDAB = nullptr;
    QPushButton *OkBtn = nullptr;

    void accept() override;
};

// The one dialog, made on first use and kept; true on OK, options then stored.
bool ExecuteConvertDirectoryForm(TConvertDirectoryOptions &options);

} // namespace pelagon
