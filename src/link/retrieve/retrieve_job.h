#pragma once

#include "link/download/data_stats.h"

#include <QString>

#include <cstdint>
#include <mutex>

namespace pelagon {

// The caption of the retrieve window's one button, which stops the
// download and cancels a wait for a held folder.
inline constexpr char RetrieveCancelCaption[] = "Cancel data retrieval ";

// Where the retrieval reports: the retrieve window's log, counters and
// progress bar, and the main window's status bar. The running program posts
// to the windows; tests record.
class IRetrieveView : public IDataStats {
public:
    // Adds a line; it is line LineCount() was before (from 0).
    virtual void AddLine(const QString &text) = 0;
    // Replaces that line (a step's own, which gets its ending there however
    // many lines came after it: a wait's word stays); adds one when there
    // is no such line.
    virtual void ReplaceLine(int line, const QString &text) = 0;
    virtual int LineCount() = 0;
    // The packet statistics texts on or off.
    virtual void EnableStatistics(bool on) = 0;
    virtual void SetStatusText(const QString &text, std::int32_t panel) = 0;
};

// Posts to the retrieve window (TData2PC_GuiUpdate) and remembers the
// progress it set, so that reading it back needs no trip to the window.
class TPostingRetrieveView final : public IRetrieveView {
public:
    void AddLine(const QString &text) override;
    void ReplaceLine(int line, const QString &text) override;
    int LineCount() override;
    void EnableStatistics(bool on) override;
    void SetStatusText(const QString &text, std::int32_t panel) override;

    void SetRequestedBytes(const QString &text) override;
    void SetReceivedBytes(const QString &text) override;
    void SetRequestedPacks(const QString &text) override;
    void SetErrors(const QString &text) override;
    void SetResentPacks(const QString &text) override;
    void SetReceivedPacks(const QString &text) override;
    void SetRetrievalTime(const QString &text) override;
    void SetTotalTime(const QString &text) override;
    int GetProgressMax() override;
    void SetProgressMax(int value) override;
    void SetProgressPosition(int value) override;
    int GetProgressPosition() override;

private:
    std::mutex lock_;
    int lines_ = 0;
    int max_ = 0;
    int position_ = 0;
};

// The parameter block of one retrieval.
struct TRetrieveParams {
    bool TestRetrieval = false; // 200 bytes, ending after the report
    bool UserByteCount = false; // the user's own byte count, when the retrieve question chose one
    std::int32_t BytesReceived = 0;
    std::int32_t BytesRequested = 0;
};

// How the job ended.
enum class TRetrieveOutcome {
    Ended,      // the road ran to its end (or to the test retrieval's end)
    Declined,   // the ID did not match and the user said No
    Stopped,    // the user stopped the download
    Faulted,    // a link fault; the fault end ran
    NotStarted, // an earlier or interrupted download could not be kept: nothing downloaded
    WriteFailed, // the disk refused the download, or it could not take the .DAD's name: what it
                 // took is kept aside, nothing converted
};

// The retrieval job, on the calling thread: checks the recorder's ID,
// downloads into <seq><ID>.DAD.part, and when bytes came keeps an earlier
// download under a number and renames the new one to <seq><ID>.DAD; writes
// the .MIT, converts, writes the .CIT when the conversion's files are in
// place (ConnectState().ResultsConverted says so), marks the data retrieved
// in the recorder. When no byte came, however the download ended, or the disk
// refused the download, nothing is converted and the earlier download and its
// results stay as they were. Each way it ends without its download in place
// is told in one box naming the file and the reason.
// Throws what escapes it; RetrieveThreadBody catches.
TRetrieveOutcome RunRetrieveJob(TRetrieveParams &params, IRetrieveView &view);

// The worker thread's body: the job with the stop flag cleared before and
// after, an escaping error written to the event log and the window and shown
// in a box ("Unhandled error occured"); fills the block's byte counts and
// returns the modal result the window is closed with (ModalResultOk when
// bytes came and took the .DAD's name, else ModalResultFault).
int RetrieveThreadBody(TRetrieveParams &params, IRetrieveView &view);

// Moves an earlier download at dadPath and its .MIT aside, in the same
// folder, to "k#" + its name with the smallest free k from 1 to 100. True
// when nothing is left under dadPath, *keptAs the download's new name (empty
// when there was none); false when the files could not be moved (all names
// taken, or the move refused), and they are then left as they were, with
// *errorText naming the file and the reason.
bool RenameEarlierDownload(const QString &dadPath, QString *errorText = nullptr, QString *keptAs = nullptr);
// True when RenameEarlierDownload would find a number for it (or there is
// nothing to move); else false with *errorText as it would say.
bool EarlierDownloadCanBeKept(const QString &dadPath, QString *errorText = nullptr);

// The name a download is written under while it runs: the .DAD's name +
// ".part". Only a download that ended with bytes is renamed to the .DAD, so
// a download the program did not live to finish is never taken for a whole
// one.
QString DownloadInProgressName(const QString &dadPath);
// A download in progress left by a run that ended before it (the program was
// killed, the machine went down) is moved aside like an earlier download, to
// "k#" + its name. True when nothing is left under the in-progress name,
// *keptAs the moved name (empty when there was none); false when it cannot be
// moved, with *errorText naming the file and the reason.
bool KeepInterruptedDownload(const QString &dadPath, QString *keptAs, QString *errorText);

} // namespace pelagon
