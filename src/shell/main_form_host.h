#pragma once

#include "core/model/logger_type.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>

class QAction;
class QMdiArea;
class QMenu;

namespace pelagon {

class MainFrameState;

// What the menu-command files need of the main window: its items and menus,
// its child-window area and state, and the window operations a command
// starts. TMainForm implements it and hands itself to the commands when it
// connects them, so the commands never see the window class that calls them.
class IMainFormHost {
public:
    virtual ~IMainFormHost() = default;

    // The window itself: the parent of dialogs and the receiver of the menu
    // connections, so that they end with it.
    virtual QMainWindow *Window() = 0;
    // Menu items and menus by item name; null when there is none.
    virtual QAction *MenuAction(const QString &name) const = 0;
    virtual QMenu *Menu(const QString &name) const = 0;
    virtual QMdiArea *MdiArea() const = 0;
    virtual MainFrameState &State() = 0;

    virtual void ShowLinkIndicator() = 0;
    // False while a recorder operation holds the link.
    virtual bool OpenPortAndPowerOn() = 0;
    // A worker's recorder-type change: closes the child windows and switches the type.
    virtual void SetRecorderType(TLoggerType type) = 0;
    // "New Recorder Type" (mode 0) and the wizards' step (mode -1): 1 done or skipped, 0 cancelled.
    virtual std::uint8_t SelectNewRecorderType(int mode) = 0;
    virtual void UpdateRecentList(QStringList &list, const QString &name, bool showOnly, const QString &prefix) = 0;
    virtual void ShowTextFile(const QString &fileName, bool skip) = 0;
    virtual void ViewDataFile(const QString &name, int kind) = 0;
    virtual bool FileReconvertDataExecute(const QString &dadFile, bool suppressReports) = 0;
    virtual void ImportDATFileExecute() = 0;

    // The recorder operations; mode -1 is the wizards' mode.
    virtual bool ConnectRecorder(bool skipPort, int mode) = 0;
    virtual bool RetrieveAndConvert(bool showReports, int mode) = 0;
    virtual bool StartNewMeasSeqCommand(int mode) = 0;
    virtual bool PutRecorderToSleep() = 0;

protected:
    IMainFormHost() = default;
    IMainFormHost(const IMainFormHost &) = default;
    IMainFormHost &operator=(const IMainFormHost &) = default;
};

// A host kept by a later call (a wizard step, a battery-wizard action): false
// once its window is gone.
class THostPointer {
public:
    explicit THostPointer(IMainFormHost &host) : window_(host.Window()), host_(&host) {}

    explicit operator bool() const { return !window_.isNull(); }
    IMainFormHost *operator->() const { return host_; }
    IMainFormHost &operator*() const { return *host_; }
    QMainWindow *Window() const { return window_.data(); }

private:
    QPointer<QMainWindow> window_;
    IMainFormHost *host_;
};

} // namespace pelagon
