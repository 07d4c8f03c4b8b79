#pragma once

#include "charts/online/online_window_values.h"
#include "platform/date_time.h"
#include "platform/row_file.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pelagon {

// How a window asks the recorder for one reading.
struct TOnlineWindowPoll {
    std::uint8_t Command = 0;
    std::size_t Count = 0;
    // False: the oldest orvis answer without acknowledge.
    bool Acknowledged = true;
    // A wait inside the exchange, between the acknowledge and the reply,
    // kept also on USB.
    int ForcedWaitMs = 0;
};

// The recorder as a window sees it; the real one goes through the link.
class IOnlineWindowExchange {
public:
    virtual ~IOnlineWindowExchange() = default;
    // Command 9 before the polls; statusForm: answered with a status byte
    // rather than acknowledged.
    virtual bool StartUpCommand(bool statusForm) = 0;
    // The reply bytes r[1..n]; empty on failure or when short.
    virtual TOnlineReply Poll(const TOnlineWindowPoll &poll) = 0;
};

// The link's: SendCommandGetStatus or SendCommandAcknowledged, and
// SendCommandAckReadData or SendCommandReadData.
class TLinkOnlineWindowExchange final : public IOnlineWindowExchange {
public:
    bool StartUpCommand(bool statusForm) override;
    TOnlineReply Poll(const TOnlineWindowPoll &poll) override;
};

// The memo line of one reading: its counter, its time (shown by the
// windows with a time column) and its value texts in the window's order
// (the Vostrel CTD's five words from w1 on, unpadded).
QString OnlineMemoLine(TOnlineWindowKind kind, const QString &counter, const QString &time,
                       const QStringList &values);
// A memo line as wide as a reading of the window can make it, in the
// current time format: the window is sized to show it whole.
QString WidestOnlineMemoLine(TOnlineWindowKind kind);

// The widget-free part of an online measurement window: its files, the
// conversion of each reply into memo lines, .ONL rows and .DAD lines, and
// the counters. Runs on the GUI thread (the units may change during a run);
// the exchange is the caller's to run where it likes.
class TOnlineWindowLogic {
public:
    // recorderFile: the current <ID>.RID (two-file windows name their files
    // 0<ID>.ONL and 0<ID>.DAD beside it); dataFile: the main window's current
    // measurement file (one-file windows write its .ONL).
    TOnlineWindowLogic(TOnlineWindowKind kind, const QString &recorderFile, const QString &dataFile);
    ~TOnlineWindowLogic();
    TOnlineWindowLogic(const TOnlineWindowLogic &) = delete;
    TOnlineWindowLogic &operator=(const TOnlineWindowLogic &) = delete;

    TOnlineWindowKind Kind() const { return kind_; }
    const QString &OnlineFileName() const { return onlineName_; }
    // Empty for the one-file windows.
    const QString &EchoFileName() const { return echoName_; }

    // Keeps an earlier file set under the next backup number, creates the
    // .ONL with its header and the .DAD, and takes what the conversion needs
    // from the recorder's images. False with a message naming the file and
    // the system's reason when one could not be made or renamed; what the
    // run made is removed then.
    bool Open(TDateTime now, QString &error);

    // Whether command 9 goes first, and in which form.
    bool NeedsStartUpCommand() const;
    bool StartUpWithStatus() const;
    // The start-up command failed: the memo line; the files are closed.
    QStringList StartUpFailed();

    TOnlineWindowPoll Poll() const;
    // The pause before each poll; an unforced one is skipped on USB.
    int WaitMs() const;
    bool WaitForced() const;

    // One exchange's reply, whole or not: the memo lines it adds (a fault
    // line for an empty or short reply). False (error naming the file) when
    // a file could not be written: the run must stop; written rows stay.
    bool Accept(const TOnlineReply &reply, TDateTime now, QStringList &memo, QString &error);
    // The heading lines for the memo when the temperature unit changed
    // since the last call (temperature and 3D windows), else none.
    QStringList UnitChangeLines();

    // Closes the files; the Vostrel CTD window gives back the view option
    // it set. Runs once.
    void Close();

    bool AnyExchange() const { return exchanges_ > 0; }
    bool LastSucceeded() const { return lastSucceeded_; }
    int SampleCount() const { return samples_; }
    int FaultCount() const { return faults_; }

private:
    bool WriteRow(const QStringList &values, TDateTime now, QString &error);
    bool WriteEcho(std::initializer_list<int> bytes, QString &error);
    QStringList Reading(const TOnlineReply &r, TDateTime now, QString &error, bool &ok);

    TOnlineWindowKind kind_;
    QString folder_;
    QString baseName_;
    QStringList extensions_;
    QString onlineName_;
    QString echoName_;
    RowFile online_;
    RowFile echo_;
    bool closed_ = false;

    int samples_ = 0;
    int faults_ = 0;
    int exchanges_ = 0;
    bool lastSucceeded_ = false;
    std::uint8_t shownUnit_ = 0;
    // The form the .ONL header names (units, raw words or not): every row
    // keeps it, whatever the memo shows after a change during the run.
    TOnlineFileForm fileForm_;
    std::optional<TCoefficientSet> freeze_;
    std::optional<TOnlineReply> pairFirst_;
    std::optional<bool> viewAsBinBefore_;
};

} // namespace pelagon
