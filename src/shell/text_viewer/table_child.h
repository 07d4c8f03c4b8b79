#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace pelagon {

// A read-only view of a text file in the main window's work space.
class TTableChild : public QWidget {
    Q_OBJECT

public:
    explicit TTableChild(QWidget *parent = nullptr);

    // Takes the file's name (the caller loads the text); clears the modified
    // flag and keeps the text read-only.
    void AssignFile(const QString &fileName);
    // Loads the file's lines; false when it cannot be read.
    bool LoadLines(const QString &fileName);

    // What the editor needs to show every line whole without scroll bars:
    // the longest line (tabs expanded) and all lines, with its frame and margins.
    QSize TextSize() const;

    QString FileName() const { return fileName_; }
    bool Modified() const { return modified_; }

    QPlainTextEdit *RichEdit1 = nullptr;

private:
    QString fileName_;
    bool modified_ = false;
};

} // namespace pelagon
