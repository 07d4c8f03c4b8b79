#pragma once

#include <QDialog>

class QFileDialog;
class QPushButton;

namespace pelagon {

// "Buy Quillane": advertises the analysis program and lets the user browse
// for its executable. Closes with OK once a valid executable was chosen.
class TOpenQuillaneForm : public QDialog {
    Q_OBJECT

public:
    explicit TOpenQuillaneForm(QWidget *parent = nullptr);

    // The executable chosen by the last Browse, when it was valid.
    QString ChosenExecutable() const { return chosen_; }
    // Hands a file to Quillane (QuillaneOpenFile).
    static void OpenFile(const QString &fileName);

    // Remembers the current directory, shows the file dialog, puts the
    // directory back; a valid executable closes the form with OK.
    void BrowseClick();
    // Opens the product page, when a host is set.
    static void Panel1Click();

    QPushButton *Browse = nullptr;

private:
    QString chosen_;
};

// The one form, made on first use.
TOpenQuillaneForm &OpenQuillaneFormInstance();
// The running program asks with the form where Quillane is, and the chart
// window hands its file over through it.
void InstallQuillaneForm();

} // namespace pelagon
