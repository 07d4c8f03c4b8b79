#include "conversion/pass/conversion_pass.h"

#include "conversion/calibration/calibration_loaders.h"
#include "conversion/families/ctd_records.h"
#include "conversion/families/logic_slots.h"
#include "conversion/families/sound_recordings.h"
#include "conversion/families/temperature_pressure_records.h"
#include "conversion/families/tilt_records.h"
#include "conversion/formulas/conversion_options.h"
#include "conversion/files/recycled_download.h"
#include "conversion/formulas/util_conv.h"
#include "conversion/intervals/measurement_intervals.h"
#include "conversion/intervals/reference_temperatures.h"
#include "conversion/intervals/time_stepping.h"
#include "conversion/output/oor_lines.h"
#include "conversion/pass/record_kinds.h"
#include "conversion/readers/download_readers.h"
#include "conversion/result_files/conversion_files.h"
#include "conversion/state/conversion_state.h"
#include "conversion/values/date_time_text.h"
#include "core/calibration/calibration_sets.h"
#include "core/images/image_timing.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/results/channel_statistics.h"
#include "core/results/data_table.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/kelvara_utils.h"
#include "platform/file_writer.h"

#include <QFileInfo>

#include <cmath>
#include <optional>
#include <span>
#include <string>

namespace pelagon {

namespace {

constexpr std::int32_t ProgressStep = 5000;

// Everything one pass works with while it walks the records.
struct TPassContext {
    TPassContext(const TConvertDataRequest &r, TConversionFiles &f, TConversionOORs &o, FileWriter *dac,
                 TLoggerType t, std::uint8_t fw)
        : request(r), files(f), oors(o), reader(f.Source(), dac, t, fw), type(t), firmware(fw)
    {
    }

    const TConvertDataRequest &request;
    TConversionFiles &files;
    TConversionOORs &oors;
    TRecordPass pass;
    TRecordOutputs out;
    TDownloadReader reader;
    TLoggerType type;
    std::uint8_t firmware;
    TConversionKind kind = TConversionKind::TemperaturePressure;
    // The temperature a pressure-only variant's pressure is compensated at.
    long double pressureOnlyTemperature = 0;
    bool stop = false;
    // The pre-read words of the record in hand.
    TTripleWords words;
    // Heart-rate kinds: the first burst of the pass starts the burst clock,
    // and the filter's last good rate.
    std::optional<int> lastGoodHeart;
    // Sound kinds: the interval asks for a sound record.
    bool soundSwitch = false;
    // The light recorder's interval switches: temperature only, light only.
    TIntervalSwitchPair lightPrimary;
    TIntervalSwitchPair lightSecondary;
    // The heart-rate family's switch: two temperature samples per record.
    bool heartSwitch = false;
    // The tilt family: what its routines keep through the pass, and its
    // interval switches (temperature-and-pressure-only records, angle-only
    // records).
    TTiltState tilt;
    TIntervalSwitchPair tiltSwitches;
    // The logic family: the channels of the block in hand, and the logic
    // CTD's record whose first sample waits for the slot that completes it.
    TChannelSet logicChannels;
    bool logicCtdPending = false;
    TCTDRecord logicCtd;
};

const TIntervalFlagRow &CurrentIntervalRow()
{
    const int row = Conversion().IntervalPlan.CurrentRow;
    return Core().IntervalFlags[static_cast<std::size_t>(row >= 1 && row <= 7 ? row - 1 : 0)];
}

bool InWindow(const TPassContext &ctx)
{
    return IsInConversionWindow(ctx.out.Window, ctx.pass.MeasNr, ClockStamp());
}

TOorLinePlace Place(const TPassContext &ctx)
{
    const TMeasurementClock &clock = Conversion().Clock;
    return {ctx.pass.MeasNr, clock.DateText.toStdString(), clock.TimeText.toStdString()};
}

void NextMeasurement(TRecordPass &pass)
{
    ++pass.MeasNr;
    ++pass.RecordCount;
    StepPassTime(pass, pass.MeasNr);
}

const std::string &RowDateTime() { return CurrentRowDateTime(); }

void AppendMissing(std::string &row, const TRowFormat &format)
{
    row.push_back(format.Separator);
    row.append("____");
}

void AppendText(std::string &row, const TRowFormat &format, const QString &text)
{
    row.push_back(format.Separator);
    row.append(text.toLatin1().toStdString());
}

// One temperature row (raw word in the .DAB, value in the .DAT) with
// optional extra columns after it; the temperature is in Samples[index].
void WriteTemperatureOnlyRow(TPassContext &ctx, int index, const std::vector<QString> &dabExtra,
                             const std::vector<QString> &datExtra)
{
    const TRecordPass &pass = ctx.pass;
    const TRecordOutputs &out = ctx.out;
    const std::size_t i = index == 0 ? 0 : 1;
    const TTemperatureSample &t = pass.Samples.Temperature[i];
    if (out.Oor)
        WriteOORLinesT(*out.Oor, Place(ctx), t.DvResult, t.UvResult, pass.TemperatureOOR,
                       pass.Samples.RawTemperature[i], t.Value);
    const std::string dateTime = RowDateTime();
    std::string row;
    if (out.Dab) {
        const std::uint16_t raw = pass.Samples.RawTemperature[i];
        AppendDabRow(row, out.Format, pass.MeasNr, dateTime, std::span(&raw, 1));
        for (const QString &text : dabExtra)
            AppendText(row, out.Format, text);
        out.Dab->appendLine(row);
    }
    if (out.Dat) {
        row.clear();
        const TRowValue value{t.Value, Core().TemperatureUnits.Decimals, true};
        AppendDatRow(row, out.Format, pass.MeasNr, dateTime, std::span(&value, 1));
        for (const QString &text : datExtra)
            AppendText(row, out.Format, text);
        out.Dat->appendLine(row);
    }
    AddChannelStatistics(0, pass.Samples.RawTemperature[i], t.Value);
}

// ---- Kinds 5, 6, 7 and 9: the tilt family ----

TTiltRecordForm TiltForm(const TPassContext &ctx)
{
    return TiltRecordForm(ctx.tiltSwitches);
}

// The tilt family's angle-only records begin with their angle words: the
// pass pre-reads nothing for them.
bool TiltRecordSkipsPreRead(const TPassContext &ctx)
{
    return ctx.kind == TConversionKind::TiltCompass && TiltForm(ctx) == TTiltRecordForm::AngleOnly;
}

// The record in hand after the pre-read: its temperature, where it carries
// one (an angle-only record of kinds 6, 7 and 9 does not; the pitch-and-roll
// logger writes every record whole), then the family routine. False when
// the download ends inside the record.
bool ConvertTiltFamilyRecord(TPassContext &ctx)
{
    const bool angleOnly = ctx.kind != TConversionKind::ThreeAxisTilt && ctx.type != TesselLogicPRNr
                           && TiltForm(ctx) == TTiltRecordForm::AngleOnly;
    if (!angleOnly)
        ConvertRecordTemperature(ctx.pass, 0, ctx.words.A);
    return ConvertTiltKindRecord(static_cast<int>(ctx.kind), ctx.pass, ctx.out, ctx.tilt, ctx.reader, ctx.words.A,
                                 ctx.words.B, TiltForm(ctx));
}

// ---- Kind 2: "-P" variants ----

bool ConvertPressurePair(TPassContext &ctx)
{
    // The record measures no temperature: its pressure is compensated at the
    // variant's own reference temperature when that is applied, else at the
    // calibration's reference temperature.
    TTemperatureSample &t = ctx.pass.Samples.Temperature[0];
    t = TTemperatureSample{};
    t.Celsius = ctx.pressureOnlyTemperature;
    t.CorrectionTemperature = t.Celsius;
    ctx.pass.Samples.TemperatureDvOut = false;
    WritePressurePair(ctx.pass, ctx.out, ctx.words.A, ctx.words.B, TPressurePairColumns::PressureOnly);
    return true;
}

// ---- Kind 3: the Tessel CTD's -T variant ----

bool ConvertTemperatureConductivity(TPassContext &ctx)
{
    NextMeasurement(ctx.pass);
    ConvertTemperatureConductivityRecord(ctx.pass, ctx.out, ctx.words.B);
    return true;
}

// ---- Kind 4: the Tessel CTDs, three triples for two measurements ----

bool ConvertCTDKind(TPassContext &ctx)
{
    TCTDRecord record;
    record.Phase = 3;
    record.FirstTemperature = ctx.pass.Samples.Temperature[0];
    record.Pressure[0] = ctx.words.B;
    ctx.reader.CheckBankEnd();
    if (!ctx.reader.ReadDadTriple(true))
        return false;
    const TTripleWords second = TripleWords(ctx.reader.B[0], ctx.reader.B[1], ctx.reader.B[2]);
    record.SecondTemperature = second.A;
    record.Pressure[1] = second.B;
    ctx.reader.CheckBankEnd();
    if (!ctx.reader.ReadDadTriple(true))
        return false;
    const TTripleWords c = ConductivityTripleWords(ctx.reader.B[0], ctx.reader.B[1], ctx.reader.B[2]);
    record.Conductivity = {c.A, c.B};
    ConvertCTDRecord(ctx.pass, ctx.out, TesselCTDNr, record);
    return true;
}

// The logic CTD's record is spread over two slots: the first holds the
// first sample's triple, the next slot with a record the second sample's
// triple and the conductivity triple.
bool ConvertLogicCTDKind(TPassContext &ctx)
{
    if (!ctx.logicCtdPending) {
        ctx.logicCtd = TCTDRecord{};
        ctx.logicCtd.Phase = 3;
        ctx.logicCtd.FirstTemperature = ctx.pass.Samples.Temperature[0];
        ctx.logicCtd.Pressure[0] = ctx.words.B;
        BeginLogicCTDRecord(ctx.pass);
        ctx.logicCtdPending = true;
        return true;
    }
    TCTDRecord record = ctx.logicCtd;
    record.SecondTemperature = ctx.words.A;
    record.Pressure[1] = ctx.words.B;
    ctx.reader.CheckBankEnd();
    if (!ctx.reader.ReadDadTriple(true))
        return false;
    const TTripleWords c = ConductivityTripleWords(ctx.reader.B[0], ctx.reader.B[1], ctx.reader.B[2]);
    record.Conductivity = {c.A, c.B};
    ctx.logicCtdPending = false;
    ConvertCTDRecord(ctx.pass, ctx.out, TesselLogicCTDNr, record);
    return true;
}

// A logic slot without a record: the measurement the recorder did not keep
// still has its number and its time. The logic CTD steps its own slot
// counter; the other two step it after every turn.
void TakeEmptyLogicSlot(TPassContext &ctx)
{
    ++ctx.pass.MeasNr;
    StepPassTime(ctx.pass, ctx.pass.MeasNr);
    if (ctx.type == TesselLogicCTDNr)
        ctx.pass.Ctd.Cycle = NextLogicSlot(ctx.pass.Ctd.Cycle);
}

// ---- Kind 8: sound recorders ----

bool ConvertSoundKind(TPassContext &ctx)
{
    if (!ctx.soundSwitch) {
        WriteTemperaturePressureRecord(ctx.pass, ctx.out, ctx.words.A, ctx.words.B);
        return true;
    }
    NextMeasurement(ctx.pass);
    const TSoundMeasurement m =
        CurrentSoundMeasurement(ctx.request.FileName, QString::number(Core().CurrentLogger.SeqNumber), ctx.pass.MeasNr);
    FileWriter *dac = ctx.files.File(QStringLiteral("DAC"));
    const QString text = ctx.type == TesselKovraNr ? ConvertEchoSounderRecord(m, ctx.reader, dac, ctx.files)
                                                   : ConvertSoundRecord(m, ctx.reader, dac, ctx.firmware, ctx.files);
    if (ctx.reader.EndOfData)
        return false;
    if (InWindow(ctx)) {
        const std::string dateTime = RowDateTime();
        std::string row;
        if (ctx.out.Dab) {
            AppendDabRow(row, ctx.out.Format, ctx.pass.MeasNr, dateTime, {});
            AppendMissing(row, ctx.out.Format);
            AppendMissing(row, ctx.out.Format);
            ctx.out.Dab->appendLine(row);
        }
        if (ctx.out.Dat) {
            row.clear();
            AppendDatRow(row, ctx.out.Format, ctx.pass.MeasNr, dateTime, {});
            AppendMissing(row, ctx.out.Format);
            AppendMissing(row, ctx.out.Format);
            AppendText(row, ctx.out.Format, text);
            ctx.out.Dat->appendLine(row);
        }
    }
    ++ctx.pass.IntervalRecordCount;
    return true;
}

// ---- Kind 10: the light recorder ----

bool ConvertLightKind(TPassContext &ctx)
{
    TRecordPass &pass = ctx.pass;
    const bool temperatureOnly = ctx.lightPrimary.PrimaryRow;
    const bool lightOnly = ctx.lightSecondary.PrimaryRow;
    const bool withTemperature = !lightOnly;
    const bool withLight = !temperatureOnly;
    if (withTemperature)
        ConvertRecordTemperature(pass, 0, ctx.words.A);
    NextMeasurement(pass);
    TLightSample light;
    if (withLight)
        light = ConvertLightSample(pass, static_cast<std::uint16_t>(ctx.words.B & 1023),
                                   withTemperature ? pass.Samples.Temperature[0].Celsius
                                                   : Conversion().References.Pressure);
    if (temperatureOnly || lightOnly)
        ++pass.IntervalRecordCount;
    else
        pass.IntervalRecordCount = 0;
    if (!InWindow(ctx))
        return true;
    const CoreState &core = Core();
    const TRecordOutputs &out = ctx.out;
    const TTemperatureSample &t = pass.Samples.Temperature[0];
    if (out.Oor) {
        if (withTemperature)
            WriteOORLinesT(*out.Oor, Place(ctx), t.DvResult, t.UvResult, pass.TemperatureOOR,
                           pass.Samples.RawTemperature[0], t.Value);
        if (withLight)
            WriteOORLinesLight(*out.Oor, Place(ctx), light.DvResult, light.UvResult, pass.LightOOR, light.Raw,
                               light.Value);
    }
    const std::string dateTime = RowDateTime();
    std::string row;
    if (out.Dab) {
        AppendDabRow(row, out.Format, pass.MeasNr, dateTime, {});
        row.push_back(out.Format.Separator);
        row.append(withTemperature ? std::to_string(pass.Samples.RawTemperature[0]) : "____");
        row.push_back(out.Format.Separator);
        row.append(withLight ? std::to_string(light.Raw) : "____");
        out.Dab->appendLine(row);
    }
    if (out.Dat) {
        const std::array<TRowValue, 2> values{TRowValue{t.Value, core.TemperatureUnits.Decimals, withTemperature},
                                              TRowValue{light.Value, core.LightUnits.Decimals, withLight}};
        WriteDatRow(*out.Dat, out.Format, pass.MeasNr, dateTime, values);
    }
    if (withTemperature)
        AddChannelStatistics(0, pass.Samples.RawTemperature[0], t.Value);
    if (withLight)
        AddChannelStatistics(1, light.Raw, light.Value);
    return true;
}

// ---- Kind 11: the older Vostrel QV ----

bool ConvertOldVostrel(TPassContext &ctx)
{
    const TTripleWords temperature = ctx.words;
    ctx.reader.CheckBankEnd(TBankCheck::Default);
    if (!ctx.reader.ReadDadTriple(true))
        return false;
    const TTripleWords pressure = TripleWords(ctx.reader.B[0], ctx.reader.B[1], ctx.reader.B[2]);
    ctx.reader.CheckBankEnd(TBankCheck::Default);
    if (!ctx.reader.ReadDadTriple(true))
        return false;
    const TTripleWords inner = TripleWords(ctx.reader.B[0], ctx.reader.B[1], ctx.reader.B[2]);
    // The first measurement takes the B words, the second the A words.
    TPaineRecordWords first{temperature.B, pressure.B, inner.B};
    TPaineRecordWords second{temperature.A, pressure.A, inner.A};
    for (const TPaineRecordWords &w : {first, second}) {
        ConvertTDRecordSample(ctx.pass, w.Temperature, w.Pressure, w.InnerTemperature);
        WriteTDRecord(ctx.pass, ctx.out, true, true);
    }
    return true;
}

// ---- Kind 12: the Vostrel CTD ----

bool ConvertVostrelCTDKind(TPassContext &ctx)
{
    const bool tVariant = Core().CurrentLogger.IsTVariant();
    const int count = tVariant ? 8 : 10;
    const bool complete = tVariant ? ctx.reader.ReadDadOctet() : ctx.reader.ReadDadDecade();
    if (!complete)
        return false;
    bool erased = true;
    std::array<std::uint8_t, 10> bytes{};
    for (int i = 0; i < count; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ctx.reader.B[static_cast<std::size_t>(i)]);
        erased = erased && ctx.reader.B[static_cast<std::size_t>(i)] == 255;
    }
    if (erased) {
        ctx.reader.ErasedRecord = true;
        return true;
    }
    const ConversionState &conversion = Conversion();
    const std::array<std::uint16_t, 5> w =
        AssembleCTDWords(bytes, tVariant, ctx.firmware > 5, conversion.CTDZeroReadingA, conversion.CTDZeroReadingB);
    ConvertVostrelCTDRecord(ctx.pass, ctx.out, w, tVariant);
    ctx.reader.WriteDacLine(ctx.pass.MeasNr);
    return true;
}


// ---- Kinds 13 and 14: heart-rate recorders ----

TDownloadReader::TBurstTime BurstTime()
{
    const TMeasurementStamp s = ClockStamp();
    return {s.Year, s.Month, s.Day, s.Hour, s.Minute, s.Second};
}

// A heart measurement's rows: temperature, the heart column and its QI.
void WriteHeartRows(TPassContext &ctx, std::uint16_t h, const QString &heartText, int qi)
{
    WriteTemperatureOnlyRow(ctx, 0, {QString::number(h)}, {heartText, QString::number(qi)});
}

// Two temperature measurements from one triple, the heart column missing;
// first and second are the words in the order they are measured.
void WriteTwoTemperatures(TPassContext &ctx, std::uint16_t first, std::uint16_t second)
{
    const QString missing = QStringLiteral("____");
    for (const std::uint16_t word : {first, second}) {
        ConvertRecordTemperature(ctx.pass, 0, word);
        NextMeasurement(ctx.pass);
        if (InWindow(ctx))
            WriteTemperatureOnlyRow(ctx, 0, {missing}, {missing});
    }
    ++ctx.pass.IntervalRecordCount;
}

bool ReadBurst(TPassContext &ctx)
{
    return ctx.reader.ReadHeartBurst(ctx.pass.MeasNr, RowDateTime(), BurstTime(),
                                     ctx.files.File(QStringLiteral("HAT")), ctx.files.File(QStringLiteral("HAS")));
}

bool ReadTriple(TPassContext &ctx, TTripleWords &words)
{
    if (!ctx.reader.ReadDadTriple())
        return false;
    words = TripleWords(ctx.reader.B[0], ctx.reader.B[1], ctx.reader.B[2]);
    return true;
}

bool ConvertHeartOldKind(TPassContext &ctx)
{
    TTripleWords w;
    if (!ReadTriple(ctx, w))
        return false;
    if (ctx.pass.MeasNr > 0 && CurrentIntervalRow().Active && !ctx.heartSwitch) {
        WriteTwoTemperatures(ctx, w.A, w.B);
        ctx.reader.WriteDacLine(ctx.pass.MeasNr);
        return true;
    }
    ConvertRecordTemperature(ctx.pass, 0, w.A);
    NextMeasurement(ctx.pass);
    const std::uint16_t h = w.B;
    const int qi = (h >> 10) & 3;
    if (InWindow(ctx))
        WriteHeartRows(ctx, h, QString::number(h), qi);
    ctx.pass.IntervalRecordCount = 0;
    ctx.reader.WriteDacLine(ctx.pass.MeasNr);
    if (ctx.pass.MeasNr > 1 && Core().HeartBurstSwitch && !ReadBurst(ctx))
        return false;
    return true;
}

bool ConvertHeartKind(TPassContext &ctx)
{
    const THeartRateFilter &filter = Conversion().Recon.HeartRateFilter;
    const THeartRateFilter active = ctx.request.Reconversion ? filter : THeartRateFilter{};
    const auto heartMeasurement = [&](const TTripleWords &w) {
        ConvertRecordTemperature(ctx.pass, 0, w.A);
        const std::uint16_t h = w.B;
        const int qi = (h >> 10) & 3;
        const QString text = FilterHeartRate(active, h & 1023, qi, ctx.lastGoodHeart);
        if (InWindow(ctx))
            WriteHeartRows(ctx, h, text, qi);
        ctx.pass.IntervalRecordCount = 0;
    };

    TTripleWords w;
    if (ctx.pass.MeasNr == 0) {
        if (!ReadTriple(ctx, w))
            return false;
        NextMeasurement(ctx.pass);
        heartMeasurement(w);
    } else if (!CurrentIntervalRow().Active || ctx.heartSwitch) {
        NextMeasurement(ctx.pass);
        // The burst comes before the triple of its own measurement.
        if (CurrentIntervalRow().HeartRate && !ReadBurst(ctx))
            return false;
        if (!ReadTriple(ctx, w))
            return false;
        heartMeasurement(w);
    } else {
        if (!ReadTriple(ctx, w))
            return false;
        WriteTwoTemperatures(ctx, w.B, w.A);
    }
    ctx.reader.WriteDacLine(ctx.pass.MeasNr);
    return true;
}

// ---- Kind 15: the Orvi's 16-bit words ----

bool ConvertOrviWord(TPassContext &ctx)
{
    NextMeasurement(ctx.pass);
    if (InWindow(ctx))
        WriteTemperatureOnlyRow(ctx, 0, {}, {});
    return true;
}

// ---- Kind 16: the resistance/voltage pressure recorders ----

bool ConvertPaineKind(TPassContext &ctx)
{
    std::array<TTripleWords, 3> triples;
    for (TTripleWords &t : triples) {
        if (!ctx.reader.ReadDadTriple(&t != &triples[0]))
            return false;
        t = TripleWords(ctx.reader.B[0], ctx.reader.B[1], ctx.reader.B[2]);
        ctx.reader.CheckBankEnd(TBankCheck::Default);
    }
    // Temperatures, pressures and inner temperatures, the first sample in
    // the A words.
    ConvertPaineRecord(ctx.pass, ctx.out, {triples[0].A, triples[1].A, triples[2].A},
                       {triples[0].B, triples[1].B, triples[2].B});
    return true;
}

// ---- Kind 17: the Vostrel TD ----

bool ConvertVostrelTDKind(TPassContext &ctx)
{
    if (!ctx.reader.ReadDadSextetMarked())
        return false;
    if (!ctx.reader.ErasedRecord)
        return true;
    const auto word = [&](std::size_t i) {
        return static_cast<std::uint16_t>(ctx.reader.B[i] + 256 * ctx.reader.B[i + 1]);
    };
    ConvertTDRecordSample(ctx.pass, word(0), word(2), word(4));
    WriteTDRecord(ctx.pass, ctx.out, true, true);
    ctx.reader.WriteDacLine(ctx.pass.MeasNr);
    return true;
}

// ---- Kind 19: the load cell ----

bool ConvertLoadCellKind(TPassContext &ctx)
{
    const CoreState &core = Core();
    for (const std::uint16_t word : {ctx.words.B, ctx.words.A}) {
        NextMeasurement(ctx.pass);
        const long double load = CalcPolynomial(core.Calibration.LoadCell, 1, word);
        if (InWindow(ctx)) {
            const std::string dateTime = RowDateTime();
            if (ctx.out.Dab)
                WriteDabRow(*ctx.out.Dab, ctx.out.Format, ctx.pass.MeasNr, dateTime, std::span(&word, 1));
            if (ctx.out.Dat) {
                const TRowValue value{load, 2, true};
                WriteDatRow(*ctx.out.Dat, ctx.out.Format, ctx.pass.MeasNr, dateTime, std::span(&value, 1));
            }
            AddChannelStatistics(0, word, load);
        }
    }
    ctx.reader.WriteDacLine(ctx.pass.MeasNr);
    ctx.reader.CheckBankEnd(TBankCheck::Default);
    return true;
}

// ---- Dispatch ----

// Converts the record in hand; false when the download ended inside it (the
// measurement is abandoned) or the kind cannot be converted.
bool ConvertRecord(TPassContext &ctx)
{
    using K = TConversionKind;
    switch (ctx.kind) {
    case K::TemperaturePair:
        WriteTemperaturePair(ctx.pass, ctx.out, ctx.words.B);
        return true;
    case K::PressurePair:
        return ConvertPressurePair(ctx);
    case K::TemperatureConductivity:
        return ConvertTemperatureConductivity(ctx);
    case K::CTD:
        return ctx.type == TesselLogicCTDNr ? ConvertLogicCTDKind(ctx) : ConvertCTDKind(ctx);
    case K::ThreeAxisTilt:
    case K::PitchRoll:
    case K::Compass2D:
    case K::TiltCompass:
        return ConvertTiltFamilyRecord(ctx);
    case K::Sound:
        return ConvertSoundKind(ctx);
    case K::Light:
        return ConvertLightKind(ctx);
    case K::OldVostrel:
        return ConvertOldVostrel(ctx);
    case K::VostrelCTD:
        return ConvertVostrelCTDKind(ctx);
    case K::HeartOld:
        return ConvertHeartOldKind(ctx);
    case K::Heart:
        return ConvertHeartKind(ctx);
    case K::OrviWord:
        return ConvertOrviWord(ctx);
    case K::Paine:
        return ConvertPaineKind(ctx);
    case K::VostrelTD:
        return ConvertVostrelTDKind(ctx);
    case K::EightWord:
        return ConvertEightWordRecord(ctx.pass, ctx.out, ctx.reader);
    case K::LoadCell:
        return ConvertLoadCellKind(ctx);
    case K::TemperaturePressure:
        WriteTemperaturePressureRecord(ctx.pass, ctx.out, ctx.words.A, ctx.words.B);
        return true;
    }
    return true;
}

// Sets the output switches of the family from the current interval row.
void RunIntervalSwitches(TPassContext &ctx)
{
    const TIntervalFlagRow &row = CurrentIntervalRow();
    TRecordPass &pass = ctx.pass;
    if (SoundTypes[ctx.type]) {
        ctx.soundSwitch = IntervalSwitch(row, pass.IntervalRecordCount, pass.MeasNr);
    } else if (ctx.type == TesselBirdNr) {
        SetIntervalSwitchPairs(ctx.lightPrimary, ctx.lightSecondary, row, pass.IntervalRecordCount, pass.MeasNr);
    } else if (HeartRateTypes[ctx.type]) {
        ctx.heartSwitch = IntervalSwitch(row, pass.IntervalRecordCount, pass.MeasNr);
    } else if (IsTiltFamilyKind(ctx.kind)) {
        SetIntervalSwitches(ctx.tiltSwitches, row, pass.IntervalRecordCount);
    } else {
        SetIntervalSwitches(pass.Switches, row, pass.IntervalRecordCount);
    }
}

// Reads the first bytes of the record into the words of its kind; false at
// the end of the download.
bool PreRead(TPassContext &ctx)
{
    TDownloadReader &reader = ctx.reader;
    if (ReadsOwnRecords(ctx.type, ctx.firmware) || (SoundTypes[ctx.type] && ctx.soundSwitch)
        || TiltRecordSkipsPreRead(ctx))
        return true;
    if (ctx.kind == TConversionKind::OrviWord) {
        if (!reader.ReadDadPair())
            return false;
        const std::uint16_t word = PairWord(reader.B[0], reader.B[1]);
        ctx.words = {word, 0};
        return true;
    }
    if (ctx.type == TesselBirdNr && ctx.pass.MeasNr > 0) {
        // Later light records are quints; their first three values hold the
        // two words as a triple does.
        if (!reader.ReadDadQuint())
            return false;
    } else if (!reader.ReadDadTriple()) {
        return false;
    }
    ctx.words = TripleWords(reader.B[0], reader.B[1], reader.B[2]);
    return true;
}

// The record's temperature word converted before the kind runs, unless the
// kind converts its own or the record carries none.
void CommonTemperatureStep(TPassContext &ctx)
{
    if (!TakesCommonTemperatureStep(ctx.kind, ctx.type, ctx.firmware) || IsTiltFamilyKind(ctx.kind))
        return;
    if (ctx.kind == TConversionKind::Sound && ctx.soundSwitch)
        return;
    // The logic CTD's second triple holds the second sample, which its
    // record routine converts under that sample's own number.
    if (ctx.type == TesselLogicCTDNr && ctx.logicCtdPending)
        return;
    // With a pair switch on, the temperature-and-pressure routine converts
    // the record's words as a pair itself.
    const bool pairRecord = ctx.pass.Switches.PrimaryRow || ctx.pass.Switches.SecondaryRow;
    if ((ctx.kind == TConversionKind::TemperaturePressure || ctx.kind == TConversionKind::Sound) && pairRecord)
        return;
    ConvertRecordTemperature(ctx.pass, 0, ctx.words.A);
}

QStringList OorBlock(const QString &title, const TOOR &record, bool withUv)
{
    QStringList lines{title, QStringLiteral("\tDV-OORS detected :  ") + QString::number(record.DV.Detected),
                      QStringLiteral("\tDV-OORS corrected:  ") + QString::number(record.DV.Corrected)};
    if (withUv)
        lines << QStringLiteral("\tUV-OORS detected :  ") + QString::number(record.UV.Detected)
              << QStringLiteral("\tUV-OORS corrected:  ") + QString::number(record.UV.Corrected);
    return lines;
}

void WriteOorSummary(const TPassContext &ctx, FileWriter &oor)
{
    using K = TConversionKind;
    const TRecordPass &pass = ctx.pass;
    QStringList lines{QStringLiteral("\t") + QString(60, u'-')};
    if (ctx.kind != K::PressurePair)
        lines << OorBlock(QStringLiteral("\tTemperature OORS"), pass.TemperatureOOR, true);
    if (PressureTypes[ctx.type] && ctx.kind != K::TemperatureConductivity)
        lines << QString() << OorBlock(QStringLiteral("\tPressure OORS"), pass.PressureOOR, true);
    // Every recorder that writes a .BCD reports its conductivity.
    if (ctx.kind == K::TemperatureConductivity || ctx.kind == K::CTD || ctx.kind == K::VostrelCTD)
        lines << QString() << OorBlock(QStringLiteral("\tConductivity OORS"), pass.ConductivityOOR, true);
    if (ctx.kind == K::ThreeAxisTilt || ctx.type == TesselPRNr || ctx.type == TesselCompassNr
        || ctx.type == TesselLogicPRNr) {
        const bool uv = ctx.type != TesselCompassNr;
        lines << QString() << OorBlock(QStringLiteral("\tX-angle OORS"), pass.AngleOOR[0], uv)
              << OorBlock(QStringLiteral("\tY-angle OORS"), pass.AngleOOR[1], uv);
    }
    if (ctx.kind == K::ThreeAxisTilt)
        lines << OorBlock(QStringLiteral("\tZ-angle OORS"), pass.AngleOOR[2], true);
    WriteHeaderLines(oor, lines);
}

// One more measurement from the values the recorder's RAM held when it was
// read: a temperature word and a pressure word.
void AppendExtraMeasurement(TPassContext &ctx)
{
    const auto &extra = Link().ExtraMeasurements;
    if (!extra[0].Valid && !extra[1].Valid)
        return;
    TRecordPass &pass = ctx.pass;
    const CoreState &core = Core();
    if (extra[0].Valid)
        ConvertRecordTemperature(pass, 0, extra[0].Value);
    NextMeasurement(pass);
    TPressureSample p;
    if (extra[1].Valid) {
        const long double tc = TUtilConv::CorrectionTemperature(
            Conversion().Formulas.FreezeDef.UseFreeze, pass.MeasNr, pass.Samples.Temperature[0].CorrectionTemperature);
        p = TUtilConv::ConvertPressureSample(pass.Samples.TemperatureDvOut, core.Calibration.PressureReference,
                                             core.Calibration.Pressure, pass.PressureReference, pass.Gravity, tc,
                                             Conversion().References.Pressure, extra[1].Value, pass.PressureOOR);
    }
    if (!InWindow(ctx))
        return;
    const std::string dateTime = RowDateTime();
    std::string row;
    if (ctx.out.Dab) {
        AppendDabRow(row, ctx.out.Format, pass.MeasNr, dateTime, {});
        for (const TExtraMeasurement &e : {extra[0], extra[1]}) {
            row.push_back(ctx.out.Format.Separator);
            row.append(e.Valid ? std::to_string(e.Value) : "____");
        }
        ctx.out.Dab->appendLine(row);
    }
    if (ctx.out.Dat) {
        const std::array<TRowValue, 2> values{
            TRowValue{pass.Samples.Temperature[0].Value, core.TemperatureUnits.Decimals, extra[0].Valid},
            TRowValue{p.Value, core.PressureUnits.Decimals, extra[1].Valid}};
        WriteDatRow(*ctx.out.Dat, ctx.out.Format, pass.MeasNr, dateTime, values);
    }
}

const RegisterImage &CalibrationImage(QString &name)
{
    const CoreState &core = Core();
    switch (core.CalibrationSource) {
    case 1:
        name = QStringLiteral("RID");
        return core.RidImage;
    case 2:
        name = QStringLiteral("RBD");
        return core.RbdImage;
    default:
        name = QStringLiteral("MID");
        return core.MidImage;
    }
}

// False (message shown) when the magnetic recorders' regulation constants
// do not read: their field values cannot be formed.
bool LoadPassCalibration(TLoggerType type, std::uint8_t firmware)
{
    QString name;
    const RegisterImage &image = CalibrationImage(name);
    if (type == VostrelJXnr || (type == VostrelQVnr && firmware > 1))
        LoadPaineCalibration(image, name);
    else if (type == VostrelLCnr)
        LoadLoadCellCalibration(image, name);
    else
        LoadCalibrationConstants();
    const CoreState &core = Core();
    if (core.CurrentLogger.IsFreezeVariant())
        LoadFreezeCorrection();
    if (type == TesselGeoMagNr || (type == TesselMagneticNr && core.BmdOutputEnabled)) {
        if (!LoadMagneticRegulationConstants(core.CalibrationSource)) {
            ShowLoggedFailure(QStringLiteral("The calibration constants in the sequence file\rare erronous."),
                              QStringLiteral("Conversion Error"), MB_OK | MB_ICONERROR);
            return false;
        }
    }
    return true;
}

// A Sarvo R whose ring memory has wrapped: how often (register 32 of the
// measurement image) and where in the ring the recorder writes next.
struct TWrappedRing {
    int Count = 0;
    std::int64_t Position = 0; // values (bytes) of the download
};

std::optional<TWrappedRing> WrappedRing(TLoggerType type)
{
    const RegisterImage &mid = Core().MidImage;
    if (type != TesselSarvoRNr || mid.size() < 32 || mid[32] < 1)
        return std::nullopt;
    return TWrappedRing{mid[32], Link().RingPosition};
}

bool IsDownloadFile(const QString &name)
{
    return QFileInfo(name).suffix().compare(QStringLiteral("DAD"), Qt::CaseInsensitive) == 0;
}

// Writes the ring's download in time order as the .DAR and runs the clock
// up to the oldest measurement the ring still holds, so that the first
// record converted takes its time. False (message shown) when the download
// is missing or shorter than the position.
bool PrepareWrappedRing(const TWrappedRing &ring, const QString &download)
{
    const std::int64_t ringMeasurements = RecorderTypes[TesselSarvoRNr].MaxMeasurements;
    if (!ExtractRecycledDownload(download, ring.Position, ringMeasurements * 3))
        return false;
    ConversionState &conversion = Conversion();
    const std::int64_t older = ring.Position / 3 + ringMeasurements * (ring.Count - 1);
    for (std::int64_t n = 1; n <= older; ++n)
        StepMeasurementTime(n);
    conversion.RecycledMemory = older > 0;
    return true;
}

// The raw ECG files' own sample interval, which their header names.
constexpr int HeartFileSampleMs = 25000;

// What the heart-rate recorders' headers name of the run: the samples of
// the burst read with each measurement (none without the bursts) and the
// first interval the run measured at, in ms.
THeartBurst RunHeartBurst(TLoggerType type)
{
    if (!HeartRateTypes[type])
        return {};
    const TIntervalPlan &plan = Conversion().IntervalPlan;
    const TIntervalPlanRow &first = plan.Rows[static_cast<std::size_t>(ValidIntervalRow(plan.Order[0]) - 1)];
    return {Core().HeartBurstSwitch ? HeartBurstSamples : 0, static_cast<int>(first.Seconds * 1000)};
}

TDatHeaderOptions DatHeaderOptions(const TAppliedOptions &a, TLoggerType type)
{
    const TFormulaSettings &f = Conversion().Formulas;
    TDatHeaderOptions o;
    o.Reconversion = a.Reconversion;
    o.TemperatureOffsetApplied = a.TemperatureOffset;
    o.TemperatureOffset = static_cast<double>(a.TemperatureReference);
    o.PressureOffsetApplied = a.PressureOffset;
    o.PressureOffset = static_cast<double>(a.PressureReference);
    o.ConductivityOffsetApplied = a.ConductivityOffset;
    o.ConductivityOffset = static_cast<double>(a.ConductivityOffsetValue);
    // A pressure-only variant names the temperature its pressure was
    // compensated at: its own reference, or its calibration's.
    o.TemperatureReferenceMeasured = a.PressureOnlyReference;
    o.TemperatureReference = static_cast<double>(PressureOnlyCompensationTemperature(a));
    // The conductivity variants measure no pressure: their salinity is
    // computed at this depth.
    o.PressureReference = static_cast<double>(f.CTPref);
    o.FixedTemperatureReferenceOn = a.FixedTemperatureReference;
    o.NoTemperatureCorrection = a.NoTemperatureCorrection;
    o.FixedTemperatureReference = static_cast<double>(a.FixedTemperatureReferenceValue);
    o.ConductivityLinearCorrection = a.ConductivityLinearCorrection;
    o.ConductivityLinearSpanDays = a.ConductivityLinearSpanDays;
    o.PressureLinearCorrection = a.PressureLinearCorrection;
    o.PressureLinearValue = a.PressureLinearValue;
    o.PressureLinearSpanDays = a.PressureLinearSpanDays;
    o.PressureLinearEstimation = a.PressureEstimation;
    o.TimeLinearCorrection = a.TimeCorrection;
    o.TimeLinearSpanDays = a.TimeCorrectionSpanDays;
    o.ConductivityLoadCorrection = a.ConductivityLoadCorrection;
    o.ConductivityLoadX = static_cast<double>(a.ConductivityLoadMeasured);
    o.ConductivityLoadY = static_cast<double>(a.ConductivityLoadReal);
    o.Heart = RunHeartBurst(type);
    return o;
}

// Creates the family files after the data files, with their headers; false
// (message shown, all closed) at the first that fails.
bool CreateFamilyFiles(TConversionFiles &files, const QString &fileName, TLoggerType type, std::uint8_t firmware)
{
    if (type == VostrelJXnr || type == VostrelTDNr || (type == VostrelQVnr && firmware >= 2))
        if (!files.CreateBtdFile(fileName))
            return false;
    if (ConductivityReportTypes[type])
        if (!files.CreateBcdFile(fileName))
            return false;
    return CreateTiltFiles(files, fileName);
}

// What the formulas take from the conversion's applied set for this pass:
// the references of the offsets it applies, the estimation lines and the
// inner temperature's count corrections. After the calibration and the DV
// limit set, before the headers that name them.
void PrepareFormulaSettings(const TAppliedOptions &applied)
{
    ConversionState &conversion = Conversion();
    TFormulaSettings &f = conversion.Formulas;
    UseAppliedReferences(applied);
    PrepareEstimationLines(applied.PressureEstimation);
    // The inner temperature's corrections of the raw counts, offered only on
    // the models whose dialogs show the switch, so that the setting cannot
    // carry over to a model that does not.
    const bool noInnerCorrection =
        conversion.Recon.NoInnerTemperatureCorrection && InnerCorrectionSwitchTypes[Core().CurrentLogger.Model];
    f.SkipTemperatureCountCompensation = noInnerCorrection;
    f.SkipPressureCountCompensation = noInnerCorrection;
}

// The run's counters, limits, timing and calibration; false when the
// calibration cannot be had (the message is shown).
bool SetUpPass(const TConvertDataRequest &request, TLoggerType type, std::uint8_t firmware, TConversionOORs &oors)
{
    ConversionState &conversion = Conversion();
    const bool reconversion = request.Reconversion;
    ResetChannelStatistics();
    conversion.Totals = {};
    for (TOOR *record : {&oors.Temperature, &oors.Pressure, &oors.InnerTemperature, &oors.Conductivity,
                         &oors.Light, &oors.Angle[0], &oors.Angle[1], &oors.Angle[2]})
        TUtilConv::ResetOOR(*record);
    SetDvLimitsFromCalibrationRanges();
    ResetPassCounters();
    ChooseDvLimitSet(reconversion);
    DecodeIntervalOptions();

    DecodeMidTiming();
    if (reconversion) {
        // With the measurement's own intervals the run starts where the
        // reconversion settings say; a sequence of the user's starts at its start.
        const TReconversionSettings &recon = conversion.Recon;
        if (conversion.ReconIntervalsFromMid)
            SetStartFromDateTime(TDateTime(recon.ReconStartDate.value + recon.ReconStartTime.value));
        else
            SetStartFromSequenceSettings();
    }
    DecodeMeasurementIntervals(reconversion);
    RestoreSequenceStart(reconversion);
    conversion.RecycledMemory = false;
    LoadMeasurementStart();

    if (!LoadPassCalibration(type, firmware))
        return false;
    BuildDataFileFormatSettings();
    return true;
}

// The source (the download, or a wrapped ring laid out in time order) and
// the result files with their headers; false (message shown) when one
// cannot be made.
bool OpenSourceAndFiles(const TConvertDataRequest &request, TConversionFiles &files, TLoggerType type,
                        std::uint8_t firmware)
{
    QString sourceKind = QStringLiteral("DAD");
    QString sourceName = request.SourceFileName;
    if (const std::optional<TWrappedRing> ring = WrappedRing(type)) {
        sourceKind = QStringLiteral("DAR");
        // A download given as the source is read in time order as well: in
        // memory order its oldest measurement would not come first.
        const bool givenDownload = !sourceName.isEmpty() && IsDownloadFile(sourceName);
        const QString download = givenDownload ? sourceName : ResultFileName(request.FileName, QStringLiteral("DAD"));
        if (!PrepareWrappedRing(*ring, download))
            return false;
        if (givenDownload)
            sourceName = ChangeFileExt(sourceName, QStringLiteral(".DAR"));
    }
    if (sourceName.isEmpty())
        sourceName = ResultFileName(request.FileName, sourceKind);
    else
        sourceKind = GivenSourceKind(sourceName);
    files.SourceKind = sourceKind;
    files.HeartBurst = {RunHeartBurst(type).Count, HeartFileSampleMs};

    if (!files.SetupDataFiles(request.FileName, sourceName))
        return false;
    const QStringList datHeader = DatFileHeaderLines(DatHeaderOptions(Conversion().Applied, type));
    WriteHeaderLines(*files.File(QStringLiteral("DAT")), datHeader);
    SetChannelLabels(datHeader);
    WriteHeaderLines(*files.File(QStringLiteral("DAB")), DabFileHeaderLines(RunHeartBurst(type)));
    const TOutOfRangeSettings &o = Conversion().OutOfRange;
    WriteHeaderLines(*files.File(QStringLiteral("OOR")),
                     OorFileHeaderLines(ResultFileName(request.FileName, QStringLiteral("OOR")),
                                        static_cast<TOorDetection>(std::min<std::uint8_t>(o.DvOorMethod, 3)),
                                        static_cast<TOorCorrection>(std::min<std::uint8_t>(o.DvCorrectionMethod, 2)),
                                        static_cast<TOorCorrection>(std::min<std::uint8_t>(o.UvCorrectionMethod, 2))));
    return CreateFamilyFiles(files, request.FileName, type, firmware);
}

// The pass's switches and outputs, and the routine for the recorder's kind.
void PreparePass(TPassContext &ctx, const TConvertDataRequest &request, TConversionFiles &files,
                 TDataTables &tables, std::vector<std::uint16_t> &rawList, bool firstPass)
{
    const TLoggerType type = ctx.type;
    const std::uint8_t firmware = ctx.firmware;
    const TAppliedOptions &applied = Conversion().Applied;
    TRecordPass &pass = ctx.pass;
    pass.FirstPass = firstPass;
    pass.Reconversion = request.Reconversion;
    // The raw words serve only a second pass, which only the dive response
    // shift runs: without it a download's millions of words are not kept.
    pass.RawList = Core().DiveResponseShiftEnabled ? &rawList : nullptr;
    pass.LinearEstimation = applied.TemperatureEstimation;
    pass.TemperatureReference = applied.TemperatureOffset;
    pass.InnerTemperatureReference = applied.InnerTemperatureOffset;
    pass.PressureReference = applied.PressureOffset;
    pass.LightReference = applied.LightOffset;
    pass.Gravity = applied.UserGravity;
    pass.FixedReference = applied.FixedTemperatureReference;
    pass.LightEstimation = applied.LightEstimation;
    pass.ConductivityOffset = applied.ConductivityOffset;
    ctx.pressureOnlyTemperature = PressureOnlyCompensationTemperature(applied);
    pass.ConductivityDegree = type == TesselLogicCTDNr || (firmware > 8 && !Core().OldImageCTD) ? 11 : 5;
    // Out-of-range values early in a download are replaced by plausible
    // values until a good one has been seen.
    pass.TemperatureOOR.DV.LastGood = 1000;
    pass.TemperatureOOR.UV.LastGood = 15.0L;
    pass.PressureOOR.DV.LastGood = 1000;
    pass.PressureOOR.UV.LastGood = 10.0L;

    ctx.out.Dab = files.File(QStringLiteral("DAB"));
    ctx.out.Dat = files.File(QStringLiteral("DAT"));
    ctx.out.Oor = files.File(QStringLiteral("OOR"));
    ctx.out.Btd = files.File(QStringLiteral("BTD"));
    ctx.out.Bcd = files.File(QStringLiteral("BCD"));
    ctx.out.Tables = &tables;
    ctx.out.Format = CurrentRowFormat();
    ctx.out.Window = CurrentConversionWindow(request.Reconversion);
    ctx.kind = ChooseConversionKind(type, firmware, Core().ModelNameSuffixIndex, Core().CurrentLogger.IsTVariant());
    if (IsTiltFamilyKind(ctx.kind))
        BeginTiltPass(ctx.tilt, files, request.FileName);
}

// Converts record after record until the data, the range asked for or a
// failed record ends it.
void WalkRecords(TPassContext &ctx, TConversionFiles &files, bool rangeLimited, IConversionProgress *progress)
{
    const TLoggerType type = ctx.type;
    TRecordPass &pass = ctx.pass;
    const ConversionState &conversion = Conversion();
    const bool skipBankCheck = type == VostrelLCnr;
    // The logic family's slot counter; the logic CTD's record routine steps
    // it as its cycle.
    const bool logic = LogicTypes[type];
    int &logicSlot = pass.Ctd.Cycle;
    if (logic)
        logicSlot = LogicHeaderSlot;
    TDadSource &source = files.Source();
    while (!ctx.stop && !ctx.reader.EndOfData && !source.AtEnd()) {
        ctx.reader.ErasedRecord = true;
        if (SecondaryIntervalTypes[type] && pass.MeasNr > 0)
            RunIntervalSwitches(ctx);
        bool holdsRecord = true;
        if (logic) {
            if (!StepIntoLogicBlock(ctx.reader, logicSlot, ctx.logicChannels, pass.MeasNr))
                break;
            holdsRecord = LogicSlotHoldsRecord(ctx.logicChannels, logicSlot);
        }
        if (holdsRecord) {
            if (!PreRead(ctx))
                break;
            CommonTemperatureStep(ctx);
            if (!ConvertRecord(ctx))
                break;
        } else {
            TakeEmptyLogicSlot(ctx);
        }
        if (!WritesOwnDacLines(type) && ctx.kind != TConversionKind::VostrelCTD && ctx.kind != TConversionKind::Heart
            && ctx.kind != TConversionKind::HeartOld)
            ctx.reader.WriteDacLine(pass.MeasNr);
        if (type == TesselLogicNr || type == TesselLogicPRNr)
            logicSlot = NextLogicSlot(logicSlot);
        if (!skipBankCheck)
            ctx.reader.CheckBankEnd(SoundTypes[type]);
        // A logic CTD sample numbered but still waiting for the slot that
        // completes it belongs to the range all the same.
        if (rangeLimited && pass.MeasNr >= conversion.ReconLastNr && !ctx.logicCtdPending)
            ctx.stop = true;
        if (progress && pass.MeasNr >= ProgressStep && pass.MeasNr % ProgressStep == 0)
            progress->ShowMeasurementCount(pass.MeasNr);
    }
}

// The run's totals, its out-of-range records and summaries, and the
// statistics closed.
void FinishPass(TPassContext &ctx, TConversionFiles &files, TConversionOORs &oors)
{
    TRecordPass &pass = ctx.pass;
    const TMeasurementClock &clock = Conversion().Clock;
    TConversionTotals &totals = Conversion().Totals;
    totals.Measurements = pass.MeasNr;
    totals.Converted = ctx.out.Window.Inside;
    totals.UnreadableLines = files.Source().BadLines();
    if (pass.MeasNr > 0) {
        totals.LastMeasurement = ParseDateTimeText(clock.DateText, clock.TimeText.left(8),
                                                   Core().DataFilePrefs.DateOrderPref == 1);
        totals.NextMeasurement = TDateTime(totals.LastMeasurement.value + static_cast<double>(clock.Interval) / SecsPerDay);
    }
    // The tilt routines keep their angles' out-of-range records themselves.
    if (IsTiltFamilyKind(ctx.kind))
        pass.AngleOOR = ctx.tilt.AngleOOR;
    WriteOorSummary(ctx, *ctx.out.Oor);

    oors.Temperature = pass.TemperatureOOR;
    oors.Pressure = pass.PressureOOR;
    oors.InnerTemperature = pass.InnerTemperatureOOR;
    oors.Conductivity = pass.ConductivityOOR;
    oors.Light = pass.LightOOR;
    oors.Angle = pass.AngleOOR;
    totals.Temperature = pass.TemperatureOOR;
    totals.Pressure = pass.PressureOOR;
    totals.DvOorsDetected = pass.TemperatureOOR.DV.Detected + pass.PressureOOR.DV.Detected
                            + pass.ConductivityOOR.DV.Detected + pass.AngleOOR[0].DV.Detected
                            + pass.AngleOOR[1].DV.Detected + pass.AngleOOR[2].DV.Detected;
    totals.UvOorsDetected = pass.TemperatureOOR.UV.Detected + pass.PressureOOR.UV.Detected
                            + pass.ConductivityOOR.UV.Detected + pass.AngleOOR[0].UV.Detected
                            + pass.AngleOOR[1].UV.Detected + pass.AngleOOR[2].UV.Detected;
    FinishChannelStatistics();
    FinishTiltPass(ctx.tilt, files);
}

} // namespace

bool ConvertDADRecords(const TConvertDataRequest &request, std::vector<std::uint16_t> &rawList, bool firstPass,
                       TConversionFiles &files, TDataTables &tables, TConversionOORs &oors,
                       IConversionProgress *progress)
{
    const CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.Model;
    const std::uint8_t firmware = core.CurrentLogger.FirmwareVersion;
    if (!SetUpPass(request, type, firmware, oors))
        return false;
    PrepareFormulaSettings(Conversion().Applied);
    if (!OpenSourceAndFiles(request, files, type, firmware))
        return false;

    TPassContext ctx(request, files, oors, files.File(QStringLiteral("DAC")), type, firmware);
    PreparePass(ctx, request, files, tables, rawList, firstPass);
    const bool rangeLimited = request.Reconversion && !Conversion().ReconAllData;
    WalkRecords(ctx, files, rangeLimited, progress);
    // The measurement in progress when the recorder was read.
    if (!rangeLimited || ctx.pass.MeasNr < Conversion().ReconLastNr)
        AppendExtraMeasurement(ctx);
    FinishPass(ctx, files, oors);
    return true;
}

} // namespace pelagon
