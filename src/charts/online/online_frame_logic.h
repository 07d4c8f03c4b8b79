#pragma once

#include "charts/online/online_file_form.h"
#include "conversion/out_of_range/oor_tests.h"
#include "core/model/logger_type.h"
#include "core/results/data_table.h"
#include "platform/date_time.h"
#include "platform/row_file.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pelagon {

// Which recorder family or command a frame watches; each has its own poll,
// reply layout, rows and echo.
enum class TOnlineFrameKind {
    TarnelBinaryTemperaturePressure, // types 33, 34
    TarnelTransmitEcho,              // 33
    TarnelRxTransmitEcho,            // 34
    TarnelCommand1,                  // 34
    TarnelCommand2,                  // 34
    VostrelTD,                       // 31
    VostrelQVJX,                     // 1, 30
    QuorvanPrimary,                  // 32
    QuorvanSecondary,                // 32
    Temperature,                     // 2, 4, 5, 16, T variant
    TemperaturePressure,             // 2, 4, 5, 16
};

// The frame for the plain online command of a recorder type; nothing when
// the type has no frame.
std::optional<TOnlineFrameKind> OnlineFrameKindFor(int type, bool tVariant);

// How a frame asks the recorder for one reading.
struct TOnlinePollRequest {
    // Sends command with acknowledge and reads count bytes; a streaming
    // frame sends nothing and only reads.
    std::uint8_t Command = 0;
    std::size_t Count = 0;
    bool Streamed = false;
};

// The reply bytes r[1..n] of one exchange (index 0 is r[1]); empty when the
// exchange failed.
using TOnlineReply = std::vector<std::uint8_t>;

// The recorder as a frame sees it; the real one goes through the link.
class IOnlineExchange {
public:
    virtual ~IOnlineExchange() = default;
    // Command 9 with its status.
    virtual bool SetUpCommand() = 0;
    // Command with acknowledge, then count bytes; empty on failure.
    virtual TOnlineReply AckRead(std::uint8_t command, std::size_t count) = 0;
    // count bytes the recorder streams, no command; empty when short.
    virtual TOnlineReply ReadStreamed(std::size_t count) = 0;
    // One byte to the recorder (ends a stream).
    virtual void WriteByte(std::uint8_t byte) = 0;
};

// The link's: SendCommandGetStatus, SendCommandAckReadData and the port.
class TLinkOnlineExchange final : public IOnlineExchange {
public:
    bool SetUpCommand() override;
    TOnlineReply AckRead(std::uint8_t command, std::size_t count) override;
    TOnlineReply ReadStreamed(std::size_t count) override;
    void WriteByte(std::uint8_t byte) override;
};

// The Tarnel transmitters' conversion of one raw temperature and pressure:
// temperature in the temperature unit, pressure or depth in the pressure unit.
struct TTarnelValues {
    long double Temperature = 0;
    long double Pressure = 0;
};
TTarnelValues ConvertTarnelSample(std::uint16_t rawT, std::uint16_t rawP);

// The widget-free part of an online frame: its files and tables, set-up,
// the handling of one reply and the end. Runs on the GUI thread; the
// exchange itself is the caller's to run where it likes (Request, then
// Accept with the reply).
class TOnlineFrameLogic {
public:
    // recorderFile: the current recorder's <ID>.RID; dataFile: the main
    // window's current data file (the transmit-echo frames' .TXD/.RXD).
    TOnlineFrameLogic(TOnlineFrameKind kind, bool showBinary, const QString &recorderFile,
                      const QString &dataFile);
    ~TOnlineFrameLogic();
    TOnlineFrameLogic(const TOnlineFrameLogic &) = delete;
    TOnlineFrameLogic &operator=(const TOnlineFrameLogic &) = delete;

    TOnlineFrameKind Kind() const { return kind_; }
    // "." + each extension; the first names the echo file.
    const QStringList &Extensions() const { return extensions_; }
    QString FilePath(int extensionIndex) const;

    // Command 9 where the type needs it (the command frames' own command
    // first, three tries), the numbered backup of an earlier set and the
    // echo file. False with the message in error when it failed; nothing
    // is saved over the earlier files then.
    bool SetUp(IOnlineExchange &exchange, TLoggerType recorderType, QString &error);
    // The same in two halves: the exchange with the recorder (may run off
    // the GUI thread), then the files and the conversion's seeds.
    bool SetUpRecorder(IOnlineExchange &exchange, TLoggerType recorderType, QString &error) const;
    bool SetUpFiles(QString &error);
    bool SetUpDone() const { return setUpDone_; }

    TOnlinePollRequest Request() const;
    // One exchange's reply: rows, echo lines and transmit-echo line when it
    // is whole; nothing when short or failed. False (error set, naming the
    // file) when a file could not be written: the run must stop.
    bool Accept(const TOnlineReply &reply, TDateTime now, QString &error);
    // Whether the chart is redrawn after a poll (the command frames never).
    bool RedrawsChart() const;

    // The table the chart shows, handed to the chart window once; the frame
    // keeps a pointer to it and must end before the window frees it.
    std::unique_ptr<TData> TakeShownTable();
    // The shown table was freed without a chart (none could be made): the
    // end saves only the other one.
    void ShownTableGone();
    TData &BinaryTable() { return *binaryView_; }
    TData &UnitTable() { return *unitView_; }

    // Closes the echo file and, after a completed set-up, saves both tables.
    // Runs once. The command frames' closing byte is the exchange's. False
    // with *error (when given) naming the table's file and the reason when
    // one could not be saved.
    bool TearDown(QString *error = nullptr);

    // Where the raw bytes are echoed.
    const QString &EchoFileName() const { return echoFileName_; }

private:
    bool WriteEcho(std::initializer_list<int> bytes, QString &error);
    bool AppendPackageLine(const QString &extension, const std::uint8_t *package, TDateTime now, QString &error);
    std::uint32_t NextRecord(const TData &table) const { return static_cast<std::uint32_t>(table.RowCount() + 1); }

    TOnlineFrameKind kind_;
    bool showBinary_;
    // The units the tables' headers were made with: every row keeps them.
    TOnlineFileForm fileForm_;
    QStringList extensions_;
    QString recorderFolder_;
    QString baseName_;
    QString dataFile_;
    QString echoFileName_;
    RowFile echo_;
    std::unique_ptr<TData> binary_;
    std::unique_ptr<TData> unit_;
    TData *binaryView_ = nullptr;
    TData *unitView_ = nullptr;
    bool setUpDone_ = false;
    bool tornDown_ = false;

    TOOR temperatureOOR_;
    TOOR pressureOOR_;
    TOOR innerOOR_;
    long double referenceTemperature_ = 0;
    std::array<std::uint8_t, 4> pairBuffer_{};
    bool pairToggle_ = false;
};

} // namespace pelagon
