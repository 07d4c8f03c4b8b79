/*
 * Runs the frame of one online view. It maps a recorder type to a frame kind, activates and sets
 * up the recorder, and creates the echo file. For each reply it turns the raw words into a row of
 * a raw table and a row of a table in units and echoes the bytes to a file. On teardown it saves
 * both tables. The calls go in this order: constructor, SetUp, then Request and Accept for each
 * poll, then TearDown, which the destructor also runs. Accept converts under the form captured at
 * construction, and the out-of-range trackers and the pair buffer carry over from one reply to the
 * next.
 */
#include "charts/online/online_frame_logic.h"

#include "charts/online/online_window_values.h"
#include "conversion/formulas/util_conv.h"
#include "conversion/state/conversion_state.h"
#include "core/calibration/calibration_sets.h"
#include "core/images/tarnel_package.h"
#include "core/model/type_tables.h"
#include "core/results/recorder_files_setup.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/kelvara_utils.h"
#include "core/util/text_format.h"
#include "link/device/link_object.h"
#include "link/exchange/command_exchange.h"

#include <QFileInfo>

#include <cmath>

namespace pelagon {

namespace {

// The number of activation attempts for the two command kinds in SetUpRecorder.
constexpr int SetUpTries = 3;

QStringList ExtensionsOf(TOnlineFrameKind kind)
{
    // Index 0 names the echo file, 1 the raw table and 2 the unit table, as the constructor uses
    // them. SetUpFiles backs up every listed extension.
    switch (kind) {
    case TOnlineFrameKind::TarnelTransmitEcho:
        return {".DAD", ".ONB", ".ONL", ".TXD"};
    case TOnlineFrameKind::TarnelRxTransmitEcho:
        return {".DAD", ".ONB", ".ONL", ".RXD"};
    case TOnlineFrameKind::QuorvanSecondary:
        return {".DAD2", ".ONB2", ".ONL2"};
    default:
        return {".DAD", ".ONB", ".ONL"};
    }
}

std::uint16_t Word(const TOnlineReply &r, std::size_t first)
{
    // first is 1-based, as the reply layouts count.
    return static_cast<std::uint16_t>(r[first - 1] | (r[first] << 8));
}

// A value the table can hold: what is not finite is stored as missing.
TDataValue Value(long double v)
{
    return std::isfinite(v) ? TDataValue(static_cast<double>(v)) : TDataValue();
}

int PackedTail(const TOnlineReply &r, std::size_t low, std::size_t high)
{
    // The high byte's low four bits become the top nibble, ORed with the low byte: 0x0A and 0x03
    // give 0xA3.
    return ((r[high - 1] << 4) & 0xFF) | r[low - 1];
}

} // namespace

std::optional<TOnlineFrameKind> OnlineFrameKindFor(int type, bool tVariant)
{
    // Types not listed get no online frame. For the shared temperature types, tVariant picks the
    // temperature-only kind.
    switch (type) {
    case 33:
    case 34:
        return TOnlineFrameKind::TarnelBinaryTemperaturePressure;
    case 31:
        return TOnlineFrameKind::VostrelTD;
    case 1:
    case 30:
        return TOnlineFrameKind::VostrelQVJX;
    case 32:
        return TOnlineFrameKind::QuorvanPrimary;
    case 2:
    case 4:
    case 5:
    case 16:
        return tVariant ? TOnlineFrameKind::Temperature : TOnlineFrameKind::TemperaturePressure;
    default:
        return std::nullopt;
    }
}

bool TLinkOnlineExchange::SetUpCommand() { return SendCommandGetStatus(9); }

TOnlineReply TLinkOnlineExchange::AckRead(std::uint8_t command, std::size_t count)
{
    // Copies registers 1..count of the receive buffer. The reply is empty when the command fails
    // or the buffer holds fewer than count, and callers take empty as failure.
    if (!SendCommandAckReadData(command, count))
        return {};
    const RegisterImage &buffer = Link().ReceiveBuffer;
    TOnlineReply reply;
    reply.reserve(count);
    for (std::size_t i = 1; i <= count && i < buffer.size(); ++i)
        reply.push_back(buffer[static_cast<RegisterImage::Register>(i)]);
    if (reply.size() < count)
        return {};
    return reply;
}

TOnlineReply TLinkOnlineExchange::ReadStreamed(std::size_t count)
{
    TOnlineReply reply(count);
    // A short read gives an empty reply, which Accept ignores.
    if (ComForm().ReadBytes(reply) < count)
        return {};
    return reply;
}

void TLinkOnlineExchange::WriteByte(std::uint8_t byte)
{
    const std::array<std::uint8_t, 1> bytes{byte};
    ComForm().WriteString(bytes);
}

TTarnelValues ConvertTarnelSample(std::uint16_t rawT, std::uint16_t rawP)
{
    const CoreState &core = Core();
    const TCalibrationSets &sets = core.Calibration;
    TTarnelValues v;
    // The temperature comes from the calibration polynomial in Celsius. Pressure is computed from
    // that Celsius value before the switch to Fahrenheit, which applies when the unit setting is
    // 1.
    const long double t = CalcPolynomial(sets.Temperature, 5, rawT);
    v.Pressure = OnlinePressure(t, rawP);
    v.Temperature = core.TemperatureUnits.Unit == 1 ? CelsiusToFahrenheit(t) : t;
    return v;
}

TOnlineFrameLogic::TOnlineFrameLogic(TOnlineFrameKind kind, bool showBinary, const QString &recorderFile,
                                     const QString &dataFile)
    : kind_(kind), showBinary_(showBinary), fileForm_(CurrentOnlineForm()), extensions_(ExtensionsOf(kind)),
      dataFile_(dataFile)
{
    const QFileInfo info(recorderFile);
    recorderFolder_ = TKVDirectory::SetTrailingBackslash(info.path(), true);
    baseName_ = OnlineRecorderFileName(recorderFile);
    echoFileName_ = FilePath(0);

    const TCurrentLogger &recorder = Core().CurrentLogger;
    const QString basePath = recorderFolder_ + baseName_;
    binary_ = std::make_unique<TData>();
    // mid(1) drops the leading dot of the extension.
    binary_->SetupForRecorder(recorder, extensions_[1].mid(1), basePath);
    unit_ = std::make_unique<TData>();
    unit_->SetupForRecorder(recorder, extensions_[2].mid(1), basePath);
    // The views stay valid after TakeShownTable hands a table away, until ShownTableGone clears
    // the view.
    binaryView_ = binary_.get();
    unitView_ = unit_.get();
}

TOnlineFrameLogic::~TOnlineFrameLogic() { TearDown(); }

QString TOnlineFrameLogic::FilePath(int extensionIndex) const
{
    return recorderFolder_ + QFileInfo(baseName_).completeBaseName() + extensions_[extensionIndex];
}

bool TOnlineFrameLogic::SetUp(IOnlineExchange &exchange, TLoggerType recorderType, QString &error)
{
    // The files are touched only after the recorder is set up. When that fails, setUpDone_ stays
    // false and TearDown saves nothing.
    return SetUpRecorder(exchange, recorderType, error) && SetUpFiles(error);
}

bool TOnlineFrameLogic::SetUpRecorder(IOnlineExchange &exchange, TLoggerType recorderType, QString &error) const
{
    if (kind_ == TOnlineFrameKind::TarnelCommand1 || kind_ == TOnlineFrameKind::TarnelCommand2) {
        const std::uint8_t command = kind_ == TOnlineFrameKind::TarnelCommand1 ? 1 : 2;
        bool activated = false;
        // Activation succeeds on the first non-empty reply, with up to SetUpTries attempts.
        for (int i = 0; i < SetUpTries && !activated; ++i)
            activated = !exchange.AckRead(command, 1).empty();
        if (!activated) {
            error = QStringLiteral("Could not activate recorder");
            return false;
        }
    }
    // Types flagged in OnlineSetupTypes, and type number 35, get the setup command.
    const bool needsSetUp = OnlineSetupTypes[recorderType] || TypeNumber(recorderType) == 35;
    if (needsSetUp && !exchange.SetUpCommand()) {
        error = QStringLiteral("Could not setup logger");
        return false;
    }
    if (kind_ == TOnlineFrameKind::QuorvanPrimary || kind_ == TOnlineFrameKind::QuorvanSecondary) {
        // These replies are not checked, so a failure here does not stop the set-up.
        exchange.AckRead(0x23, 1);
        exchange.AckRead(0x2A, 1);
    }
    return true;
}

bool TOnlineFrameLogic::SetUpFiles(QString &error)
{
    // The backup runs before the echo file is created, so the earlier run's files are kept before
    // new ones are written.
    if (!TKVFile::BackupFiles(recorderFolder_, baseName_, extensions_, &error))
        return false;
    if (!echo_.create(echoFileName_)) {
        error = echo_.errorText();
        return false;
    }
    // The out-of-range trackers of these kinds start from fixed last-good values. The reference
    // temperature is computed once from the first pressure reference, and every
    // TemperaturePressure reply reuses it.
    if (kind_ == TOnlineFrameKind::Temperature || kind_ == TOnlineFrameKind::TemperaturePressure) {
        for (TOOR *oor : {&temperatureOOR_, &pressureOOR_}) {
            oor->DV.LastGood = 1000;
            oor->DV.Value = 1000;
        }
        temperatureOOR_.UV.LastGood = 15.0L;
        pressureOOR_.UV.LastGood = 10.0L;
        const TCalibrationSets &sets = Core().Calibration;
        referenceTemperature_ = CalcPolynomial(sets.Temperature, 5, sets.PressureReference[0]);
    }
    // This is set only when every step succeeded, which allows TearDown to save.
    setUpDone_ = true;
    return true;
}

TOnlinePollRequest TOnlineFrameLogic::Request() const
{
    switch (kind_) {
    case TOnlineFrameKind::TarnelBinaryTemperaturePressure:
        // The second value is the reply length that Accept requires; the return after the switch
        // is reached only for a kind it does not list.
        return {1, 8, false};
    case TOnlineFrameKind::TarnelTransmitEcho:
        return {0x28, 10, false};
    case TOnlineFrameKind::TarnelRxTransmitEcho:
        return {0x28, 6, false};
    case TOnlineFrameKind::TarnelCommand1:
        return {0, 6, true};
    case TOnlineFrameKind::TarnelCommand2:
        return {0, 2, true};
    case TOnlineFrameKind::VostrelTD:
        return {1, 6, false};
    case TOnlineFrameKind::VostrelQVJX:
        return {2, 6, false};
    case TOnlineFrameKind::QuorvanPrimary:
        return {1, 8, false};
    case TOnlineFrameKind::QuorvanSecondary:
        return {0x2B, 8, false};
    case TOnlineFrameKind::Temperature:
        return {2, 2, false};
    case TOnlineFrameKind::TemperaturePressure:
        return {2, 4, false};
    }
    return {};
}

bool TOnlineFrameLogic::RedrawsChart() const
{
    // The two command kinds only fill the unit table and do not redraw the chart.
    return kind_ != TOnlineFrameKind::TarnelCommand1 && kind_ != TOnlineFrameKind::TarnelCommand2;
}

std::unique_ptr<TData> TOnlineFrameLogic::TakeShownTable()
{
    // Only the shown table is handed over; the other stays owned here. Accept keeps writing
    // through the views, not the owning pointers.
    return showBinary_ ? std::move(binary_) : std::move(unit_);
}

void TOnlineFrameLogic::ShownTableGone()
{
    // Once the shown table is destroyed elsewhere, its view is cleared so TearDown skips it.
    if (showBinary_)
        binaryView_ = nullptr;
    else
        unitView_ = nullptr;
}

bool TOnlineFrameLogic::WriteEcho(std::initializer_list<int> bytes, QString &error)
{
    QByteArray text;
    for (int b : bytes) {
        // Each byte is written as a decimal line, masked to 0..255: 300 writes "44".
        text += QByteArray::number(b & 0xFF);
        text += '\n';
    }
    if (!echo_.append(text)) {
        error = echo_.errorText();
        return false;
    }
    return true;
}

bool TOnlineFrameLogic::AppendPackageLine(const QString &extension, const std::uint8_t *package, TDateTime now,
                                          QString &error)
{
    // The file sits next to dataFile_ with the given extension.
    const QString name = QFileInfo(dataFile_).path() + u'/' + QFileInfo(dataFile_).completeBaseName() + extension;
    QString line = FormatDateTime(u"ddddd tt", now) + u'\t';
    // The first six package bytes become twelve upper-case hex digits: 0x0A, 0xFF gives "0AFF".
    for (int i = 0; i < 6; ++i)
        line += QStringLiteral("%1").arg(package[i], 2, 16, QLatin1Char('0')).toUpper();
    line += u'\n';
    return AppendRowsToFile(name, line.toLatin1(), &error);
}

bool TOnlineFrameLogic::Accept(const TOnlineReply &r, TDateTime now, QString &error)
{
    // A short or empty reply adds no row and is no error, so a missed poll does not end the run.
    if (r.size() < Request().Count || r.empty())
        return true;
    // Units chosen during the run apply to the next run's files.
    const TOnlineFormInUse inFileForm(fileForm_);
    TData &binary = *binaryView_;
    TData &unit = *unitView_;
    switch (kind_) {
    case TOnlineFrameKind::TarnelBinaryTemperaturePressure:
    case TOnlineFrameKind::TarnelTransmitEcho: {
        const bool tx = kind_ == TOnlineFrameKind::TarnelTransmitEcho;
        const std::uint16_t t = Word(r, 1);
        // The Tx reply holds P at bytes 3-4 and a package from byte 5; the binary reply holds P at
        // bytes 5-6.
        const std::uint16_t p = Word(r, tx ? 3 : 5);
        const TTarnelValues v = ConvertTarnelSample(t, p);
        binary.AddRow(NextRecord(binary), now, {static_cast<double>(t), static_cast<double>(p)});
        unit.AddRow(NextRecord(unit), now, {Value(v.Temperature), Value(v.Pressure)});
        if (!(tx ? WriteEcho({r[0], r[2], PackedTail(r, 2, 4)}, error)
                 : WriteEcho({r[0], r[4], PackedTail(r, 2, 6)}, error)))
            return false;
        // Only the Tx kind appends its package, the six bytes from r[4].
        return !tx || AppendPackageLine(QStringLiteral(".TXD"), &r[4], now, error);
    }
    case TOnlineFrameKind::TarnelRxTransmitEcho:
    case TOnlineFrameKind::TarnelCommand1: {
        // The first six bytes are decoded as a package.
        const TTarnelPackage package = DecodeTarnelPackage(std::span<const std::uint8_t, 6>(r.data(), 6));
        if (kind_ == TOnlineFrameKind::TarnelRxTransmitEcho) {
            // The Rx row uses the package's code as its record and Value1 as its time, in place of
            // the next record and now.
            unit.AddRow(package.Code, TDateTime(static_cast<double>(package.Value1)),
                        {static_cast<double>(package.Value2), static_cast<double>(package.Value3)});
            return AppendPackageLine(QStringLiteral(".RXD"), r.data(), now, error);
        }
        unit.AddRow(NextRecord(unit), now,
                    {static_cast<double>(package.Code), static_cast<double>(package.Value1),
                     static_cast<double>(package.Value2), static_cast<double>(package.Value3)});
        return true;
    }
    case TOnlineFrameKind::TarnelCommand2:
        // Only two bytes are read; the other two columns are zero.
        unit.AddRow(NextRecord(unit), now, {static_cast<double>(r[0]), static_cast<double>(r[1]), 0.0, 0.0});
        return true;
    case TOnlineFrameKind::VostrelTD:
    case TOnlineFrameKind::VostrelQVJX: {
        const bool td = kind_ == TOnlineFrameKind::VostrelTD;
        // TD replies hold Ti, T, P; QVJX replies hold T, P, Ti. Both store T, P, Ti.
        const std::uint16_t ti = td ? Word(r, 1) : Word(r, 5);
        const std::uint16_t t = td ? Word(r, 3) : Word(r, 1);
        const std::uint16_t p = td ? Word(r, 5) : Word(r, 3);
        // The three out-of-range trackers are passed together, and the conversions receive them on
        // every reply.
        const TSampleOOR oor{innerOOR_, temperatureOOR_, pressureOOR_};
        long double temperature = 0;
        long double pressure = 0;
        long double inner = 0;
        if (td) {
            // The unit table's next record is passed as the sample's record number.
            const TTDSample s = ConvertTDSample(ti, t, p, TSampleFlags{}, oor,
                                                static_cast<std::int32_t>(NextRecord(unit)), nullptr);
            temperature = s.Temperature.Value;
            pressure = s.Pressure.Value;
            inner = s.InnerTemperature;
        } else {
            const TPaineSample s = ConvertPaineSample(ti, t, p, TSampleFlags{}, oor);
            temperature = s.Temperature;
            pressure = s.Pressure;
            inner = s.InnerTemperature;
        }
        binary.AddRow(NextRecord(binary), now,
                      {static_cast<double>(t), static_cast<double>(p), static_cast<double>(ti)});
        unit.AddRow(NextRecord(unit), now, {Value(temperature), Value(pressure), Value(inner)});
        return WriteEcho({r[0], r[1], r[2], r[3], r[4], r[5]}, error);
    }
    case TOnlineFrameKind::QuorvanPrimary:
    case TOnlineFrameKind::QuorvanSecondary: {
        const std::uint16_t a = Word(r, 1);
        const std::uint16_t b = Word(r, 3);
        const std::uint16_t c = Word(r, 5);
        const std::uint16_t d = Word(r, 7);
        // Primary: Ti, T, P, light, shown as T, P, Ti, light.
        if (kind_ == TOnlineFrameKind::QuorvanPrimary)
            binary.AddRow(NextRecord(binary), now,
                          {static_cast<double>(b), static_cast<double>(c), static_cast<double>(a),
                           static_cast<double>(d)});
        else
            binary.AddRow(NextRecord(binary), now,
                          {static_cast<double>(a), static_cast<double>(b), static_cast<double>(c),
                           static_cast<double>(d)});
        // These recorders have no unit conversion here: missing, not a
        // measured zero.
        unit.AddRow(NextRecord(unit), now, {TDataValue(), TDataValue(), TDataValue(), TDataValue()});
        return WriteEcho({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]}, error);
    }
    case TOnlineFrameKind::Temperature: {
        const std::uint16_t t = Word(r, 1);
        const TTemperatureSample s = ConvertTemperatureSample(false, nullptr, static_cast<std::int32_t>(NextRecord(unit)),
                                                              false, false, temperatureOOR_, false, t);
        binary.AddRow(NextRecord(binary), now, {static_cast<double>(t)});
        unit.AddRow(NextRecord(unit), now, {Value(s.Value)});
        bool ok = true;
        // Replies alternate between filling bytes 0-1 and 2-3 of pairBuffer_. When bytes 2-3 are
        // filled, the four are packed into three echo bytes, so an echo is written every second
        // reply.
        if (pairToggle_) {
            pairBuffer_[0] = r[0];
            pairBuffer_[1] = r[1];
        } else {
            pairBuffer_[2] = r[0];
            pairBuffer_[3] = r[1];
            const auto packed = TUtilConv::Pack12BitPair(pairBuffer_[0], pairBuffer_[1], pairBuffer_[2], pairBuffer_[3]);
            ok = WriteEcho({packed[0], packed[1], packed[2]}, error);
        }
        pairToggle_ = !pairToggle_;
        return ok;
    }
    case TOnlineFrameKind::TemperaturePressure: {
        const std::uint16_t t = Word(r, 1);
        const std::uint16_t p = Word(r, 3);
        const auto record = static_cast<std::int32_t>(NextRecord(unit));
        const TTemperatureSample ts = ConvertTemperatureSample(false, nullptr, record, false, false, temperatureOOR_,
                                                               false, t);
        const TCalibrationSets &sets = Core().Calibration;
        // The pressure conversion uses the temperature corrected under the freeze setting,
        // together with the reference temperature from SetUpFiles.
        const long double tc =
            TUtilConv::CorrectionTemperature(Conversion().Formulas.FreezeDef.UseFreeze, record, ts.Celsius);
        const TPressureSample ps = TUtilConv::ConvertPressureSample(false, sets.PressureReference, sets.Pressure, false,
                                                                    false, tc, referenceTemperature_, p, pressureOOR_);
        binary.AddRow(NextRecord(binary), now, {static_cast<double>(t), static_cast<double>(p)});
        unit.AddRow(NextRecord(unit), now, {Value(ts.Value), Value(ps.Value)});
        // Each reply's four bytes are packed into three echo bytes.
        const auto packed = TUtilConv::Pack12BitPairTD(r[0], r[1], r[2], r[3]);
        return WriteEcho({packed[0], packed[1], packed[2]}, error);
    }
    }
    return true;
}

bool TOnlineFrameLogic::TearDown(QString *error)
{
    // tornDown_ lets the body run once, so the destructor's call after an explicit TearDown does
    // nothing.
    if (tornDown_)
        return true;
    tornDown_ = true;
    echo_.close();
    // A failed start must not put empty tables over the last run's files.
    if (!setUpDone_)
        return true;
    BuildDataFileFormatSettings();
    // The separator and file format are read from Core().DataFormat after the call above.
    const TDataFileFormatSettings &format = Core().DataFormat;
    const QString separator(format.DataColumnSeparator);
    // It runs as the frame ends, in destructors: a table that cannot be
    // saved is told, and the other is saved all the same.
    bool saved = true;
    // The unit table is saved first. A cleared view is skipped, and only the first error's message
    // is reported.
    for (const TData *table : {unitView_, binaryView_}) {
        if (!table)
            continue;
        try {
            table->SaveToFile(separator, format.DataFileFormat);
        } catch (const EKelvaraError &e) {
            if (saved && error)
                *error = e.Message();
            saved = false;
        }
    }
    return saved;
}

} // namespace pelagon
