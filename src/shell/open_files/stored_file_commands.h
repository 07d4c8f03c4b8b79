#pragma once

#include "shell/open_files/open_recorder.h"
#include "shell/reconversion/reconvert_data.h"

namespace pelagon {

class IMainFormHost;

// The reconversion steps and the recorder-file view of the main window:
// text files and charts open in its child windows, and its menus, caption
// and panels follow the opened recorder.
class TFormReconversionSteps : public TReconversionSteps {
public:
    explicit TFormReconversionSteps(IMainFormHost &form) : form_(form) {}
    void ShowTextFile(const QString &fileName, bool skip) override;
    void ViewDataFile(const QString &fileName, int kind) override;

private:
    IMainFormHost &form_;
};

class TFormRecorderFilesView : public TRecorderFilesView {
public:
    explicit TFormRecorderFilesView(IMainFormHost &form) : form_(form) {}
    void ShowTextFile(const QString &fileName, bool skip) override;
    void ViewDataFile(const QString &fileName, int kind) override;
    void ChangeRecorderType(TLoggerType type, bool closeChildren) override;
    void RecorderShown() override;
    void EnableReconvertData() override;

private:
    IMainFormHost &form_;
};

// The main window's caption with an opened recorder: title, display name,
// recorder ID and data path joined by " - ".
QString RecorderCaption();

// The File menu's recorder, measurement, reconversion and import items, the
// recent lists LF and LM, the "Previous" items of View and the recorder
// backup.
void ConnectStoredFileCommands(IMainFormHost &form);

} // namespace pelagon
