#pragma once

#include <QDialog>

class QLabel;

namespace pelagon {

// The caption of the window a replacement of files on the GUI thread waits
// behind while another holder (another process, or another replacement in
// this one) has its folder.
inline constexpr char FolderWaitCaption[] = "Waiting for a folder";

// The window: the word, and Cancel, which ends the wait.
class TFolderWaitWindow : public QDialog {
    Q_OBJECT

public:
    TFolderWaitWindow(const QString &text, QWidget *parent);

    void SetText(const QString &text);
    bool Cancelled() const { return cancelled_; }

    void reject() override;

private:
    QLabel *text_;
    bool cancelled_ = false;
};

// From here on a replacement of files that finds its folder held says so
// in the event log, and on the GUI thread in that window while the event
// loop turns (timers beat, windows repaint); a worker with a window of its
// own shows the word there (TThreadFolderWaiter).
void InstallFolderWaitWindow();

} // namespace pelagon
