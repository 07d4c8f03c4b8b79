// A recorder of each type the edition offers, served by the software recorder
// over a pseudo-terminal: connect, download its realistic memory, convert,
// and hold every .DAT row against the values the recorder measured.
#include "conversion/pass/conversion_driver.h"
#include "conversion/report/conversion_report.h"
#include "conversion/state/conversion_state.h"
#include "core/images/image_timing.h"
#include "core/model/current_logger.h"
#include "core/model/model_table.h"
#include "core/services/gui_posting.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_clock.h"
#include "link/device/link_object.h"
#include "link/download/data_stats.h"
#include "link/download/memory_download.h"
#include "platform/extended_codec.h"
#include "recorder-sim/memory_generator.h"
#include "recorder-sim/pty_server.h"
#include "recorder-sim/recorder_sim.h"
#include "recorder-sim/sim_images.h"
#include "support/served_recorder.h"
#include "support/recorded_log.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pelagon {
namespace {

using sim::TRecorderSim;
using sim::TSimExpected;
using sim::TSimOddity;

using testing::ServedRecorder;

using LogView = testing::TRecordedLog;

// Loads the register files the connection reads back, as the main window does.
class FileWindow : public TRecordingMainWindow {
public:
    bool LoadListingImage(const QString &fileName) override { return Load(fileName, Core().ListingImage); }
    bool LoadMrdFile(const QString &fileName) override { return Load(fileName, Link().ReceiveBuffer); }

private:
    static bool Load(const QString &fileName, RegisterImage &image)
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.read(static_cast<qint64>(image.size()));
        std::copy(bytes.begin(), bytes.end(), image.data());
        return true;
    }
};

using Fields = std::vector<std::string>;

std::vector<Fields> DataRows(const QString &path)
{
    std::vector<Fields> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        Fields fields;
        for (const QByteArray &field : line.split('\t'))
            fields.push_back(field.toStdString());
        rows.push_back(fields);
    }
    return rows;
}

// Date and time texts of measurement n: every ten minutes from 12:00 on 1 May 2024.
std::pair<std::string, std::string> MeasurementTime(int n)
{
    const int minutes = 12 * 60 + (n - 1) * 10;
    const int day = 1 + minutes / (24 * 60);
    const int minuteOfDay = minutes % (24 * 60);
    char date[16];
    char time[16];
    std::snprintf(date, sizeof date, "%02d.05.24", day);
    std::snprintf(time, sizeof time, "%02d:%02d:00", minuteOfDay / 60, minuteOfDay % 60);
    return {date, time};
}

// A value written with decimals stands for the expected one when it lies
// within half its last digit (and a hair for the arithmetic).
::testing::AssertionResult Written(const std::string &text, long double expected, int decimals)
{
    char *end = nullptr;
    const long double value = std::strtold(text.c_str(), &end);
    if (text.empty() || *end != '\0')
        return ::testing::AssertionFailure() << "\"" << text << "\" is not a number";
    const auto dot = text.find('.');
    const int written = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
    if (written != decimals)
        return ::testing::AssertionFailure() << "\"" << text << "\" has " << written << " decimals, not " << decimals;
    const long double half = 0.5L * std::pow(10.0L, -decimals) + 1e-9L;
    if (std::fabs(value - expected) > half)
        return ::testing::AssertionFailure()
               << "\"" << text << "\" is not " << static_cast<double>(expected) << " to " << decimals << " decimals";
    return ::testing::AssertionSuccess();
}

// A row's temperature and pressure against what the recorder measured. A
// temperature outside its calibration range too: the recorder expects its
// pressure compensated at the range's nearer end.
void CheckTemperatureAndPressure(const Fields &row, const TSimExpected &e, const std::string &where,
                                 std::vector<std::string> &faults)
{
    if (!Written(row[3], *e.Temperature, Core().TemperatureUnits.Decimals))
        faults.push_back(where + "temperature " + row[3]);
    if (!Written(row[4], *e.Pressure, Core().PressureUnits.Decimals))
        faults.push_back(where + "pressure " + row[4]);
}

std::string ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
}

class SimConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset();
        InstallComForm(std::make_unique<TForm2>(TForm2::TParts{{}, {}, {}, std::make_shared<TVirtualClock>()}));
        previousSink_ = SetMessageSink([this](const QString &text, const QString &caption, int) {
            std::lock_guard guard(boxLock_);
            boxes_.push_back(caption + u':' + text);
            return IDOK;
        });
        ASSERT_TRUE(dir_.isValid());
    }

    void TearDown() override
    {
        CloseRecorderPort();
        InstallComForm(nullptr);
        SetMessageSink(previousSink_);
        Reset();
    }

    static void Reset()
    {
        ResetCoreState();
        ResetLinkState();
        ResetConnectState();
        ResetConversionState();
        ResetDownloadStats();
        InstallRecordingMainWindow();
        InstallRecordingSequenceServices();
    }

    // Connects the program to the served recorder as the user would, with
    // the type chosen and the port set.
    static bool Connect(TLoggerType type, const QString &port, LogView &view)
    {
        test::UseRecorder(type, 1);
        Core().CurrentLogger.NotConnected = true;
        Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[type].BaudRate);
        Link().ComPortNumber = port;
        return ConnectThreadBody(false, view) == ModalResultOk;
    }

    QString Path(const char *ext) const { return dir_.filePath(QStringLiteral("E.") + QLatin1String(ext)); }
    // The text of the one file below the data folder that ends in ext.
    std::string FoundText(const char *ext) const
    {
        QDirIterator it(dir_.path(), {QStringLiteral("*.") + QLatin1String(ext)}, QDir::Files,
                        QDirIterator::Subdirectories);
        return it.hasNext() ? ReadText(it.next()) : std::string("<none>");
    }

    // A recorder of type with the realistic memory of measurements (at
    // least), connected and downloaded to E.DAD; the data file is to have a
    // decimal point and date and time in columns of their own. prepare makes
    // the recorder a variant of its type before it measures.
    void Download(TLoggerType type, int measurements, sim::TSimRecording &recording,
                  const std::function<void(TRecorderSim &)> &prepare = {}, std::uint16_t serial = 57)
    {
        Download(type, sim::RealisticProfile(measurements), recording, prepare, serial);
    }
    // The same with a profile of its own, at a firmware of the test's choice.
    void Download(TLoggerType type, const sim::TSimProfile &profile, sim::TSimRecording &recording,
                  const std::function<void(TRecorderSim &)> &prepare, std::uint16_t serial = 57,
                  std::optional<std::uint8_t> firmware = std::nullopt)
    {
        Reset();
        SetMainWindowServices(std::make_unique<FileWindow>());
        Core().DataDirectory = dir_.path();
        TRecorderSim recorder(type, serial, firmware);
        if (prepare)
            prepare(recorder);
        recording = recorder.UseRealisticMemory(profile);
        ASSERT_GE(recording.MeasurementCount, profile.Measurements);
        ServedRecorder served(recorder);
        ASSERT_FALSE(served.Path().isEmpty());
        LogView view;
        ASSERT_TRUE(Connect(type, served.Path(), view)) << view.Text().toStdString() << " | " << Boxes();
        const std::int32_t bytes = Link().MemoryUsedBytes;
        EXPECT_EQ(bytes, static_cast<std::int32_t>(recording.Memory.size()));
        CloseRecorderPort();
        ASSERT_TRUE(OpenRecorderPort(type));
        TIgnoreDataStats stats;
        ASSERT_TRUE(RetrieveMemoryPackets(bytes, Path("DAD"), type, ReadMemoryCommand, stats))
            << int(Link().LinkErrorCode);
        CloseRecorderPort();
        Core().DataFilePrefs.DecimalPointPref = 1;
        Core().DataFilePrefs.SeparateDateTimePref = 1;
    }

    std::string Boxes() const
    {
        std::lock_guard guard(boxLock_);
        return boxes_.join(u'|').toStdString();
    }

private:
    QTemporaryDir dir_;
    mutable std::mutex boxLock_;
    QStringList boxes_;
    TMessageSink previousSink_;
};

// One conversion option (or a few together) as the dialogs store it, the
// road that converts (a reconversion or a retrieval, each by its own entry),
// and what it must give: a row's value and the report lines that name it.
struct TConversionOptionCase {
    const char *Name;
    bool Reconversion;
    std::function<void()> Set;
    std::size_t Row; // from 0
    std::size_t Column;
    const char *Value;
    std::vector<std::string> ReportLines; // each whole, without its line end
    std::vector<std::string> AbsentLines;  // what the report must not say
};

// Converts the download in E.DAD with the options set, through the entry of
// the case's road; the rows and the report.
std::pair<std::vector<Fields>, std::string> ConvertWithOption(const TConversionOptionCase &c, const QString &dat,
                                                              const QString &dad, const QString &cit)
{
    c.Set();
    // The report goes into place with the results, as the program orders it.
    const TConversionReportOrder report;
    TConversionOORs oors;
    if (!c.Reconversion)
        return ConvertRetrievedData(dat, oors, nullptr, report) ? std::pair{DataRows(dat), ReadText(cit)}
                                                                 : std::pair<std::vector<Fields>, std::string>{};
    // The reconversion starts where the measurement did, as the main window keeps it.
    TDateTime start;
    GetRecorderStartTimes(2, false, start);
    Conversion().Recon.ReconStartDate = TDateTime(std::floor(start.value));
    Conversion().Recon.ReconStartTime = TDateTime(start.value - std::floor(start.value));
    TConvertDataRequest request;
    request.FileName = dat;
    request.Reconversion = true;
    request.SourceFileName = dad;
    request.Report = report;
    if (!ConvertData(request, oors))
        return {};
    return {DataRows(dat), ReadText(cit)};
}

// Type 5 and its "-P" variant with each option of the reconversion dialogs
// that changes a value, as the dialog's OK stores it: of 1000 measurements
// (300 of the variant), row 1 measured 12 °C and 15 bar, row 21 a pressure
// count above the calibration range. The
// values are worked out from the recorder's calibration (0.05 bar a count).
TEST_F(SimConversionTest, EachConversionOptionChangesTheValuesAndTheReportLinesItNames)
{
    // The offsets as the dialogs store them: on, and ticked for the next
    // retrieval or not.
    const auto offsets = [](double temperature, double pressure, bool atRetrieval) {
        TReconversionSettings &recon = Conversion().Recon;
        recon.TemperatureOffset = {temperature != 0, temperature, atRetrieval && temperature != 0, 1};
        recon.PressureOffset = {pressure != 0, pressure, atRetrieval && pressure != 0, 1};
    };
    const auto userG = [] {
        Core().PressureUnits = {1, 4};
        Conversion().Formulas.UserGravityOn = true;
        Conversion().Formulas.UserGravity = 9.78L;
    };
    const auto estimation = [](std::uint8_t unit) {
        return [unit] {
            Conversion().Recon.PressureEstimationOn = true;
            Conversion().Recon.PressureEstimationAtRetrieve = true;
            Core().PressureUnits = {unit, 4};
        };
    };
    const std::string noTemperatureOffset = "\tNo Temperature offset adjustment";
    const std::string noPressureOffset = "\tNo Pressure offset adjustment";
    const std::vector<TConversionOptionCase> cases{
        {"temperature offset 0.5 at retrieval", false, [&] { offsets(0.5, 0, true); }, 0, 3, "11.500",
         {"\tTemperature offset adjusted (°C): -0.500", noPressureOffset}, {noTemperatureOffset}},
        {"pressure offset 0.75 in a reconversion", true, [&] { offsets(0, 0.75, false); }, 0, 4, "14.25",
         {"\tPressure offset adjusted (bar) : -0.750", noTemperatureOffset}, {noPressureOffset}},
        {"an offset added, not subtracted", true, [&] { offsets(-0.5, 0, false); }, 0, 3, "12.500",
         {"\tTemperature offset adjusted (°C): 0.500"}, {}},
        {"offsets on but not for the next retrieval", false, [&] { offsets(0.5, 0.75, false); }, 0, 4, "15.00",
         {noTemperatureOffset, noPressureOffset}, {}},
        {"fixed temperature reference 20 °C", true,
         [] {
             Core().FixedTemperatureReference = true;
             Conversion().Formulas.FixedTemperatureReferenceValue = 20;
         },
         0, 4, "14.60", {"\tFixed Temperature Ref.(°C)   : 20.000"}, {}},
        // The line through the calibration range's ends at the unrounded
        // compensated count 3984.0876; without it the count the test
        // replaced it with, the whole count 3984.
        {"pressure estimation in bar", false, estimation(0), 20, 4, "199.2044",
         {"\tPressure Linear Estimation Outside Calibration Range", "\tNumber of Linear Pressure Estimates: 1"}, {}},
        {"pressure estimation in psi", false, estimation(3), 20, 4, "2889.2153", {}, {}},
        {"pressure estimation in metres", false, estimation(1), 20, 4, "1979.8434", {}, {}},
        {"no pressure estimation", false, [] { Core().PressureUnits = {0, 4}; }, 20, 4, "199.2000", {},
         {"\tPressure Linear Estimation Outside Calibration Range"}},
        {"user g 9.78 in a reconversion", true, userG, 0, 4, "149.4876",
         {"\tGravitational Acceleration (g) : 9.780"}, {}},
        {"user g set, but a retrieval", false, userG, 0, 4, "149.0813",
         {"\tGravitational Acceleration (g) : 9.807"}, {}},
    };

    sim::TSimRecording recording;
    Download(TesselZervaNr, 1000, recording);
    if (HasFatalFailure())
        return;
    // Every case starts from the state the download left.
    const CoreState core = Core();
    const ConversionState conversion = Conversion();
    const auto check = [&](const TConversionOptionCase &c, const CoreState &startCore,
                           const ConversionState &startConversion) {
        SCOPED_TRACE(c.Name);
        Core() = startCore;
        Conversion() = startConversion;
        const auto [rows, report] = ConvertWithOption(c, Path("DAT"), Path("DAD"), Path("CIT"));
        ASSERT_EQ(rows.size(), recording.Measurements.size()) << Boxes();
        ASSERT_GT(rows[c.Row].size(), c.Column);
        EXPECT_EQ(rows[c.Row][c.Column], c.Value);
        // The report is written in the system's 8-bit code page.
        const QString text = QString::fromLatin1(report.data(), static_cast<qsizetype>(report.size()));
        for (const std::string &line : c.ReportLines)
            EXPECT_TRUE(text.contains(QString::fromStdString(line) + QStringLiteral("\r\n"))) << line << "\n" << report;
        for (const std::string &line : c.AbsentLines)
            EXPECT_FALSE(text.contains(QString::fromStdString(line) + QStringLiteral("\r\n"))) << line << "\n" << report;
    };
    for (const TConversionOptionCase &c : cases)
        check(c, core, conversion);

    // The "-P" variant compensates its pressure at its own reference
    // temperature, in a retrieval as in a reconversion: at 25 °C, 25 counts
    // below the calibration's reference (0 °C) at one count a degree; without
    // it at that reference, uncompensated.
    Download(TesselZervaNr, 300, recording, [](TRecorderSim &r) { r.SetRidRegister(1, 0x20); });
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Core().ModelNameSuffixIndex, 2);
    const CoreState variantCore = Core();
    const ConversionState variantConversion = Conversion();
    const auto reference = [] {
        Conversion().Recon.TempCorPonly = true;
        Conversion().Recon.JustPTref = 25;
    };
    const std::string referenceLine = "\tTemperature Referance (°C)   : 25.000";
    for (const TConversionOptionCase &c :
         {TConversionOptionCase{"-P reference at retrieval", false, reference, 0, 3, "13.75", {referenceLine}, {}},
          TConversionOptionCase{"-P reference in a reconversion", true, reference, 0, 3, "13.75", {referenceLine}, {}},
          TConversionOptionCase{"-P without its reference", false, [] {}, 0, 3, "15.00", {},
                                {referenceLine}},
          // A fixed reference left on from another recorder: the variant
          // measures no temperature to fix, so none is applied or named.
          TConversionOptionCase{"-P with a fixed reference set", true,
                                [] {
                                    Core().FixedTemperatureReference = true;
                                    Conversion().Formulas.FixedTemperatureReferenceValue = 20;
                                },
                                0, 3, "15.00", {},
                                {referenceLine, "\tFixed Temperature Ref.(°C)   : 20.000"}}})
        check(c, variantCore, variantConversion);
}

enum class TColumns {
    TemperaturePressure, // T, P
    Temperature,         // T
    TemperatureHeart,    // T, heart rate, quality index
};

struct TEditionCase {
    TLoggerType Type;
    TColumns Columns;
    // The program tests the counts against the calibration range of the
    // information image; the other types are held to full scale (0..4095),
    // inside which the recorder's out-of-range counts 100 and 4000 lie.
    bool RangeLimits;
};

// The start of a measurement's line in the .OOR: its number and time.
// Appended piece by piece: gcc's Release build takes `"\t" + std::string`
// for an overflow it is not.
std::string OorLead(int number)
{
    const auto [date, time] = MeasurementTime(number);
    std::string lead = "\t";
    lead += std::to_string(number);
    lead += '\t';
    lead += date;
    lead += ' ';
    lead += time;
    lead += '\t';
    return lead;
}

// The DV line of the .OOR for a count outside the calibration range.
std::string DvLine(const TSimExpected &e)
{
    const bool pressure = e.OddChannel == sim::TSimChannel::Pressure;
    const int count = pressure ? *e.PressureCount : *e.TemperatureCount;
    std::string line = OorLead(e.Number);
    line += pressure ? "Press" : "Temp";
    line += '\t';
    line += std::to_string(count);
    line += "\tDV-";
    line += e.Oddity == TSimOddity::AboveRange ? "max  " : "min  ";
    line += "\t\r\n";
    return line;
}

TEST_F(SimConversionTest, EachTypeOfTheEditionConvertsItsDownloadIntoTheValuesItMeasured)
{
    // Each at the software recorder's default firmware; the hulma's (19)
    // makes it the temperature-only recorder, and the edition's sarvo and
    // irva are -T recorders.
    const TEditionCase cases[] = {
        {TesselZervaNr, TColumns::TemperaturePressure, true},
        {TesselHeartNr, TColumns::TemperatureHeart, false},
        {TesselHeartRFnr, TColumns::TemperatureHeart, false},
        {TesselHulmaNr, TColumns::Temperature, true},
        {TesselHulmaRFNr, TColumns::Temperature, false},
        {TesselSarvoFNr, TColumns::TemperaturePressure, true},
        {TesselSarvoHRTnr, TColumns::TemperatureHeart, false},
        {TesselSarvoNr, TColumns::Temperature, true},
        {TesselIrvaNr, TColumns::Temperature, true},
        {TesselIrvaRFnr, TColumns::Temperature, false},
    };
    static_assert(std::size(cases) == Edition3AllowedTypes.size());
    constexpr int Measurements = 300;
    for (const TEditionCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << TypeNumber(c.Type));
        sim::TSimRecording recording;
        Download(c.Type, Measurements, recording);
        if (HasFatalFailure())
            return;
        TConversionOORs oors;
        ASSERT_TRUE(ConvertRetrievedData(Path("DAT"), oors)) << Boxes();

        const std::vector<Fields> rows = DataRows(Path("DAT"));
        const std::size_t columns = c.Columns == TColumns::Temperature ? 4 : c.Columns == TColumns::TemperatureHeart ? 6 : 5;
        const int temperatureDecimals = Core().TemperatureUnits.Decimals;
        const int pressureDecimals = Core().PressureUnits.Decimals;
        ASSERT_EQ(Core().PressureUnits.Unit, 0); // bar
        EXPECT_EQ(rows.size(), recording.Measurements.size());
        const std::string oor = ReadText(Path("OOR"));
        // One line per disagreement, so a fault shows once per type and not
        // once per row.
        std::vector<std::string> faults;
        auto check = [&faults](int number, const char *what, const ::testing::AssertionResult &result) {
            if (!result)
                faults.push_back(std::to_string(number) + " " + what + ": " + result.message());
        };
        auto same = [](const std::string &text, const std::string &expected) {
            return text == expected ? ::testing::AssertionSuccess()
                                    : ::testing::AssertionFailure() << "\"" << text << "\" not \"" << expected << "\"";
        };
        for (std::size_t k = 0; k < std::min(rows.size(), recording.Measurements.size()); ++k) {
            const Fields &row = rows[k];
            const TSimExpected &e = recording.Measurements[k];
            if (row.size() < columns) {
                faults.push_back(std::to_string(e.Number) + ": " + std::to_string(row.size()) + " columns");
                continue;
            }
            check(e.Number, "number", same(row[0], std::to_string(e.Number)));
            const auto [date, time] = MeasurementTime(e.Number);
            check(e.Number, "date", same(row[1], date));
            check(e.Number, "time", same(row[2], time));
            // A retrieval keeps out-of-range counts as they are: their rows
            // carry the polynomial's value of the count.
            check(e.Number, "temperature", Written(row[3], *e.Temperature, temperatureDecimals));
            switch (c.Columns) {
            case TColumns::TemperaturePressure:
                // Also where the temperature lies outside its calibration
                // range: compensated at the range's nearer end.
                check(e.Number, "pressure", Written(row[4], *e.Pressure, pressureDecimals));
                break;
            case TColumns::TemperatureHeart:
                check(e.Number, "heart rate", same(row[4], std::to_string(*e.HeartRate)));
                check(e.Number, "quality", same(row[5], std::to_string(*e.Quality)));
                break;
            case TColumns::Temperature: break;
            }
            const bool outside = e.Oddity == TSimOddity::AboveRange || e.Oddity == TSimOddity::BelowRange;
            if (outside && c.RangeLimits)
                check(e.Number, "OOR line",
                      oor.find(DvLine(e)) != std::string::npos ? ::testing::AssertionSuccess()
                                                               : ::testing::AssertionFailure() << "no " << DvLine(e));
            // Nothing else is out of range: no line at all.
            if (!outside || !c.RangeLimits) {
                const std::string lead = OorLead(e.Number);
                check(e.Number, "no OOR line",
                      oor.find(lead) == std::string::npos ? ::testing::AssertionSuccess()
                                                          : ::testing::AssertionFailure() << "a line in\n" << oor);
            }
        }
        std::string shown;
        for (std::size_t i = 0; i < std::min<std::size_t>(faults.size(), 8); ++i)
            shown += faults[i] + "\n";
        EXPECT_TRUE(faults.empty()) << faults.size() << " disagreements, the first:\n" << shown;
    }
}

// One disagreement a line, the first few of them.
std::string FirstFaults(const std::vector<std::string> &faults)
{
    std::string shown;
    for (std::size_t i = 0; i < std::min<std::size_t>(faults.size(), 8); ++i)
        shown += faults[i] + "\n";
    return std::to_string(faults.size()) + " disagreements, the first:\n" + shown;
}

// Register 1 of a temperature-and-pressure recorder names its -T (0x10) or
// -P (0x20) sub-type: each triple then holds two temperatures, or two
// pressures, word A the first. The connection takes the variant from the
// register, and the conversion gives each measurement a row of its own:
// the temperature, or the pressure alone.
TEST_F(SimConversionTest, TheTemperatureOnlyAndPressureOnlyVariantsConvertTwoMeasurementsATriple)
{
    constexpr int Measurements = 300;
    for (const TLoggerType type : {TesselSarvoNr, TesselZervaNr, TesselSarvoFNr, TesselIrvaNr}) {
        for (const std::uint8_t subType : {std::uint8_t{0x10}, std::uint8_t{0x20}}) {
            const bool pressureOnly = subType == 0x20;
            SCOPED_TRACE(::testing::Message() << "type " << TypeNumber(type) << (pressureOnly ? " -P" : " -T"));
            sim::TSimRecording recording;
            Download(type, Measurements, recording, [subType](TRecorderSim &r) { r.SetRidRegister(1, subType); });
            if (HasFatalFailure())
                return;
            ASSERT_TRUE(Core().CurrentLogger.IsTVariant());
            ASSERT_EQ(Core().ModelNameSuffixIndex, pressureOnly ? 2 : 1);
            TConversionOORs oors;
            ASSERT_TRUE(ConvertRetrievedData(Path("DAT"), oors)) << Boxes();

            const std::vector<Fields> rows = DataRows(Path("DAT"));
            ASSERT_EQ(recording.Measurements.size(), static_cast<std::size_t>(Measurements));
            EXPECT_EQ(rows.size(), recording.Measurements.size());
            const std::string oor = ReadText(Path("OOR"));
            std::vector<std::string> faults;
            int outsideSeen = 0;
            for (std::size_t k = 0; k < std::min(rows.size(), recording.Measurements.size()); ++k) {
                const Fields &row = rows[k];
                const TSimExpected &e = recording.Measurements[k];
                const std::string where = std::to_string(e.Number) + ": ";
                // Number, date, time and the one channel: the temperature, or
                // for -P the pressure alone, as the header says.
                const std::size_t columns = 4;
                if (row.size() != columns) {
                    faults.push_back(where + std::to_string(row.size()) + " columns");
                    continue;
                }
                const auto [date, time] = MeasurementTime(e.Number);
                if (row[0] != std::to_string(e.Number) || row[1] != date || row[2] != time)
                    faults.push_back(where + row[0] + " " + row[1] + " " + row[2]);
                if (pressureOnly) {
                    if (const auto result = Written(row[3], *e.Pressure, Core().PressureUnits.Decimals); !result)
                        faults.push_back(where + "pressure: " + result.message());
                } else if (const auto result = Written(row[3], *e.Temperature, Core().TemperatureUnits.Decimals);
                           !result) {
                    faults.push_back(where + "temperature: " + result.message());
                }
                // A count outside the calibration range has its line in the
                // .OOR, and nothing else has one.
                const bool outside = e.Oddity == TSimOddity::AboveRange || e.Oddity == TSimOddity::BelowRange;
                const std::string lead = OorLead(e.Number);
                if (outside) {
                    ++outsideSeen;
                    if (oor.find(DvLine(e)) == std::string::npos)
                        faults.push_back(where + "no " + DvLine(e));
                } else if (oor.find(lead) != std::string::npos) {
                    faults.push_back(where + "an .OOR line");
                }
            }
            // Temperatures outside at 7 and 13, or the pressure above at 21.
            EXPECT_EQ(outsideSeen, pressureOnly ? 1 : 2);
            EXPECT_TRUE(faults.empty()) << FirstFaults(faults);
        }
    }
}

// A pressure count above the calibration range is compensated for the
// temperature and tested as the whole count it rounds to, and the
// conversion goes on with that count: at 15.85 °C the stored 4000 is
// 3984.15 compensated, 199.20 bar (199.21 from the unrounded count).
TEST_F(SimConversionTest, APressureCountAboveTheRangeConvertsAsItsRoundedCompensatedCount)
{
    sim::TSimProfile profile = sim::RealisticProfile(40);
    for (int k = 0; k < 40; ++k)
        profile.Values.push_back(sim::RealisticValue(k, 40));
    profile.Values[20].Temperature = 15.85L;
    sim::TSimRecording recording;
    Download(TesselZervaNr, profile, recording, {});
    if (HasFatalFailure())
        return;
    TConversionOORs oors;
    ASSERT_TRUE(ConvertRetrievedData(Path("DAT"), oors)) << Boxes();
    const std::vector<Fields> rows = DataRows(Path("DAT"));
    ASSERT_EQ(rows.size(), 40u);
    const TSimExpected &e = recording.Measurements[20];
    ASSERT_EQ(e.Oddity, TSimOddity::AboveRange);
    ASSERT_EQ(e.OddChannel, sim::TSimChannel::Pressure);
    ASSERT_EQ(Core().PressureUnits.Decimals, 2);
    ASSERT_GE(rows[20].size(), 5u);
    EXPECT_EQ(rows[20][4], "199.20");
    EXPECT_TRUE(Written(rows[20][4], *e.Pressure, 2));
    EXPECT_NE(ReadText(Path("OOR")).find(DvLine(e)), std::string::npos);
}


// Each temperature-and-pressure recorder (the sarvo and the irva as such,
// the hulma below firmware 17) compensates its pressure at the water's
// temperature held within the temperature's calibration range: counts
// 200..3900 are -2.5 °C (rounded -2) to 43.75 °C (44). The recorder stores
// 30 bar as the count that gives 30 bar at the measured temperature, one
// count (0.05 bar) a degree: at 45 °C the program compensates at 44 °C,
// 0.05 bar more; at -3.75 °C at -2 °C, 0.0875 bar less than 30.
TEST_F(SimConversionTest, APressureIsCompensatedAtTheTemperatureHeldWithinItsCalibrationRange)
{
    struct TCase {
        TLoggerType Type;
        std::optional<std::uint8_t> Firmware;
    };
    const TCase cases[] = {
        {TesselSarvoNr, std::nullopt}, {TesselHulmaNr, 16}, {TesselZervaNr, std::nullopt},
        {TesselSarvoFNr, std::nullopt}, {TesselIrvaNr, std::nullopt},
    };
    sim::TSimProfile profile;
    profile.Measurements = 3;
    profile.Values = {{.Temperature = 45, .Pressure = 30}, {.Temperature = 20, .Pressure = 30},
                      {.Temperature = -3.75L, .Pressure = 30}};
    const std::string pressures[] = {"30.05", "30.00", "29.90"};
    // Temperature and pressure as such: no sub-type in register 1.
    const auto temperatureAndPressure = [](TRecorderSim &r) { r.SetRidRegister(1, 0); };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << TypeNumber(c.Type));
        sim::TSimRecording recording;
        Download(c.Type, profile, recording, temperatureAndPressure, 57, c.Firmware);
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(Core().CurrentLogger.IsTVariant());
        ASSERT_TRUE(Core().LimitTempCorrOTCR);
        TConversionOORs oors;
        ASSERT_TRUE(ConvertRetrievedData(Path("DAT"), oors, nullptr, TConversionReportOrder{})) << Boxes();
        const std::vector<Fields> rows = DataRows(Path("DAT"));
        ASSERT_EQ(rows.size(), 3u);
        ASSERT_EQ(recording.Measurements.size(), 3u);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            SCOPED_TRACE(::testing::Message() << "measurement " << k + 1);
            ASSERT_GE(rows[k].size(), 5u);
            EXPECT_EQ(rows[k][4], pressures[k]);
            // The recorder expects the same.
            EXPECT_TRUE(Written(rows[k][4], *recording.Measurements[k].Pressure, Core().PressureUnits.Decimals));
        }
        const std::string report = ReadText(Path("CIT"));
        EXPECT_NE(report.find("\tOutside Temp. Cal. Range Limit Temp. used\r\n"
                              "\tNumber of Limit Temp. Corrections: 2\r\n"),
                  std::string::npos)
            << report;
    }
}

// The zerva of 500 realistic measurements, serial 57: the temperatures of
// measurements 7 (45.00 °C) and 13 (-3.75 °C) lie outside -2..44 °C, and
// their pressures are compensated at 44 and -2 °C.
TEST_F(SimConversionTest, TheZervasOutOfRangeTemperaturesLimitTheirPressuresCompensation)
{
    sim::TSimRecording recording;
    Download(TesselZervaNr, 500, recording);
    if (HasFatalFailure())
        return;
    TConversionOORs oors;
    ASSERT_TRUE(ConvertRetrievedData(Path("DAT"), oors, nullptr, TConversionReportOrder{})) << Boxes();
    const std::vector<Fields> rows = DataRows(Path("DAT"));
    ASSERT_EQ(rows.size(), 500u);
    ASSERT_GE(rows[6].size(), 5u);
    ASSERT_GE(rows[12].size(), 5u);
    EXPECT_EQ(rows[6][3], "45.000");
    EXPECT_EQ(rows[6][4], "16.00");
    EXPECT_EQ(rows[12][3], "-3.750");
    EXPECT_EQ(rows[12][4], "16.85");
    const std::string report = ReadText(Path("CIT"));
    EXPECT_NE(report.find("\tNumber of Limit Temp. Corrections: 2\r\n"), std::string::npos) << report;
}

// The time text of a moment seconds after the first measurement (12:00 on
// 1 May 2024), in the data file's columns.
std::pair<std::string, std::string> TimeAfterStart(long long seconds)
{
    const QDateTime at = QDateTime(QDate(2024, 5, 1), QTime(12, 0)).addSecs(seconds);
    return {at.toString(QStringLiteral("dd.MM.yy")).toStdString(), at.toString(QStringLiteral("hh:mm:ss")).toStdString()};
}

// With the heart-rate flag on its interval a heart-rate recorder records a
// burst of 600 samples with each measurement from the second on: before
// the measurement's triple, or after it below firmware 5 of the hulma-HRT.
// The oldest's memory runs on past its byte of its own at 32 KB. The
// conversion gives every measurement its .DAT row and writes each sample to
// the .HAT under its measurement's time and its place in the burst, and to
// the .HAS under the burst clock, which starts at the first burst's
// measurement and goes on a second a sample through all the bursts: with
// measurements 15 minutes apart the second burst's clock starts 10 minutes
// after the first's, not at its own measurement.
TEST_F(SimConversionTest, HeartRateBurstsConvertIntoTheBurstFilesSampleBySample)
{
    struct TBurstCase {
        TLoggerType Type;
        std::optional<std::uint8_t> Firmware;
        int Measurements;
    };
    const TBurstCase cases[] = {
        {TesselHeartNr, std::nullopt, 12},
        {TesselHeartNr, 4, 50},
        {TesselHeartRFnr, std::nullopt, 12},
        {TesselSarvoHRTnr, std::nullopt, 12},
    };
    constexpr int Interval = 15 * 60; // seconds
    const auto heartRateFlag = [](TRecorderSim &r) {
        r.SetRidRegister(66, static_cast<std::uint8_t>(r.Rid()[66] | 0x10));
        // Interval 1's length in seconds, low byte first.
        r.SetRidRegister(67, Interval & 0xFF);
        r.SetRidRegister(68, Interval >> 8);
    };
    for (const TBurstCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << TypeNumber(c.Type) << " firmware "
                                          << (c.Firmware ? int(*c.Firmware) : -1));
        sim::TSimRecording recording;
        Download(c.Type, sim::RealisticProfile(c.Measurements), recording, heartRateFlag, 57, c.Firmware);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(recording.Measurements.size(), static_cast<std::size_t>(c.Measurements));
        if (c.Firmware) {
            ASSERT_GT(recording.Memory.size(), 32768u);
        }
        TConversionOORs oors;
        ASSERT_TRUE(ConvertRetrievedData(Path("DAT"), oors)) << Boxes();
        // The oldest hulma-HRT writes the whole heart word, its QI bits too.
        const bool wholeWord = c.Firmware.has_value();

        std::vector<std::string> faults;
        const std::vector<Fields> rows = DataRows(Path("DAT"));
        EXPECT_EQ(rows.size(), recording.Measurements.size());
        for (std::size_t k = 0; k < std::min(rows.size(), recording.Measurements.size()); ++k) {
            const Fields &row = rows[k];
            const TSimExpected &e = recording.Measurements[k];
            const std::string where = std::to_string(e.Number) + ": ";
            const auto [date, time] = TimeAfterStart(static_cast<long long>(Interval) * (e.Number - 1));
            if (row.size() < 6 || row[0] != std::to_string(e.Number) || row[1] != date || row[2] != time) {
                faults.push_back(where + (row.empty() ? "" : row[0]) + " in " + std::to_string(row.size()) + " columns");
                continue;
            }
            if (!Written(row[3], *e.Temperature, Core().TemperatureUnits.Decimals))
                faults.push_back(where + "temperature " + row[3]);
            if (row[4] != std::to_string(wholeWord ? *e.HeartWord : *e.HeartRate) || row[5] != std::to_string(*e.Quality))
                faults.push_back(where + "heart " + row[4] + " " + row[5]);
        }
        EXPECT_TRUE(faults.empty()) << ".DAT " << FirstFaults(faults);

        faults.clear();
        const std::vector<Fields> hat = DataRows(Path("HAT"));
        const std::vector<Fields> has = DataRows(Path("HAS"));
        const std::size_t samples = static_cast<std::size_t>(c.Measurements - 1) * sim::BurstSamples;
        EXPECT_EQ(hat.size(), samples);
        EXPECT_EQ(has.size(), samples);
        std::size_t line = 0;
        for (const TSimExpected &e : recording.Measurements) {
            if (e.Number == 1) {
                EXPECT_TRUE(e.Burst.empty());
                continue;
            }
            ASSERT_EQ(e.Burst.size(), static_cast<std::size_t>(sim::BurstSamples));
            const auto [date, time] = TimeAfterStart(static_cast<long long>(Interval) * (e.Number - 1));
            for (int k = 0; k < sim::BurstSamples; ++k, ++line) {
                if (line >= hat.size() || line >= has.size())
                    break;
                const std::string number = std::to_string(e.Number);
                const std::string value = std::to_string(e.Burst[static_cast<std::size_t>(k)]);
                char place[8];
                std::snprintf(place, sizeof place, ".%03d", k);
                const Fields hatRow{number, date, time + place, value};
                // The first burst is measurement 2's.
                const auto [clockDate, clockTime] = TimeAfterStart(Interval + static_cast<long long>(line));
                const Fields hasRow{number, clockDate, clockTime, value};
                if (hat[line] != hatRow)
                    faults.push_back(".HAT line " + std::to_string(line) + ": " + number + " " + date + " " + time +
                                     place + " " + value + " expected");
                if (has[line] != hasRow)
                    faults.push_back(".HAS line " + std::to_string(line) + ": " + number + " " + clockDate + " " +
                                     clockTime + " " + value + " expected");
            }
        }
        EXPECT_TRUE(faults.empty()) << FirstFaults(faults);
    }
}

// A download longer than a bank, for each memory layout: the recorder ends
// its banks and leaves its filler bytes as its memory layout has it, and
// the conversion steps over them. Every row is held against what the
// recorder measured, so a bank end one value early or late, or a filler
// too many, shifts the rows after it. Each recording is just long enough
// to cross the bank ends named. Each layout is a case of its own: tens of
// thousands of rows each, they took minutes one after another.
struct TBankCase {
    const char *Name;
    TLoggerType Type;
    std::uint8_t Firmware;
    int Measurements;
    std::size_t Crossed; // the bytes up to the last bank end the recording goes past
    bool Pressure;       // the rows carry the pressure after the temperature
    std::optional<std::uint8_t> SubType = std::nullopt;
};

void PrintTo(const TBankCase &c, std::ostream *out)
{
    *out << c.Name;
}

const TBankCase BankCases[] = {
    // 32 KB banks: the first ends at 32448 bytes, the second after 32766 and a filler.
    {"irvaRF-T, first bank", TesselIrvaRFnr, 2, 21640, 32448, false},
    {"sarvo-T, 32 KB, first bank", TesselSarvoNr, 15, 21640, 32448, false},
    // Firmware 22 on: the first bank ends past 32557 bytes, the later ones past 32765, then a filler.
    {"orvi firmware 23, two banks", VostrelOrviNr, 23, 32680, 32558 + 32767, false},
    {"orvi firmware 21, first bank", VostrelOrviNr, 21, 21720, 32558, false},
    // 64 KB banks: the zerva's first ends at 65214 bytes and two fillers, the later ones past 65533.
    {"zerva, 64 KB, two banks", TesselZervaNr, 14, 43600, 65216 + 65535, true},
    {"sarvo-T, 64 KB, first bank", TesselSarvoNr, 20, 43490, 65216, false},
    // The large hulma's first bank: past 65213 bytes and two fillers; no later end.
    {"hulma, 64 KB, first bank", TesselHulmaNr, 19, 43490, 65216, false},
    // The CTD's large banks: 64802 bytes and one filler, then past 65533.
    {"CTD, 64 KB, two banks", TesselCTDNr, 15, 28980, 64804 + 65535, true},
    // The logic recorder: 65184 bytes and two fillers, then 65533 and two.
    {"logic, 64 KB, first bank", TesselLogicNr, 2, 21000, 65186, true},
};

class SimBankConversionTest : public SimConversionTest, public ::testing::WithParamInterface<TBankCase> {};

INSTANTIATE_TEST_SUITE_P(Layouts, SimBankConversionTest, ::testing::ValuesIn(BankCases),
                         [](const ::testing::TestParamInfo<TBankCase> &info) {
                             std::string name = info.param.Name;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_P(SimBankConversionTest, DownloadsLongerThanABankConvertEveryRowAcrossTheBankEnds)
{
    // The time texts of tens of thousands of rows: the date's text made once a day.
    std::vector<std::string> dates;
    const auto ClockText = [&dates](long long seconds) {
        const long long at = 12 * 3600 + seconds;
        const auto day = static_cast<std::size_t>(at / 86400);
        while (dates.size() <= day)
            dates.push_back(QDate(2024, 5, 1).addDays(static_cast<qint64>(dates.size())).toString(QStringLiteral("dd.MM.yy")).toStdString());
        char time[16];
        std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld", at / 3600 % 24, at / 60 % 60, at % 60);
        return std::pair<std::string, std::string>{dates[day], time};
    };
    const TBankCase &c = GetParam();
    sim::TSimProfile profile = sim::RealisticProfile(c.Measurements);
    // The logic recorder keeps every measurement, deeper than its limit throughout.
    if (c.Type == TesselLogicNr)
        for (int k = 0; k < c.Measurements; ++k) {
            profile.Values.push_back(sim::RealisticValue(k, c.Measurements));
            profile.Values.back().Pressure = 40;
        }
    sim::TSimRecording recording;
    // Orvis up to serial 549 send their memory as a stream, without packets.
    Download(c.Type, profile, recording, {}, c.Type == VostrelOrviNr ? 1000 : 57, c.Firmware);
    if (HasFatalFailure())
        return;
    ASSERT_GT(recording.Memory.size(), c.Crossed);
    TConversionOORs oors;
    ASSERT_TRUE(ConvertRetrievedData(Path("DAT"), oors)) << Boxes();

    const std::vector<Fields> rows = DataRows(Path("DAT"));
    EXPECT_EQ(rows.size(), recording.Measurements.size());
    std::vector<std::string> faults;
    for (std::size_t k = 0; k < std::min(rows.size(), recording.Measurements.size()); ++k) {
        const Fields &row = rows[k];
        const TSimExpected &e = recording.Measurements[k];
        const std::string where = std::to_string(e.Number) + ": ";
        const auto [date, time] = ClockText(600LL * (e.Number - 1));
        if (row.size() < (c.Pressure ? 5u : 4u)) {
            faults.push_back(where + std::to_string(row.size()) + " columns");
            continue;
        }
        // The orvi's image plans its first interval alone, for 1000 measurements.
        const bool timed = c.Type != VostrelOrviNr || e.Number <= 1000;
        if (row[0] != std::to_string(e.Number) || (timed && (row[1] != date || row[2] != time)))
            faults.push_back(where + row[0] + " " + row[1] + " " + row[2]);
        if (const auto result = Written(row[3], *e.Temperature, Core().TemperatureUnits.Decimals); !result)
            faults.push_back(where + "temperature: " + result.message());
        if (c.Pressure)
            if (const auto result = Written(row[4], *e.Pressure, Core().PressureUnits.Decimals); !result)
                faults.push_back(where + "pressure: " + result.message());
    }
    EXPECT_TRUE(faults.empty()) << FirstFaults(faults);
}

// A plan of two intervals that take turns: ten measurements ten minutes
// apart, then twenty a minute apart, and again. The recorder measures on
// that plan; every row carries its measurement's time and values.
TEST_F(SimConversionTest, AMultiIntervalPlanGivesEachRowTheTimeOfItsInterval)
{
    struct TRow {
        int Minutes;
        int Count;
    };
    static constexpr TRow Plan[] = {{10, 10}, {1, 20}};
    constexpr int Measurements = 75;
    const auto twoIntervals = [](TRecorderSim &r) {
        // Row r at registers 66 + 7r: flags, hours, -, minutes, seconds, count low and high.
        for (int row = 0; row < 2; ++row) {
            const int at = 66 + 7 * row;
            if (row > 0)
                r.SetRidRegister(at, 0);
            r.SetRidRegister(at + 1, 0);
            r.SetRidRegister(at + 3, static_cast<std::uint8_t>(Plan[row].Minutes));
            r.SetRidRegister(at + 4, 0);
            r.SetRidRegister(at + 5, static_cast<std::uint8_t>(Plan[row].Count));
            r.SetRidRegister(at + 6, 0);
        }
        // The order table: the two rows by turns.
        for (int entry = 0; entry < 14; ++entry)
            r.SetRidRegister(115 + entry, static_cast<std::uint8_t>(1 + entry % 2));
    };
    sim::TSimRecording recording;
    Download(TesselZervaNr, sim::RealisticProfile(Measurements), recording, twoIntervals);
    if (HasFatalFailure())
        return;
    TConversionOORs oors;
    ASSERT_TRUE(ConvertRetrievedData(Path("DAT"), oors)) << Boxes();

    // Measurement n follows n - 1 by the interval of the row in turn; a row
    // hands over once its count of intervals has passed.
    std::vector<long long> seconds{0};
    for (int row = 0, inRow = 0; static_cast<int>(seconds.size()) < Measurements;) {
        seconds.push_back(seconds.back() + 60LL * Plan[row].Minutes);
        if (++inRow == Plan[row].Count) {
            inRow = 0;
            row = 1 - row;
        }
    }
    const std::vector<Fields> rows = DataRows(Path("DAT"));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(Measurements));
    std::vector<std::string> faults;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Fields &row = rows[k];
        const TSimExpected &e = recording.Measurements[k];
        const std::string where = std::to_string(e.Number) + ": ";
        const auto [date, time] = TimeAfterStart(seconds[k]);
        if (row.size() < 5 || row[0] != std::to_string(e.Number) || row[1] != date || row[2] != time) {
            faults.push_back(where + (row.size() < 3 ? "" : row[1] + " " + row[2]) + ", not " + date + " " + time);
            continue;
        }
        CheckTemperatureAndPressure(row, e, where, faults);
    }
    EXPECT_TRUE(faults.empty()) << FirstFaults(faults);
}

// The logic recorder keeps only what it measures past its pressure limit,
// in blocks of eight behind a header of which it kept: the conversion gives
// each kept measurement its own number and time among all the recorder took.
// The logic CTD's records span two kept measurements; the pitch-and-roll
// recorder's carry its angles after the temperature and pressure.
TEST_F(SimConversionTest, TheLogicRecordersConvertTheMeasurementsTheyKeptUnderTheirOwnNumbers)
{
    for (const TLoggerType type : {TesselLogicNr, TesselLogicCTDNr, TesselLogicPRNr}) {
        SCOPED_TRACE(::testing::Message() << "type " << TypeNumber(type));
        sim::TSimRecording recording;
        Download(type, 300, recording);
        if (HasFatalFailure())
            return;
        // Deeper than 30 bar in the middle of the dive only.
        ASSERT_GT(recording.Measurements.size(), 100u);
        ASSERT_LT(recording.Measurements.size(), 250u);
        TConversionOORs oors;
        ASSERT_TRUE(ConvertRetrievedData(Path("DAT"), oors)) << Boxes();

        const std::vector<Fields> rows = DataRows(Path("DAT"));
        ASSERT_EQ(rows.size(), recording.Measurements.size());
        std::vector<std::string> faults;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const Fields &row = rows[k];
            const TSimExpected &e = recording.Measurements[k];
            const auto [date, time] = MeasurementTime(e.Number);
            const std::string where = std::to_string(e.Number) + ": ";
            if (row.size() < 5) {
                faults.push_back(where + std::to_string(row.size()) + " columns");
                continue;
            }
            if (row[0] != std::to_string(e.Number) || row[1] != date || row[2] != time)
                faults.push_back(where + row[0] + " " + row[1] + " " + row[2]);
            CheckTemperatureAndPressure(row, e, where, faults);
        }
        EXPECT_TRUE(faults.empty()) << faults.size() << " disagreements, the first: " << faults.front();
    }
}

// The Sarvo R's ring has filled once and taken 100 more: the download holds
// the newest hundred in its first slots and the filler after the ring. The
// conversion reads the ring from its oldest measurement on, with that
// measurement's own time.
TEST_F(SimConversionTest, AWrappedRingConvertsFromItsOldestMeasurement)
{
    sim::TSimRecording recording;
    const int ringSlots = static_cast<int>(RecorderTypes[TesselSarvoRNr].MaxMeasurements);
    Download(TesselSarvoRNr, ringSlots + 100, recording);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(recording.RingWraps, 1);
    ASSERT_EQ(recording.RingPosition, 300u);
    EXPECT_EQ(Link().RingPosition, 300);
    // The connection's report names the wrap and where the ring goes on.
    const std::string rit = FoundText("RIT");
    EXPECT_NE(rit.find("\tNumber of memory recycles     : 1\r\n\tCurrent no. / pos. of meas.   : 100\r\n"),
              std::string::npos)
        << rit;
    TConversionOORs oors;
    ASSERT_TRUE(ConvertRetrievedData(Path("DAT"), oors)) << Boxes();

    const std::vector<Fields> rows = DataRows(Path("DAT"));
    ASSERT_EQ(rows.size(), recording.Measurements.size());
    const QDateTime start(QDate(2024, 5, 1), QTime(12, 0));
    std::vector<std::string> faults;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Fields &row = rows[k];
        const TSimExpected &e = recording.Measurements[k];
        const QDateTime taken = start.addSecs(600LL * (e.Taken - 1));
        const std::string where = std::to_string(e.Number) + " (" + std::to_string(e.Taken) + "): ";
        if (row.size() < 5) {
            faults.push_back(where + std::to_string(row.size()) + " columns");
            continue;
        }
        if (row[0] != std::to_string(e.Number) ||
            row[1] != taken.toString(QStringLiteral("dd.MM.yy")).toStdString() ||
            row[2] != taken.toString(QStringLiteral("hh:mm:ss")).toStdString())
            faults.push_back(where + row[0] + " " + row[1] + " " + row[2]);
        if (!Written(row[3], *e.Temperature, Core().TemperatureUnits.Decimals))
            faults.push_back(where + "temperature " + row[3]);
    }
    EXPECT_EQ(recording.Measurements.front().Taken, 101);
    EXPECT_TRUE(faults.empty()) << faults.size() << " disagreements, the first: " << faults.front();
}

// The orvi's freeze variant straightens its Pt1000's count with the
// polynomial at register 150 before its temperature polynomial; the
// conversion does the same and gives the temperatures it measured.
TEST_F(SimConversionTest, TheOrviFreezeVariantConvertsThroughItsStraighteningPolynomial)
{
    const auto freeze = [](TRecorderSim &recorder) {
        RegisterImage rid = recorder.Rid();
        rid[1] = 16;
        // x' = 200 + 0.9 x + 0.00002 x^2
        const long double straighten[] = {200.0L, 0.9L, 0.00002L};
        for (int k = 0; k < 3; ++k)
            EncodeExtended(straighten[k], rid.Range(150 + 10 * k, ExtendedSize).data());
        sim::StoreSimImageCRC(rid, recorder.TypeRow());
        recorder.SetRid(rid);
    };
    sim::TSimRecording recording;
    // Orvis up to serial 549 send their memory as a stream, without packets.
    Download(VostrelOrviNr, 60, recording, freeze, 1000);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Core().CurrentLogger.IsFreezeVariant());
    TConversionOORs oors;
    ASSERT_TRUE(ConvertRetrievedData(Path("DAT"), oors)) << Boxes();

    const std::vector<Fields> rows = DataRows(Path("DAT"));
    ASSERT_EQ(rows.size(), recording.Measurements.size());
    std::vector<std::string> faults;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Fields &row = rows[k];
        const TSimExpected &e = recording.Measurements[k];
        if (row.size() < 4 || row[0] != std::to_string(e.Number)) {
            faults.push_back(std::to_string(e.Number) + ": " + (row.empty() ? "" : row[0]));
            continue;
        }
        if (!Written(row[3], *e.Temperature, Core().TemperatureUnits.Decimals))
            faults.push_back(std::to_string(e.Number) + " temperature " + row[3]);
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " disagreements, the first: " << faults.front();
}

// Corrected with the last good count, the out-of-range temperatures of a
// zerva take the value of the measurement before, and the .OOR names the
// count put in their place.
TEST_F(SimConversionTest, OutOfRangeTemperaturesCorrectedWithTheLastGoodCountRepeatTheMeasurementBefore)
{
    sim::TSimRecording recording;
    Download(TesselZervaNr, 40, recording);
    if (HasFatalFailure())
        return;
    Conversion().OutOfRange.DvCorrectionMethod = 1;
    Conversion().OutOfRange.UvCorrectionMethod = 0;
    TConvertDataRequest request;
    request.FileName = Path("DAT");
    TConversionOORs oors;
    ASSERT_TRUE(ConvertData(request, oors)) << Boxes();

    const std::vector<Fields> rows = DataRows(Path("DAT"));
    ASSERT_EQ(rows.size(), recording.Measurements.size());
    const std::string oor = ReadText(Path("OOR"));
    int corrected = 0;
    for (const TSimExpected &e : recording.Measurements) {
        const bool outside = e.Oddity == TSimOddity::AboveRange || e.Oddity == TSimOddity::BelowRange;
        if (!outside || e.OddChannel != sim::TSimChannel::Temperature)
            continue;
        SCOPED_TRACE(::testing::Message() << "measurement " << e.Number);
        ++corrected;
        // The recorder's out-of-range measurements are never two in a row.
        const TSimExpected &before = recording.Measurements[static_cast<std::size_t>(e.Number - 2)];
        ASSERT_EQ(before.Oddity, TSimOddity::None);
        const Fields &row = rows[static_cast<std::size_t>(e.Number - 1)];
        ASSERT_GE(row.size(), 4u);
        EXPECT_TRUE(Written(row[3], *before.Temperature, Core().TemperatureUnits.Decimals));
        std::string line = DvLine(e);
        line.insert(line.size() - 2, std::to_string(*before.TemperatureCount));
        EXPECT_NE(oor.find(line), std::string::npos) << line << " in\n" << oor;
    }
    EXPECT_EQ(corrected, 2);
    EXPECT_EQ(oors.Temperature.DV.Detected, 2);
    EXPECT_EQ(oors.Temperature.DV.Corrected, 2);
}

// Lines of the download that are no number are converted as before, with
// their stand-in values; the conversion report says how many there were.
TEST_F(SimConversionTest, UnreadableLinesOfTheDownloadAreCountedInTheConversionReport)
{
    sim::TSimRecording recording;
    Download(TesselZervaNr, 40, recording);
    if (HasFatalFailure())
        return;
    const auto convertAndReport = [&] {
        TConvertDataRequest request;
        request.FileName = Path("DAT");
        request.Report = TConversionReportOrder{};
        TConversionOORs oors;
        EXPECT_TRUE(ConvertData(request, oors)) << Boxes();
        return std::pair{DataRows(Path("DAT")).size(), ReadText(Path("CIT"))};
    };
    const auto [cleanRows, cleanReport] = convertAndReport();
    EXPECT_EQ(cleanRows, recording.Measurements.size());
    EXPECT_EQ(cleanReport.find("Unreadable"), std::string::npos);

    QFile dad(Path("DAD"));
    ASSERT_TRUE(dad.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = dad.readAll().split('\n');
    dad.close();
    ASSERT_GT(lines.size(), 100);
    lines[60] = "1x7\r";
    lines[61] = "\r";
    lines[90] = "99999999999\r";
    ASSERT_TRUE(dad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dad.write(lines.join('\n'));
    dad.close();

    const auto [rows, report] = convertAndReport();
    EXPECT_EQ(rows, cleanRows);
    EXPECT_NE(report.find("\tUnreadable lines in DAD        : 3 (converted with substitute values)\r\n"),
              std::string::npos)
        << report;
}

// A download reconverted into the last century with the reconversion's date
// window: the sequence started where the user put it and, with "Disable
// timestamps beyond connection time" on, only the measurements stamped
// before the connection written. Every file that dates its rows, the .DAT
// from the measurement's texts and the .BPD from the table's date-times,
// dates them in the year the two-digit year is read back as, on the new day
// after midnight, and the window cuts at the connection in that year.
TEST_F(SimConversionTest, ADownloadReconvertedIntoTheLastCenturyKeepsItsYearsAndTheDateWindow)
{
    sim::TSimRecording recording;
    Download(TesselZervaNr, 12, recording);
    if (HasFatalFailure())
        return;
    ASSERT_GE(recording.Measurements.size(), 8u);
    struct TRow {
        const char *Date;
        const char *Time;
    };
    struct TCase {
        const char *Name;
        TDateTime Start;
        TDateTime Connection;
        std::vector<TRow> Rows; // every ten minutes, up to the connection
    };
    const TCase cases[] = {
        {"1998, across a midnight", EncodeDateTime(1998, 6, 15, 23, 25, 0, 0), EncodeDateTime(1998, 6, 16, 0, 20, 0, 0),
         {{"15.06.98", "23:25:00"},
          {"15.06.98", "23:35:00"},
          {"15.06.98", "23:45:00"},
          {"15.06.98", "23:55:00"},
          {"16.06.98", "00:05:00"},
          {"16.06.98", "00:15:00"}}},
        {"31.12.1999 into 2000", EncodeDateTime(1999, 12, 31, 23, 35, 0, 0), EncodeDateTime(2000, 1, 1, 0, 30, 0, 0),
         {{"31.12.99", "23:35:00"},
          {"31.12.99", "23:45:00"},
          {"31.12.99", "23:55:00"},
          {"01.01.00", "00:05:00"},
          {"01.01.00", "00:15:00"},
          {"01.01.00", "00:25:00"}}},
    };
    const CoreState core = Core();
    const ConversionState conversion = Conversion();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Core() = core;
        Conversion() = conversion;
        Core().RemoveFutureTimestamps = true;
        Link().CurrentClockRecord.PCTime = c.Connection;
        Conversion().ReconIntervalsFromMid = true;
        Conversion().Recon.ReconStartDate = TDateTime(std::floor(c.Start.value));
        Conversion().Recon.ReconStartTime = TDateTime(c.Start.value - std::floor(c.Start.value));
        TConvertDataRequest request;
        request.FileName = Path("DAT");
        request.Reconversion = true;
        request.SourceFileName = Path("DAD");
        TConversionOORs oors;
        ASSERT_TRUE(ConvertData(request, oors)) << Boxes();

        std::vector<std::string> dat;
        for (const Fields &row : DataRows(Path("DAT")))
            dat.push_back(row.size() < 4 ? "<short row>" : row[0] + " " + row[1] + " " + row[2]);
        std::vector<std::string> bpd;
        for (const Fields &row : DataRows(Path("BPD")))
            bpd.push_back(row.size() < 3 ? "<short row>" : row[0] + " " + row[1]);
        std::vector<std::string> expectedDat;
        std::vector<std::string> expectedBpd;
        for (std::size_t k = 0; k < c.Rows.size(); ++k) {
            const std::string number = std::to_string(k + 1);
            expectedDat.push_back(number + " " + c.Rows[k].Date + " " + c.Rows[k].Time);
            expectedBpd.push_back(number + " " + c.Rows[k].Date + " " + c.Rows[k].Time);
        }
        EXPECT_EQ(dat, expectedDat);
        EXPECT_EQ(bpd, expectedBpd);
        // The values are the recorder's, measurement by measurement.
        const std::vector<Fields> rows = DataRows(Path("DAT"));
        std::vector<std::string> faults;
        for (std::size_t k = 0; k < std::min(rows.size(), c.Rows.size()); ++k)
            if (rows[k].size() >= 5)
                CheckTemperatureAndPressure(rows[k], recording.Measurements[k], std::to_string(k + 1) + " ", faults);
        EXPECT_TRUE(faults.empty()) << FirstFaults(faults);
        // The table's own count and span, in its header.
        const TRow &first = c.Rows.front();
        const TRow &last = c.Rows.back();
        const std::string span = "#D\tData:\t" + std::to_string(c.Rows.size()) + "\t" + first.Date + " " + first.Time +
                                 "\t" + last.Date + " " + last.Time + "\r\n";
        EXPECT_NE(ReadText(Path("BPD")).find(span), std::string::npos) << span << ReadText(Path("BPD"));
    }
}

} // namespace
} // namespace pelagon
