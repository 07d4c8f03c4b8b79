#pragma once

#include "core/model/logger_type.h"
#include "platform/register_image.h"

#include <QString>

#include <cstdint>

namespace pelagon {

// Where the connect sequence reports: the connect window's log and the main
// window's status bar. The running program posts to the windows; tests
// record.
class IConnectView {
public:
    virtual ~IConnectView() = default;
    virtual void AddLine(const QString &text) = 0;
    // Replaces the last line; adds one when the log is empty.
    virtual void ReplaceLastLine(const QString &text) = 0;
    virtual void EnableCancel(bool flag) = 0;
    virtual void SetStatusText(const QString &text, std::int32_t panel) = 0;
};

// Posts to the connect window and the main window (TF10GuiUpdate).
class TPostingConnectView final : public IConnectView {
public:
    void AddLine(const QString &text) override;
    void ReplaceLastLine(const QString &text) override;
    void EnableCancel(bool flag) override;
    void SetStatusText(const QString &text, std::int32_t panel) override;
};

// Added to the connect's closing message (and logged) when the recorder's
// clock could not be read: the clock files keep that reading as not valid and
// no drift is worked out from it.
inline constexpr char ClockNotReadText[] = "The recorder clock could not be read!\rNo clock drift was calculated";

// What a connection leaves for the rest of the program besides the images,
// the current recorder and the link state.
struct TConnectState {
    QString ConnectionTimeText; // "ddddd tt" of the last successful wake-up
    QString RecorderBaseName;   // data path + recorder ID
    QString RidPath;
    QString RbdPath;
    QString MidPath;
    bool HasData = false;
    bool DataRetrieved = false;
    bool Measuring = false;
    bool NothingToRetrieve = true;
    bool CrcFaultAccepted = false; // two equal reads stood in for a failed CRC
    bool ClockValid = false;
    // The retrieve question's user byte count choice; cleared where the
    // recorder's state makes it stale.
    bool UserByteCountChosen = false;
    std::int32_t UserByteCount = 0;
    bool Connected = false;
    // The last retrieval's conversion put its result files in place: they,
    // and their .CIT, are that retrieval's.
    bool ResultsConverted = false;
};

TConnectState &ConnectState();
// Back to the state of a fresh start (tests).
void ResetConnectState();

// The image and file helpers of the connection, register n at index n,
// over the current type's information-image length.
void CopyReceiveBufferToRid();
void CopyRidImageToMid();
void CopyRidImageToListing();
void CopyReceiveBufferToNewImage();
bool CompareNewImageWithReadBack();
bool TestRidCrc();
void SetRecorderNumberFromRid();
void SetMeasurementBaseName();
bool WriteRidFile();
bool WriteMidFile();
bool WriteMedFile();
bool WriteMrdFile();

// The current recorder's folder: the user's own data directory when one is in
// use, with a folder per recorder below it when the user wants that;
// otherwise a folder per recorder under the data directory.
QString RecorderFolderPath();

// For the Vostrel Orvi: whether register 11 of image names an EEPROM size its
// firmware generation comes with. Always true for other types and for the
// generations without a choice of sizes.
bool OrviEepromSizeKnown(const RegisterImage &image);

// The readable calibration report of the current recorder and its constant
// list beside it, in the form its type needs; true when both were written.
bool WriteConnectCalibrationReport(const QString &rciFileName);

// The connect sequence, on the calling thread: wakes the recorder, checks
// it, reads its images and clock, writes its files and reports, and leaves
// it on line. True when connected. quiet keeps the state message back for a
// sleeping recorder.
bool RunConnectSequence(bool quiet, IConnectView &view);

// The worker thread's body: the sequence with the stop flag cleared before
// and after, an escaping error shown as "Unhandled error occured". Returns
// the modal result the window is closed with (ModalResultOk or
// ModalResultFault); the caller posts it.
int ConnectThreadBody(bool quiet, IConnectView &view);

} // namespace pelagon
