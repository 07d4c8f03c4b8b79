#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace pelagon {

// What putting the recorder to sleep does beyond deciding: the sleep
// sequences, the off-line announcement and the status panel. The main
// window fills them; tests record them.
struct TSleepActions {
    // The sleep sequence of the oldest recorders.
    std::function<bool()> RunOldSleepSequence;
    // The sleep of every other recorder, with the value for its state register.
    std::function<bool(int stateValue)> ActivateSleepMode;
    // Tells the user the recorder is off line and ends the connection.
    std::function<void(const QString &caption)> AnnounceOffline;
    std::function<void(const QString &text)> SetLinkPanel;
    std::function<void()> LinkClosed;
};

// "&Put Recorder in Sleep Mode": refuses a recorder that is not on line, or
// whose data has not been retrieved (the oldest ones always, the others when
// the user says so), and then chooses how the recorder goes to sleep. True
// when it sleeps or has been told off line.
bool PutRecorderToSleep(const TSleepActions &actions);

// The main window's own actions: the sleep windows, the link and the status
// bar.
TSleepActions MainWindowSleepActions(QWidget *parent, std::function<void(const QString &)> setLinkPanel);

} // namespace pelagon
