#pragma once

#include "core/services/gui_posting.h"

#include <QDialog>

class QPushButton;
class QTextEdit;

namespace pelagon {

// "Erase Total Flash in Sarvo-F ": the erase worker's log. Close stays
// disabled while the flash is erased: an erase broken off would leave it half
// erased.
class TETMSFForm : public QDialog, public IF9FormReceiver {
    Q_OBJECT

public:
    explicit TETMSFForm(QWidget *parent = nullptr);
    ~TETMSFForm() override;

    void AddLine(std::unique_ptr<TF9Form_Text> record) override;
    void ReplaceLastLine(std::unique_ptr<TF9Form_Text> record) override;
    void SetResult(int result) override;

    QString LogText() const;
    QPushButton *CloseButton() const { return Button1; }

    // Esc and the window's close work only as Close does.
    void reject() override;

private:
    QTextEdit *SMW = nullptr;
    QPushButton *Button1 = nullptr;
};

// Erases the flash recorder's whole flash in a worker behind the window;
// true when all pages and sectors were erased (Link().FlashErase holds how
// far it came).
bool EraseTotalFlashWithProgress(QWidget *parent = nullptr);

} // namespace pelagon
