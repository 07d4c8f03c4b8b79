/*
 * Turns each reply of an online measurement window into memo lines, .ONL rows and .DAD echo lines,
 * and runs the window's exchanges over the link. The constructor fixes the file names from the
 * window kind. Open then backs up any earlier set, writes the .ONL header and reads what the
 * conversion needs. Poll, WaitMs and WaitForced describe each exchange. Accept counts each reply
 * and passes whole ones to Reading, which writes the row in the header's form and returns the memo
 * line in the form chosen now. Close ends the files once and gives back the view option Open may
 * have set.
 */
#include "charts/online/online_window_logic.h"

#include "core/images/calibration_values.h"
#include "core/images/rid_ranges.h"
#include "core/model/type_tables.h"
#include "core/results/recorder_files_setup.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/kelvara_utils.h"
#include "core/util/text_format.h"
#include "link/device/link_object.h"
#include "link/exchange/command_exchange.h"
#include "platform/file_writer.h"

#include <QFileInfo>

#include <cmath>
#include <utility>

namespace pelagon {

namespace {

constexpr std::uint8_t StartUpCommandByte = 0x09;
// The wait inside the Vostrel CTD exchange, between the acknowledge and the reply. WaitMs gives
// this kind 0, so this is the only pause between its polls.
constexpr int VostrelCtdMeasureMs = 2400;
// The freeze variant linearises its raw temperature with three
// coefficients kept here in the image.
constexpr RegisterImage::Register FreezeCoefficientsOffset = 150;

// The kinds whose files are named after the recorder, that keep a .DAD echo, and that may need
// command 9 before the polls.
bool TwoFileWindow(TOnlineWindowKind kind)
{
    return kind == TOnlineWindowKind::TD || kind == TOnlineWindowKind::VostrelCTD || kind == TOnlineWindowKind::CTD;
}

// The raw word as unsigned decimal, e.g. 0x1234 gives "4660".
QString RawText(std::uint16_t word) { return QString::number(word); }

} // namespace

// Each kind has its own column layout: tabs and no time for temperature and load, fixed runs of
// spaces for 3D, and padded columns for the Vostrel CTD. A missing value becomes empty text
// through QStringList::value. An unknown kind gives an empty line.
QString OnlineMemoLine(TOnlineWindowKind kind, const QString &counter, const QString &time, const QStringList &values)
{
    switch (kind) {
    case TOnlineWindowKind::Temperature:
    case TOnlineWindowKind::Load: return counter + QStringLiteral("\t\t") + values.value(0);
    case TOnlineWindowKind::ThreeD:
        return counter + Spaces(10) + values.value(0) + Spaces(9) + values.value(1) + Spaces(7) + values.value(2) +
               Spaces(6) + values.value(3);
    case TOnlineWindowKind::TD:
    case TOnlineWindowKind::Light:
    case TOnlineWindowKind::CTD: return counter + QStringLiteral("\t\t") + time + u'\t' + values.join(u'\t');
    case TOnlineWindowKind::VostrelCTD: {
        QString line = counter + Spaces(15) + time + Spaces(5) + PadLeftSpaces(4, values.value(0));
        // The four values after the first are each padded to 5 places behind three spaces, to fit
        // the widest raw word 65535.
        for (qsizetype i = 1; i < 5; ++i)
            line += Spaces(3) + PadLeftSpaces(5, values.value(i));
        return line;
    }
    }
    return {};
}

QString WidestOnlineMemoLine(TOnlineWindowKind kind)
{
    // A counter of five digits, the last second of a day, and the widest
    // values a column takes: seven places, or a plain value of a large
    // pressure or light.
    const QString counter = QStringLiteral("65535");
    const QString time = FormatDateTime(u"tt", TDateTime(0.99999), Core().DataFormat.DataFileFormat);
    const QString seven = QStringLiteral("-999.99");
    const QString plain = QStringLiteral("-99999.999");
    switch (kind) {
    case TOnlineWindowKind::Temperature:
    case TOnlineWindowKind::Load: return OnlineMemoLine(kind, counter, time, {seven});
    case TOnlineWindowKind::ThreeD: return OnlineMemoLine(kind, counter, time, {seven, seven, seven, seven});
    case TOnlineWindowKind::TD:
    case TOnlineWindowKind::Light: return OnlineMemoLine(kind, counter, time, {seven, plain});
    case TOnlineWindowKind::CTD: return OnlineMemoLine(kind, counter, time, {seven, plain, seven});
    case TOnlineWindowKind::VostrelCTD:
        // The Vostrel CTD's values are plain rounded numbers. Their widest texts are four digits
        // for the first and 65535 for the rest, matching the pads in OnlineMemoLine.
        return OnlineMemoLine(kind, counter, time, {QStringLiteral("9999"), QStringLiteral("65535"),
                                                    QStringLiteral("65535"), QStringLiteral("65535"),
                                                    QStringLiteral("65535")});
    }
    return {};
}

bool TLinkOnlineWindowExchange::StartUpCommand(bool statusForm)
{
    // Old sarvos answer command 9 with a status byte; all others acknowledge it.
    return statusForm ? SendCommandGetStatus(StartUpCommandByte) : SendCommandAcknowledged(StartUpCommandByte);
}

TOnlineReply TLinkOnlineWindowExchange::Poll(const TOnlineWindowPoll &poll)
{
    // Only the acknowledged form takes the forced wait; ForcedWaitMs is ignored for the oldest
    // orvis.
    const bool ok = poll.Acknowledged ? SendCommandAckReadData(poll.Command, poll.Count, poll.ForcedWaitMs)
                                      : SendCommandReadData(poll.Command, poll.Count);
    if (!ok)
        return {};
    // Buffer positions 1 to Count become reply indexes 0 to Count-1; position 0 is not copied.
    const RegisterImage &buffer = Link().ReceiveBuffer;
    TOnlineReply reply;
    reply.reserve(poll.Count);
    // The size bound stops at the buffer's end. If fewer than Count bytes come out, the reply is
    // empty, so Accept logs a fault instead of converting a short row. E.g. Count 10 with a buffer
    // of size 8 copies positions 1..7; 7 < 10 gives empty.
    for (std::size_t i = 1; i <= poll.Count && i < buffer.size(); ++i)
        reply.push_back(buffer[static_cast<RegisterImage::Register>(i)]);
    if (reply.size() < poll.Count)
        return {};
    return reply;
}

TOnlineWindowLogic::TOnlineWindowLogic(TOnlineWindowKind kind, const QString &recorderFile, const QString &dataFile)
    : kind_(kind), shownUnit_(Core().TemperatureUnits.Unit)
{
    // Two-file windows put an .ONL and a .DAD with one stem beside the recorder file. One-file
    // windows use the data file's folder and stem with an .ONL only, and echoName_ stays empty, so
    // Open creates no echo file.
    if (TwoFileWindow(kind)) {
        const QFileInfo info(recorderFile);
        folder_ = TKVDirectory::SetTrailingBackslash(info.path(), true);
        baseName_ = OnlineRecorderFileName(recorderFile);
        extensions_ = {QStringLiteral(".ONL"), QStringLiteral(".DAD")};
        const QString stem = folder_ + QFileInfo(baseName_).completeBaseName();
        onlineName_ = stem + extensions_[0];
        echoName_ = stem + extensions_[1];
    } else {
        const QFileInfo info(dataFile);
        folder_ = TKVDirectory::SetTrailingBackslash(info.path(), true);
        baseName_ = info.fileName();
        extensions_ = {QStringLiteral(".ONL")};
        onlineName_ = folder_ + info.completeBaseName() + extensions_[0];
    }
}

// Close runs only once, so closing here is harmless after an explicit Close.
TOnlineWindowLogic::~TOnlineWindowLogic() { Close(); }

bool TOnlineWindowLogic::Open(TDateTime now, QString &error)
{
    CoreState &core = Core();
    const TCurrentLogger &recorder = core.CurrentLogger;
    // Binary view is forced for the run. The old value is kept, and Close restores it.
    if (kind_ == TOnlineWindowKind::VostrelCTD) {
        viewAsBinBefore_ = core.ViewOnlineAsBin;
        core.ViewOnlineAsBin = true;
    }
    // Only the freeze variant of the orvi reads coefficients. Otherwise freeze_ stays empty, and
    // OnlineCelsius gets none.
    if (kind_ == TOnlineWindowKind::Temperature && recorder.Model == VostrelOrviNr && recorder.IsFreezeVariant()) {
        TCoefficientSet freeze{};
        // Three coefficients fill the first three slots of a zeroed set; the remaining slots stay
        // zero.
        ReadImageCoefficients(core.CalibrationSource, FreezeCoefficientsOffset, 2, std::span(freeze).first(3));
        freeze_ = freeze;
    }
    if (kind_ == TOnlineWindowKind::ThreeD && recorder.FirmwareVersion >= 4)
        ComputeTiltRangeMidpoints();

    // This is checked before the backup, so a run with no file to name leaves the earlier files
    // untouched.
    if (baseName_.isEmpty() || QFileInfo(baseName_).completeBaseName().isEmpty()) {
        error = FileErrorText(QStringLiteral("Cannot create file"), onlineName_,
                              QStringLiteral("no measurement file is open"));
        return false;
    }
    // The earlier set is renamed first, so creating the new files never writes over it. If the
    // rename fails, nothing is created.
    if (!TKVFile::BackupFiles(folder_, baseName_, extensions_, &error))
        return false;
    BuildDataFileFormatSettings();
    // The form is taken once, after the format settings are rebuilt. The header names it, and
    // every row of the run is written in it.
    fileForm_ = CurrentOnlineForm();
    QByteArray header;
    for (const QString &line : OnlineWindowHeaderLines(kind_, now, fileForm_))
        header += line.toLatin1() + "\r\n";
    // A run that could not begin its files leaves none, so that the next
    // run keeps no empty file as a backup.
    const auto notBegun = [&](const RowFile &failed) {
        error = failed.errorText();
        online_.removeCreated();
        echo_.removeCreated();
        return false;
    };
    // The header must be in place before any row. The echo file is made only for two-file windows.
    if (!online_.create(onlineName_) || !online_.append(header))
        return notBegun(online_);
    if (!echoName_.isEmpty() && !echo_.create(echoName_))
        return notBegun(echo_);
    return true;
}

bool TOnlineWindowLogic::NeedsStartUpCommand() const
{
    // Only two-file windows whose recorder model is marked in OnlineSetupTypes send command 9.
    return TwoFileWindow(kind_) && OnlineSetupTypes[Core().CurrentLogger.Model];
}

bool TOnlineWindowLogic::StartUpWithStatus() const
{
    // The first sarvos answer command 9 with a status byte.
    const TCurrentLogger &recorder = Core().CurrentLogger;
    // E.g. a sarvo with serial 500 and firmware 7 gets the status form. Serial 1000 or firmware 8
    // gets the acknowledged form. The Vostrel CTD never does.
    return kind_ != TOnlineWindowKind::VostrelCTD && recorder.Model == TesselSarvoNr && recorder.Serial < 1000 &&
           recorder.FirmwareVersion < 8;
}

QStringList TOnlineWindowLogic::StartUpFailed()
{
    // Closing here comes first. The run's later Finish calls Close again, which does nothing then.
    Close();
    return {QStringLiteral("Error clearing RAM in recorder")};
}

// Each entry is command, reply byte count, acknowledged, forced wait in ms. The temperature poll
// of an old orvi (OldRecorderFlag set) goes without acknowledge.
TOnlineWindowPoll TOnlineWindowLogic::Poll() const
{
    switch (kind_) {
    case TOnlineWindowKind::Temperature: {
        const bool oldForm = Core().CurrentLogger.Model == VostrelOrviNr && Link().OldRecorderFlag;
        return {0x02, 2, !oldForm, 0};
    }
    case TOnlineWindowKind::Load: return {0x01, 2, true, 0};
    case TOnlineWindowKind::ThreeD: return {0x01, 8, true, 0};
    case TOnlineWindowKind::TD:
    case TOnlineWindowKind::Light: return {0x02, 4, true, 0};
    case TOnlineWindowKind::VostrelCTD: return {0x01, 10, true, VostrelCtdMeasureMs};
    case TOnlineWindowKind::CTD: return {0x02, 6, true, 0};
    }
    return {};
}

// The pause before each poll, in ms. TD, Light and CTD get 995. Only the CTD keeps its pause on
// USB (WaitForced).
int TOnlineWindowLogic::WaitMs() const
{
    switch (kind_) {
    case TOnlineWindowKind::Temperature:
    case TOnlineWindowKind::Load: return 1000;
    case TOnlineWindowKind::ThreeD: return 2000;
    case TOnlineWindowKind::VostrelCTD: return 0;
    default: return 995;
    }
}

bool TOnlineWindowLogic::WaitForced() const { return kind_ == TOnlineWindowKind::CTD; }

QStringList TOnlineWindowLogic::UnitChangeLines()
{
    const std::uint8_t unit = Core().TemperatureUnits.Unit;
    // The stored unit is updated, so a change yields its heading once. Kinds other than
    // temperature and 3D record the change but add no lines.
    if (unit == shownUnit_)
        return {};
    shownUnit_ = unit;
    if (kind_ == TOnlineWindowKind::Temperature)
        return {QStringLiteral("   ") + TemperatureCaption(), QStringLiteral("------------------------")};
    if (kind_ == TOnlineWindowKind::ThreeD)
        return {QStringLiteral("   ") + OnlineWindowLabels(kind_).front(), QString(47, u'-')};
    return {};
}

bool TOnlineWindowLogic::WriteRow(const QStringList &values, TDateTime now, QString &error)
{
    // The stamp in the date and time form the header names.
    const TOnlineFormInUse inFileForm(fileForm_);
    const TFormatSettings &format = Core().DataFormat.DataFileFormat;
    const QString line = PadLeftSpaces(5, QString::number(samples_)) + u'\t' + FormatDateTime(u"ddddd", now, format) +
                         u' ' + FormatDateTime(u"tt", now, format) + u'\t' + values.join(u'\t') +
                         QStringLiteral("\r\n");
    if (!online_.append(line.toLatin1())) {
        error = online_.errorText();
        return false;
    }
    return true;
}

// Each byte is masked to 0..255 and written in decimal, one per line. E.g. -1 gives 255 and 300
// gives 44.
bool TOnlineWindowLogic::WriteEcho(std::initializer_list<int> bytes, QString &error)
{
    QByteArray text;
    for (const int b : bytes)
        text += QByteArray::number(b & 0xFF) + "\r\n";
    if (!echo_.append(text)) {
        error = echo_.errorText();
        return false;
    }
    return true;
}

bool TOnlineWindowLogic::Accept(const TOnlineReply &reply, TDateTime now, QStringList &memo, QString &error)
{
    // Every reply counts as an exchange. An empty or short one counts a fault, writes nothing and
    // returns true, since no file failed. samples_ grows before Reading, so the first row is
    // numbered 1.
    ++exchanges_;
    if (reply.empty() || reply.size() < Poll().Count) {
        lastSucceeded_ = false;
        ++faults_;
        memo << QString::number(faults_) + QStringLiteral("\tCom. Fault.");
        return true;
    }
    lastSucceeded_ = true;
    ++samples_;
    bool ok = true;
    memo << Reading(reply, now, error, ok);
    return ok;
}

QStringList TOnlineWindowLogic::Reading(const TOnlineReply &r, TDateTime now, QString &error, bool &ok)
{
    const CoreState &core = Core();
    const QString counter = QString::number(samples_);
    const QString time = FormatDateTime(u"tt", now, core.DataFormat.DataFileFormat);
    const std::uint16_t w1 = ReplyWord(r, 1);
    // The row is written in the form of the file's header, the memo line in
    // the form chosen now; they differ after a change during the run.
    const TOnlineFileForm shownForm = CurrentOnlineForm();
    // Texts are made in the file's form inside the form scope. They are made again in the shown
    // form, after the scope ends, only when the two forms differ; otherwise the stored texts are
    // reused.
    const auto inBoth = [&](const auto &texts) {
        QStringList stored;
        {
            const TOnlineFormInUse inFileForm(fileForm_);
            stored = texts(fileForm_);
        }
        return std::pair(stored, shownForm == fileForm_ ? stored : texts(shownForm));
    };
    const auto temperatureText = [](const TOnlineFileForm &u, long double celsius) {
        return Width7ValueText(u.Temperature.Decimals, TemperatureInUnit(celsius, u.Temperature.Unit));
    };

    switch (kind_) {
    case TOnlineWindowKind::Temperature: {
        const auto [stored, shown] = inBoth([&](const TOnlineFileForm &u) {
            // In binary form the raw word is stored. Otherwise w1 becomes Celsius, with the freeze
            // coefficients when Open read them, and then the unit's text.
            return QStringList{u.Binary ? RawText(w1) : temperatureText(u, OnlineCelsius(w1, freeze_))};
        });
        ok = WriteRow(stored, now, error);
        return {OnlineMemoLine(kind_, counter, time, shown)};
    }
    case TOnlineWindowKind::Load: {
        const auto [stored, shown] =
            inBoth([&](const TOnlineFileForm &) { return QStringList{Width7ValueText(2, OnlineLoad(w1))}; });
        ok = WriteRow(stored, now, error);
        return {OnlineMemoLine(kind_, counter, time, shown)};
    }
    case TOnlineWindowKind::ThreeD: {
        // The temperature is converted once. Each angle is then corrected with it and the firmware
        // version.
        const long double celsius = OnlineCelsius(w1);
        const std::uint8_t firmware = core.CurrentLogger.FirmwareVersion;
        // The reply holds Z, Y, X after the temperature.
        const long double x = OnlineAngle(0, ReplyWord(r, 7), celsius, firmware);
        const long double y = OnlineAngle(1, ReplyWord(r, 5), celsius, firmware);
        const long double z = OnlineAngle(2, ReplyWord(r, 3), celsius, firmware);
        const auto [stored, shown] = inBoth([&](const TOnlineFileForm &u) {
            return QStringList{temperatureText(u, celsius), AngleValueText(u.Angle3DDecimals, x),
                               AngleValueText(u.Angle3DDecimals, y), AngleValueText(u.Angle3DDecimals, z)};
        });
        ok = WriteRow(stored, now, error);
        return {OnlineMemoLine(kind_, counter, time, shown)};
    }
    case TOnlineWindowKind::TD:
    case TOnlineWindowKind::Light: {
        const std::uint16_t w2 = ReplyWord(r, 3);
        const auto [stored, shown] = inBoth([&](const TOnlineFileForm &u) {
            if (u.Binary)
                return QStringList{RawText(w1), RawText(w2)};
            const long double celsius = OnlineCelsius(w1);
            const QString second =
                kind_ == TOnlineWindowKind::TD
                    ? PlainValueText(u.Pressure.Decimals, OnlinePressure(celsius, w2, u.Pressure.Unit))
                    : PlainValueText(u.Light.Decimals, OnlineLight(celsius, w2, u.Light.Unit));
            return QStringList{temperatureText(u, celsius), second};
        });
        ok = WriteRow(stored, now, error);
        // Only TD echoes its three bytes, and only after its row was written; Light writes no
        // echo.
        if (ok && kind_ == TOnlineWindowKind::TD) {
            const auto echo = TDEchoBytes(r);
            ok = WriteEcho({echo[0], echo[1], echo[2]}, error);
        }
        return {OnlineMemoLine(kind_, counter, time, shown)};
    }
    case TOnlineWindowKind::CTD: {
        const std::uint16_t w2 = ReplyWord(r, 3);
        const std::uint16_t w3 = ReplyWord(r, 5);
        const auto [stored, shown] = inBoth([&](const TOnlineFileForm &u) {
            if (u.Binary)
                return QStringList{PadLeftSpaces(7, RawText(w1)), PadLeftSpaces(7, RawText(w2)),
                                   PadLeftSpaces(7, RawText(w3))};
            const long double celsius = OnlineCelsius(w1);
            return QStringList{temperatureText(u, celsius),
                               PlainValueText(u.Pressure.Decimals, OnlinePressure(celsius, w2, u.Pressure.Unit)),
                               Width7ValueText(u.Temperature.Decimals, w3)};
        });
        ok = WriteRow(stored, now, error);
        // CTD echo lines come in pairs. The first whole reply is kept, and the next one writes
        // nine bytes made from both and clears the pair. Faulty replies never reach here, so a
        // kept first reply waits past them.
        if (ok) {
            if (pairFirst_) {
                const auto echo = CTDEchoBytes(*pairFirst_, r);
                pairFirst_.reset();
                ok = WriteEcho({echo[0], echo[1], echo[2], echo[3], echo[4], echo[5], echo[6], echo[7], echo[8]},
                               error);
            } else {
                pairFirst_ = r;
            }
        }
        return {OnlineMemoLine(kind_, counter, time, shown)};
    }
    case TOnlineWindowKind::VostrelCTD: {
        const std::array<std::uint16_t, 5> words{w1, ReplyWord(r, 3), ReplyWord(r, 5), ReplyWord(r, 7),
                                                 ReplyWord(r, 9)};
        // The Vostrel CTD ignores the form: its five converted values are rounded to whole
        // numbers. The row takes them in the order 1, 4, 2, 0, 3 and the memo in 0 to 4. E.g.
        // values a..e give row b, e, c, a, d.
        const std::array<long double, 5> v = VostrelCtdWords(words, core.CurrentLogger.FirmwareVersion);
        const auto number = [&v](std::size_t i) { return QString::number(static_cast<long long>(std::llround(v[i]))); };
        ok = WriteRow({number(1), number(4), number(2), number(0), number(3)}, now, error);
        return {OnlineMemoLine(kind_, counter, time, {number(0), number(1), number(2), number(3), number(4)})};
    }
    }
    return {};
}

void TOnlineWindowLogic::Close()
{
    // Both the run's Finish and the destructor call Close; the flag makes the second call do
    // nothing.
    if (closed_)
        return;
    closed_ = true;
    online_.close();
    echo_.close();
    // A choice the user made during the run stays; only the one the window
    // made goes back.
    if (viewAsBinBefore_) {
        if (Core().ViewOnlineAsBin)
            Core().ViewOnlineAsBin = *viewAsBinBefore_;
        viewAsBinBefore_.reset();
    }
}

} // namespace pelagon
