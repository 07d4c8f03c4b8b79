#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QPushButton;

namespace pelagon {

// "Select previous conversion" without widgets: the files of a folder that
// match a mask, sorted by the number their names begin with, the first
// selected; OK only while one is.
struct TSelectPreviousDatState {
    QStringList Files;
    int Selected = -1;

    void Load(const QString &folder, const QString &mask);
    bool OkEnabled() const { return Selected >= 0 && Selected < Files.size(); }
    QString Chosen() const { return OkEnabled() ? Files.at(Selected) : QString(); }
};

// The thin view: a read-only drop-down list, "OK" and "Cancel".
class TSelectPreviousDatForm : public QDialog {
    Q_OBJECT

public:
    explicit TSelectPreviousDatForm(QWidget *parent = nullptr);
    // The modal result: 1 OK, 2 Cancel. The chosen name is DatFiles' text.
    int Execute(const QString &folder, const QString &mask);

    QComboBox *DatFiles = nullptr;
    QPushButton *OkBtn = nullptr;

private:
    TSelectPreviousDatState state_;
};

// Where the choice goes instead of the screen (tests): given the state as
// loaded, true with the chosen name for OK. An empty sink restores the
// dialog; the previous one comes back.
using TSelectPreviousSink = std::function<bool(const TSelectPreviousDatState &state, QString &chosen)>;
TSelectPreviousSink SetSelectPreviousSink(TSelectPreviousSink sink);

// Lets the user pick a file of folder matching mask; true with its name
// (without folder) on OK.
bool SelectPreviousFile(const QString &folder, const QString &mask, QString &chosen, QWidget *parent = nullptr);

} // namespace pelagon
