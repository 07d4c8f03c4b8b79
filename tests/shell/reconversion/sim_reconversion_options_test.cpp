// Every option of the reconversion dialogs, alone and in natural pairs, on
// recorders served by the software recorder: each is stored the way its
// dialog's OK stores it after the connect, the measurement is reconverted
// (and, where the option has "Use at next data retrieval", retrieved again,
// with the recorder still connected and after its settings are read anew),
// and every row
// of the .DAT is held against what the recorder's own reading of the
// conversion gives, and every header and report line that names an option
// against what was applied.
#include "conversion/reconversion/channel_definition_states.h"
#include "conversion/reconversion/data_definition_state.h"
#include "conversion/reconversion/oor_limit_states.h"
#include "conversion/state/conversion_state.h"
#include "conversion/widgets/channel_definition_forms.h"
#include "conversion/widgets/oor_limit_forms.h"
#include "core/model/current_logger.h"
#include "core/model/model_table.h"
#include "core/services/gui_posting.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/test_application.h"
#include "core/util/kelvara_utils.h"
#include "core/widgets/linear_estimation_frame.h"
#include "core/widgets/offset_frame.h"
#include "core/widgets/radio_group.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_object.h"
#include "link/retrieve/retrieve_job.h"
#include "platform/date_time.h"
#include "recorder-sim/memory_generator.h"
#include "recorder-sim/recorder_sim.h"
#include "recorder-sim/sim_images.h"
#include "platform/extended_codec.h"
#include "shell/main_frame_state.h"
#include "shell/recorder_settings/recorder_settings.h"
#include "shell/reconversion/reconvert_data.h"
#include "shell/settings_dialogs/units_dialogs.h"
#include "shell/shell_state.h"
#include "shell_test_support.h"
#include "sim_link_fixture.h"
#include "support/recorded_log.h"
#include "support/recorder_setup.h"
#include "support/served_recorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace pelagon::test {
namespace {

using OptionsLog = testing::TRecordedLog;
using sim::TSimConversionOptions;
using sim::TSimPressureUnit;

constexpr int OptionMeasurements = 40;
// The pressure dialog's linear adjustment of the table: 200 mbar down over
// four days, from the first converted measurement on.
constexpr int LinearMbar = -200;
constexpr int LinearDays = 4;

// The recorders of the table: a temperature-and-pressure recorder, its
// pressure-only ("-P") variant, and two temperature recorders.
struct TOptionRecorder {
    const char *Name;
    TLoggerType Type;
    std::uint8_t SubType; // register 1 of the information image; 0 leaves it
    bool Temperature;
    bool Pressure;
    // The temperature (°C) its pressure calibration refers to, where the
    // case wants it other than the software recorder's: a pressure-only
    // variant names it in its "#15" line when it has no reference of its own.
    std::optional<long double> ReferenceTemperature = std::nullopt;
};

// The recorder's name in the test's messages.
void PrintTo(const TOptionRecorder &recorder, std::ostream *os)
{
    *os << recorder.Name;
}

const TOptionRecorder OptionRecorders[] = {
    {"Zerva", TesselZervaNr, 0, true, true},
    {"ZervaP", TesselZervaNr, 0x20, false, true, 12.5L},
    {"HulmaHRT", TesselHeartNr, 0, true, false},
    {"HulmaRF", TesselHulmaRFNr, 0, true, false},
};

// Where a conversion runs: a reconversion (File > Reconvert Data >
// Current's logic) or a retrieval from the recorder.
enum class TRun { Reconversion, Retrieval };

// One option case: how the user sets it (through the dialogs' OK), and what
// the recorder's own reading of the conversion expects, per run. A run
// without expectation is not made: the option has no "Use at next data
// retrieval". Before, when given, is what the recorder's settings file held
// when the recorder was connected: the case's settings are changed after
// the connect.
struct TOptionCase {
    std::string Name;
    std::function<void(const TOptionRecorder &)> Set;
    std::function<TSimConversionOptions(const TOptionRecorder &, TRun)> Expect;
    bool Retrieval = false;
    std::function<void(const TOptionRecorder &)> Before;
};

// ----- the dialogs, as their OK stores them ---------------------------------

void PressOk(QDialog &form)
{
    form.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

// Opens a dialog through its entry routine as the menu does and works it
// from inside its modal loop, then presses OK.
template <class Form>
void RunDialog(bool (*execute)(), const std::function<void(Form &)> &edit)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *form = dynamic_cast<Form *>(QApplication::activeModalWidget());
        if (!form) {
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        seen = true;
        edit(*form);
        if (form->isVisible())
            PressOk(*form);
    });
    EXPECT_TRUE(execute());
    EXPECT_TRUE(seen) << "the dialog was not shown";
}

void StoreTemperatureDialog(const std::function<void(TDRTFormState &)> &edit)
{
    TDRTFormState state;
    state.Load();
    edit(state);
    state.Store();
}

void StorePressureDialog(const std::function<void(TDRPFormState &)> &edit)
{
    TDRPFormState state;
    state.Load();
    edit(state);
    state.Store();
}

// The units dialog of the two-channel recorders, with its pressure frame.
void StoreUnits(std::uint8_t temperatureUnit, std::uint8_t pressureUnit)
{
    TUnitsState state;
    state.Load(TUnitsForm::UTD);
    state.Temperature.Unit = temperatureUnit;
    state.Pressure.Unit = pressureUnit;
    state.Store();
}

void StoreOffset(TOffsetFrameState &offset, int thousandths, bool add, bool atRetrieve)
{
    offset.SetOffsetOn(true);
    offset.Value = thousandths;
    offset.AddValue = add;
    offset.AtRetrieve = atRetrieve;
}

// The data definition's DV limit set: 3 the user's limits.
void StoreOorMethod(std::uint8_t method)
{
    TDRFormState state;
    state.Load();
    state.OorMethod = method;
    state.Store(Now());
}

// ----- what the recorder expects -------------------------------------------

TSimConversionOptions Plain(const TOptionRecorder &, TRun)
{
    return {};
}

// The depth units as the program ships: sea water.
TSimConversionOptions InUnit(TSimPressureUnit unit)
{
    TSimConversionOptions options;
    options.PressureUnit = unit;
    options.Seawater = unit == TSimPressureUnit::Metre || unit == TSimPressureUnit::Fathom;
    return options;
}

// ----- the files ------------------------------------------------------------

struct TDatFile {
    QStringList Header;                 // the "#" lines
    std::vector<QStringList> Rows;      // the data rows, split
    QStringList Captions;               // channel captions in order
    int Channels = 0;
};

TDatFile ReadDat(const QString &path)
{
    TDatFile dat;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return dat;
    for (QByteArray raw : file.readAll().split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromLatin1(raw);
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(u'#')) {
            dat.Header.append(line);
            const QStringList fields = line.split(u'\t');
            if (fields.size() > 2 && fields[1] == QStringLiteral("Channels:"))
                dat.Channels = fields[2].toInt();
            if (fields.size() > 2 && fields[1].startsWith(QStringLiteral("Channel ")))
                dat.Captions.append(fields[2]);
            continue;
        }
        dat.Rows.push_back(line.split(u'\t'));
    }
    return dat;
}

QStringList ReadCit(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
}

// x with three decimals at least five wide, as the reports write numbers.
QString X3(long double x)
{
    return QString::asprintf("%5.3f", static_cast<double>(x));
}

// A written value stands for the expected one when it lies within half its
// last digit (and a hair for the arithmetic).
bool WrittenAs(QString text, long double expected)
{
    text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return false;
    const qsizetype dot = text.indexOf(u'.');
    const int decimals = dot < 0 ? 0 : static_cast<int>(text.size() - dot - 1);
    return std::fabs(value - static_cast<double>(expected)) <= 0.5 * std::pow(10.0, -decimals) + 1e-9;
}

// The lines of the .CIT and the .DAT header that name an option: each that
// the file has must be one expected, and each expected must be there.
const QStringList CitOptionPrefixes = {
    QStringLiteral("\tTemperature unit"),
    QStringLiteral("\tTemperature offset adjusted"),
    QStringLiteral("\tNo Temperature offset adjustment"),
    QStringLiteral("\tTemperature Linear Estimation"),
    QStringLiteral("\tNumber of Linear Temperature Estimates"),
    QStringLiteral("\tPressure unit"),
    QStringLiteral("\tGravitational Acceleration"),
    QStringLiteral("\tConversion = Seawater"),
    QStringLiteral("\tConversion=Fresh"),
    QStringLiteral("\tPressure offset adjusted"),
    QStringLiteral("\tPressure linear correction"),
    QStringLiteral("\tPress linear corr"),
    QStringLiteral("\tNo Pressure offset adjustment"),
    QStringLiteral("\tPressure Linear Estimation"),
    QStringLiteral("\tNumber of Linear Pressure Estimates"),
    QStringLiteral("\tPressure Temp. correction"),
    QStringLiteral("\tFixed Temperature Ref"),
    QStringLiteral("\tTemperature Referance"),
};
const QStringList DatOptionPrefixes = {
    QStringLiteral("#11\t"), QStringLiteral("#12\t"), QStringLiteral("#13\t"), QStringLiteral("#15\t"),
    QStringLiteral("#21\t"), QStringLiteral("#27\t"), QStringLiteral("#28\t"),
};

QStringList ExpectedCitLines(const TOptionRecorder &recorder, const TSimConversionOptions &o,
                             const sim::TSimConversion &conversion)
{
    QStringList lines;
    lines << (o.Fahrenheit ? QStringLiteral("\tTemperature unit               : (°F) Fahrenheit")
                           : QStringLiteral("\tTemperature unit               : (°C) Celcius"));
    // A recorder without a temperature has no offset applied to one.
    lines << (recorder.Temperature && o.TemperatureOffset
                  ? QStringLiteral("\tTemperature offset adjusted (°C): ") + X3(-*o.TemperatureOffset)
                  : QStringLiteral("\tNo Temperature offset adjustment"));
    if (recorder.Temperature) {
        if (o.TemperatureEstimation)
            lines << QStringLiteral("\tTemperature Linear Estimation Outside Calibration Range")
                  << QStringLiteral("\tNumber of Linear Temperature Estimates: ") +
                         QString::number(conversion.TemperatureEstimates);
    }
    if (!recorder.Pressure)
        return lines;
    static const char *const units[] = {"(bar) Pressure", "(m) Depth", "(fthm) Depth", "(psi) Pressure"};
    lines << QStringLiteral("\tPressure unit                  : ") +
                 QString::fromLatin1(units[static_cast<int>(o.PressureUnit)]);
    if (o.PressureUnit == TSimPressureUnit::Metre || o.PressureUnit == TSimPressureUnit::Fathom) {
        lines << QStringLiteral("\tGravitational Acceleration (g) : ") + X3(o.Gravity.value_or(9.80665L));
        lines << (o.Seawater ? QStringLiteral("\tConversion = Seawater density  : 1,026")
                             : QStringLiteral("\tConversion=Fresh water density : 1,0"));
    }
    lines << (o.PressureOffset ? QStringLiteral("\tPressure offset adjusted (bar) : ") + X3(-*o.PressureOffset)
                               : QStringLiteral("\tNo Pressure offset adjustment"));
    if (o.PressureRate)
        lines << QStringLiteral("\tPressure linear correction (mBAR) : ") + QString::number(std::abs(LinearMbar)).rightJustified(5)
              << QStringLiteral("\tPress linear corr. time-span(Days): ") + QString::number(LinearDays).rightJustified(5);
    if (o.PressureEstimation)
        lines << QStringLiteral("\tPressure Linear Estimation Outside Calibration Range")
              << QStringLiteral("\tNumber of Linear Pressure Estimates: ") +
                     QString::number(conversion.PressureEstimates);
    if (o.NoTemperatureCompensation)
        lines << QStringLiteral("\tPressure Temp. correction      : Disabled");
    if (!recorder.Temperature && o.PressureOnlyReference)
        lines << QStringLiteral("\tTemperature Referance (°C)   : ") + X3(*o.PressureOnlyReference);
    if (recorder.Temperature && o.FixedReference)
        lines << QStringLiteral("\tFixed Temperature Ref.(°C)   : ") + X3(*o.FixedReference);
    return lines;
}

QStringList ExpectedDatLines(const TOptionRecorder &recorder, const TSimConversionOptions &o, TRun run,
                             const sim::TSimConversion &conversion)
{
    QStringList lines;
    lines << (run == TRun::Reconversion ? QStringLiteral("#11\tReconvertion:\t1") : QStringLiteral("#11\tReconvertion:\t0"));
    if (recorder.Temperature && o.TemperatureOffset)
        lines << QStringLiteral("#21\tTemperature offset correction:\t1\t") + X3(-*o.TemperatureOffset);
    if (!recorder.Pressure)
        return lines;
    if (run == TRun::Reconversion && o.NoTemperatureCompensation)
        lines << QStringLiteral("#12\tNo Temperature correction:\t1");
    if (o.PressureOffset)
        lines << QStringLiteral("#13\tPressure offset correction:\t1\t") + X3(-*o.PressureOffset);
    // The variant without a temperature names the temperature its pressure
    // was compensated at: its own reference (1) or its calibration's (0).
    if (!recorder.Temperature)
        lines << QStringLiteral("#15\tTemperature Referance:\t") + (o.PressureOnlyReference ? u'1' : u'0') + u'\t' +
                     X3(conversion.PressureOnlyWaterTemperature.value_or(0));
    else if (o.FixedReference)
        lines << QStringLiteral("#15\tFixed Temperature Ref:\t1\t") + X3(*o.FixedReference);
    if (o.PressureRate)
        lines << QStringLiteral("#27\tPressure linear correction:\t") + QString::number(LinearMbar).rightJustified(5) +
                     u'\t' + QString::number(LinearDays).rightJustified(5);
    if (o.PressureEstimation)
        lines << QStringLiteral("#28\tPressure Linear Estimation OutSide Cal. Range:\t1");
    return lines;
}

// The lines of the file that name an option against those expected; a
// line expected that ends in a TAB stands for any line it begins.
void CheckOptionLines(const QStringList &file, const QStringList &prefixes, const QStringList &expected,
                      const std::string &what, std::vector<std::string> &faults)
{
    const auto matches = [](const QString &line, const QString &want) {
        return want.endsWith(u'\t') ? line.startsWith(want) : line == want;
    };
    for (const QString &want : expected)
        if (std::none_of(file.begin(), file.end(), [&](const QString &line) { return matches(line, want); }))
            faults.push_back(what + " lacks \"" + want.toStdString() + "\"");
    for (const QString &line : file) {
        if (std::none_of(prefixes.begin(), prefixes.end(), [&](const QString &p) { return line.startsWith(p); }))
            continue;
        if (std::none_of(expected.begin(), expected.end(), [&](const QString &want) { return matches(line, want); }))
            faults.push_back(what + " has \"" + line.toStdString() + "\" that names nothing applied");
    }
}

// The column of the channel whose caption begins with one of the names.
std::optional<int> ChannelColumn(const TDatFile &dat, std::initializer_list<const char *> names)
{
    for (int k = 0; k < dat.Captions.size() && k < dat.Channels; ++k)
        for (const char *name : names)
            if (dat.Captions[k].startsWith(QLatin1String(name), Qt::CaseInsensitive))
                return k;
    return std::nullopt;
}

// Every row against the recorder's values: the measurement's number, the
// temperature and the pressure where the recorder measured them, and the
// empty-cell text where it did not.
void CheckRows(const TDatFile &dat, const sim::TSimRecording &recording, const sim::TSimConversion &conversion,
               const TOptionRecorder &recorder, std::vector<std::string> &faults)
{
    if (dat.Rows.size() != recording.Measurements.size()) {
        faults.push_back("rows: " + std::to_string(dat.Rows.size()) + ", measurements: " +
                         std::to_string(recording.Measurements.size()));
        return;
    }
    const std::optional<int> tColumn = ChannelColumn(dat, {"Temperature"});
    const std::optional<int> pColumn = ChannelColumn(dat, {"Pressure", "Depth"});
    if (recorder.Temperature && !tColumn)
        faults.push_back("no temperature channel");
    if (recorder.Pressure && !pColumn)
        faults.push_back("no pressure channel");
    int wrong = 0;
    for (std::size_t i = 0; i < dat.Rows.size(); ++i) {
        const QStringList &row = dat.Rows[i];
        const sim::TSimConvertedValue &value = conversion.Values[i];
        const std::string where = "row " + std::to_string(recording.Measurements[i].Number) + " ";
        if (row.value(0) != QString::number(recording.Measurements[i].Number))
            faults.push_back(where + "has the number " + row.value(0).toStdString());
        const auto cell = [&](std::optional<int> column) { return row.value(row.size() - dat.Channels + *column); };
        const auto check = [&](std::optional<int> column, const std::optional<long double> &expected,
                               const char *what) {
            if (!column)
                return;
            const QString text = cell(column);
            const bool good = expected ? WrittenAs(text, *expected) : text == QStringLiteral("____");
            // The first few of a wrong channel tell enough.
            if (!good && ++wrong <= 6)
                faults.push_back(where + what + " \"" + text.toStdString() + "\", expected " +
                                 (expected ? std::to_string(static_cast<double>(*expected)) : "____"));
        };
        check(tColumn, value.Temperature, "temperature");
        if (recorder.Pressure)
            check(pColumn, value.Pressure, "pressure");
    }
    if (wrong > 6)
        faults.push_back(std::to_string(wrong) + " values wrong in all");
}

// ----- the cases ------------------------------------------------------------

std::vector<TOptionCase> OptionCases()
{
    std::vector<TOptionCase> cases;
    const auto add = [&cases](std::string name, std::function<void(const TOptionRecorder &)> set,
                              std::function<TSimConversionOptions(const TOptionRecorder &, TRun)> expect,
                              bool retrieval) {
        cases.push_back({std::move(name), std::move(set), std::move(expect), retrieval, {}});
    };

    add("as shipped", [](const TOptionRecorder &) {}, Plain, true);

    // The temperature dialog's offset, through its window: 0.500 °C to
    // subtract, also at the next retrieval.
    add("temperature offset 0.5 through the window",
        [](const TOptionRecorder &) {
            RunDialog<TDRTForm>(ExecuteDRTForm, [](TDRTForm &form) {
                form.Offset->OffsetButton()->click();
                form.Offset->SubtractButton()->setChecked(true);
                form.Offset->ValueSpin()->setValue(500);
                form.Offset->RetrieveCheck()->setChecked(true);
            });
        },
        [](const TOptionRecorder &, TRun) {
            TSimConversionOptions o;
            o.TemperatureOffset = 0.5L;
            return o;
        },
        true);
    // An offset to add, not for the next retrieval.
    add("temperature offset -0.25 not at retrieval",
        [](const TOptionRecorder &) {
            StoreTemperatureDialog([](TDRTFormState &s) { StoreOffset(s.Offset, 250, true, false); });
        },
        [](const TOptionRecorder &, TRun run) {
            TSimConversionOptions o;
            if (run == TRun::Reconversion)
                o.TemperatureOffset = -0.25L;
            return o;
        },
        true);
    add("pressure offset 0.75",
        [](const TOptionRecorder &) {
            StorePressureDialog([](TDRPFormState &s) { StoreOffset(s.Offset, 750, false, true); });
        },
        [](const TOptionRecorder &recorder, TRun) {
            TSimConversionOptions o;
            if (recorder.Pressure)
                o.PressureOffset = 0.75L;
            return o;
        },
        true);
    // The pressure dialog's reference temperature: the fixed one of a
    // temperature-and-pressure recorder (a reconversion's only), the
    // pressure-only variant's own (also at retrieval).
    add("reference temperature 25",
        [](const TOptionRecorder &) {
            StorePressureDialog([](TDRPFormState &s) {
                s.FixedReferenceOn = true;
                s.FixedReferenceText = QStringLiteral("25");
            });
        },
        [](const TOptionRecorder &recorder, TRun run) {
            TSimConversionOptions o;
            if (recorder.Pressure && !recorder.Temperature)
                o.PressureOnlyReference = 25;
            else if (recorder.Pressure && run == TRun::Reconversion)
                o.FixedReference = 25;
            return o;
        },
        true);
    add("temperature estimation",
        [](const TOptionRecorder &) {
            StoreTemperatureDialog([](TDRTFormState &s) { s.Estimation = {true, true}; });
        },
        [](const TOptionRecorder &recorder, TRun) {
            TSimConversionOptions o;
            o.TemperatureEstimation = recorder.Temperature;
            return o;
        },
        true);
    add("pressure estimation",
        [](const TOptionRecorder &) {
            StorePressureDialog([](TDRPFormState &s) {
                s.EstimationOn = true;
                s.EstimationAtRetrieve = true;
            });
        },
        [](const TOptionRecorder &recorder, TRun) {
            TSimConversionOptions o;
            o.PressureEstimation = recorder.Pressure;
            return o;
        },
        true);
    add("no temperature correction in the pressure",
        [](const TOptionRecorder &) {
            StorePressureDialog([](TDRPFormState &s) { s.NoTemperatureCorrection = true; });
        },
        [](const TOptionRecorder &recorder, TRun) {
            TSimConversionOptions o;
            o.NoTemperatureCompensation = recorder.Pressure;
            return o;
        },
        false);
    // The linear adjustment: the elapsed time of a measurement counts from
    // the first converted one, ten minutes a measurement.
    add("pressure linear adjustment",
        [](const TOptionRecorder &) {
            StorePressureDialog([](TDRPFormState &s) {
                s.Linear.On = true;
                s.Linear.PositiveSlope = false;
                s.Linear.Value = std::abs(LinearMbar);
                s.Linear.Days = LinearDays;
            });
        },
        [](const TOptionRecorder &recorder, TRun) {
            TSimConversionOptions o;
            if (recorder.Pressure)
                o.PressureRate = static_cast<long double>(LinearMbar) / (LinearDays * 86400.0L) / 1000;
            return o;
        },
        false);
    for (const auto &[unit, name] : {std::pair{TSimPressureUnit::Metre, "m"}, std::pair{TSimPressureUnit::Fathom, "fathom"},
                                     std::pair{TSimPressureUnit::Psi, "psi"}})
        add(std::string("unit ") + name, [unit = unit](const TOptionRecorder &) { StoreUnits(0, std::uint8_t(unit)); },
            [unit = unit](const TOptionRecorder &, TRun) { return InUnit(unit); }, false);
    add("unit °F", [](const TOptionRecorder &) { StoreUnits(1, 0); },
        [](const TOptionRecorder &, TRun) {
            TSimConversionOptions o;
            o.Fahrenheit = true;
            return o;
        },
        false);
    // The two ends of the g range the dialog prints are accepted.
    for (const auto &[g, text] : {std::pair{9.78L, "9.78"}, std::pair{9.832L, "9.832"}})
        add(std::string("user g ") + text + " in m",
            [text = text](const TOptionRecorder &) {
                StoreUnits(0, 1);
                StorePressureDialog([text](TDRPFormState &s) {
                    s.UserGravityOn = true;
                    s.GravityText = QString::fromLatin1(text);
                });
            },
            [g = g](const TOptionRecorder &, TRun) {
                TSimConversionOptions o = InUnit(TSimPressureUnit::Metre);
                o.Gravity = g;
                return o;
            },
            false);
    // Fresh water, also at the next retrieval.
    add("fresh water in m",
        [](const TOptionRecorder &) {
            StoreUnits(0, 1);
            StorePressureDialog([](TDRPFormState &s) {
                s.UseSWD = false;
                s.DensityAtRetrieve = true;
            });
        },
        [](const TOptionRecorder &, TRun) {
            TSimConversionOptions o = InUnit(TSimPressureUnit::Metre);
            o.Seawater = false;
            return o;
        },
        true);
    // Sea water, not for the next retrieval: a retrieval converts for
    // fresh water.
    add("sea water in m not at retrieval",
        [](const TOptionRecorder &) {
            StoreUnits(0, 1);
            StorePressureDialog([](TDRPFormState &s) {
                s.UseSWD = true;
                s.DensityAtRetrieve = false;
            });
        },
        [](const TOptionRecorder &, TRun run) {
            TSimConversionOptions o = InUnit(TSimPressureUnit::Metre);
            o.Seawater = run == TRun::Reconversion;
            return o;
        },
        true);
    // The user's DV limits with "Last value before", and with the limit.
    for (const auto &[method, name] : {std::pair{1, "Last value before"}, std::pair{2, "Max/Min DV-limits"}})
        add(std::string("user limits with ") + name,
            [method = method](const TOptionRecorder &) {
                TDefTDOORFormState limits;
                limits.LoadLimits();
                limits.Temperature.DV = {1500, 2000};
                limits.Pressure.DV = {400, 2000};
                // OK: the limits are checked, and the entry routine stores them.
                ASSERT_TRUE(limits.Accept());
                limits.StoreLimits();
                TDEfOorCorrFormState correction;
                correction.Load();
                correction.DvCorrection = method;
                correction.Store();
                StoreOorMethod(3);
            },
            [method = method](const TOptionRecorder &, TRun) {
                TSimConversionOptions o;
                o.TemperatureLimits = std::pair{1500, 2000};
                o.PressureLimits = std::pair{400, 2000};
                o.OutsideCount = method == 1 ? sim::TSimOutsideCount::LastInside : sim::TSimOutsideCount::Limit;
                return o;
            },
            false);

    // °F + fathom + sea water + user g + both offsets. A retrieval takes the
    // offsets and the density, and the standard g.
    add("°F, fathom, sea water, user g 9.79 and offsets",
        [](const TOptionRecorder &) {
            StoreUnits(1, 2);
            StoreTemperatureDialog([](TDRTFormState &s) { StoreOffset(s.Offset, 500, false, true); });
            StorePressureDialog([](TDRPFormState &s) {
                StoreOffset(s.Offset, 750, false, true);
                s.UserGravityOn = true;
                s.GravityText = QStringLiteral("9.79");
                s.UseSWD = true;
                s.DensityAtRetrieve = true;
            });
        },
        [](const TOptionRecorder &recorder, TRun run) {
            TSimConversionOptions o = InUnit(TSimPressureUnit::Fathom);
            o.Fahrenheit = true;
            o.TemperatureOffset = 0.5L;
            if (recorder.Pressure)
                o.PressureOffset = 0.75L;
            if (run == TRun::Reconversion)
                o.Gravity = 9.79L;
            return o;
        },
        true);
    // Estimation + the user's limits + "Last value before", through the
    // windows of the pressure dialog, the limits and the correction. A
    // retrieval tests against the calibration range.
    add("estimation, user limits and Last value before through the windows",
        [](const TOptionRecorder &) {
            StoreTemperatureDialog([](TDRTFormState &s) { s.Estimation = {true, true}; });
            RunDialog<TDRPForm>(ExecuteDRPForm, [](TDRPForm &form) {
                form.EstimationOn->setChecked(true);
                form.EstimationAtRetrieve->setChecked(true);
            });
            RunDialog<TDefTOORForm>(ExecuteDefTDOORForm, [](TDefTOORForm &form) {
                form.Temperature.DvMin->setValue(1500);
                form.Temperature.DvMax->setValue(2000);
                if (form.Pressure.DvMin) {
                    form.Pressure.DvMin->setValue(400);
                    form.Pressure.DvMax->setValue(2000);
                }
            });
            RunDialog<TDEfOorCorrForm>(ExecuteDEfOorCorrForm,
                                       [](TDEfOorCorrForm &form) { form.DvCorrection->SetItemIndex(1); });
            StoreOorMethod(3);
        },
        [](const TOptionRecorder &recorder, TRun run) {
            TSimConversionOptions o;
            o.TemperatureEstimation = recorder.Temperature;
            o.PressureEstimation = recorder.Pressure;
            o.OutsideCount = sim::TSimOutsideCount::LastInside;
            if (run == TRun::Reconversion) {
                o.TemperatureLimits = std::pair{1500, 2000};
                o.PressureLimits = std::pair{400, 2000};
            }
            return o;
        },
        true);

    // A fixed reference temperature left on from a recorder connected
    // before: only a recorder that measures the water's temperature and
    // pressure has one to fix, and only a reconversion applies it.
    add("fixed reference left on from another recorder",
        [](const TOptionRecorder &) {
            Core().FixedTemperatureReference = true;
            Conversion().Formulas.FixedTemperatureReferenceValue = 25;
        },
        [](const TOptionRecorder &recorder, TRun run) {
            TSimConversionOptions o;
            if (recorder.Pressure && recorder.Temperature && run == TRun::Reconversion)
                o.FixedReference = 25;
            return o;
        },
        true);

    // Each option with "Use at next data retrieval": its tick changed after
    // the connect, the recorder's settings file having held the other
    // state. Ticked, the next retrieval applies it; unticked, it does not,
    // while a reconversion applies the dialog's own switch, on in both.
    struct TTickedOption {
        const char *Name;
        std::function<void(bool atRetrieval)> Store; // through the dialog, switched on
        std::function<TSimConversionOptions(const TOptionRecorder &, bool applied)> Expect;
    };
    const TTickedOption ticked[] = {
        {"temperature offset 0.5",
         [](bool at) { StoreTemperatureDialog([at](TDRTFormState &s) { StoreOffset(s.Offset, 500, false, at); }); },
         [](const TOptionRecorder &, bool applied) {
             TSimConversionOptions o;
             if (applied)
                 o.TemperatureOffset = 0.5L;
             return o;
         }},
        {"pressure offset 0.75",
         [](bool at) { StorePressureDialog([at](TDRPFormState &s) { StoreOffset(s.Offset, 750, false, at); }); },
         [](const TOptionRecorder &recorder, bool applied) {
             TSimConversionOptions o;
             if (applied && recorder.Pressure)
                 o.PressureOffset = 0.75L;
             return o;
         }},
        {"temperature estimation",
         [](bool at) { StoreTemperatureDialog([at](TDRTFormState &s) { s.Estimation = {true, at}; }); },
         [](const TOptionRecorder &recorder, bool applied) {
             TSimConversionOptions o;
             o.TemperatureEstimation = applied && recorder.Temperature;
             return o;
         }},
        {"pressure estimation",
         [](bool at) {
             StorePressureDialog([at](TDRPFormState &s) {
                 s.EstimationOn = true;
                 s.EstimationAtRetrieve = at;
             });
         },
         [](const TOptionRecorder &recorder, bool applied) {
             TSimConversionOptions o;
             o.PressureEstimation = applied && recorder.Pressure;
             return o;
         }},
        {"sea water in m",
         [](bool at) {
             StoreUnits(0, 1);
             StorePressureDialog([at](TDRPFormState &s) {
                 s.UseSWD = true;
                 s.DensityAtRetrieve = at;
             });
         },
         [](const TOptionRecorder &, bool applied) {
             TSimConversionOptions o = InUnit(TSimPressureUnit::Metre);
             o.Seawater = applied;
             return o;
         }},
    };
    for (const TTickedOption &option : ticked) {
        for (const bool tick : {true, false}) {
            TOptionCase c;
            c.Name = std::string(option.Name) + (tick ? " ticked" : " unticked") + " after the connect";
            c.Before = [store = option.Store, tick](const TOptionRecorder &) { store(!tick); };
            c.Set = [store = option.Store, tick](const TOptionRecorder &) { store(tick); };
            c.Expect = [expect = option.Expect, tick](const TOptionRecorder &recorder, TRun run) {
                return expect(recorder, run == TRun::Reconversion || tick);
            };
            c.Retrieval = true;
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

// ----- the test -------------------------------------------------------------

class SimReconversionOptionsTest : public SimLinkTest, public ::testing::WithParamInterface<TOptionRecorder> {
protected:
    // The settings every case starts from: those of the retrieval.
    struct TBaseline {
        TReconversionSettings Recon;
        TFormulaSettings Formulas;
        TOutOfRangeSettings OutOfRange;
        TUnitSetting TemperatureUnits, PressureUnits;
        bool FixedTemperatureReference = false;
        bool NoTemperatureCorrection = false;
        TPressureLinearCorrection PressureLinearCorrection;
        TRecorderSettings RecorderSettings;
    };

    TBaseline Keep() const
    {
        return {Conversion().Recon,           Conversion().Formulas,          Conversion().OutOfRange,
                Core().TemperatureUnits,      Core().PressureUnits,           Core().FixedTemperatureReference,
                Core().NoTemperatureCorrection, Core().PressureLinearCorrection, Shell().RecorderSettings};
    }
    static void Restore(const TBaseline &b)
    {
        Conversion().Recon = b.Recon;
        Conversion().Formulas = b.Formulas;
        Conversion().OutOfRange = b.OutOfRange;
        Core().TemperatureUnits = b.TemperatureUnits;
        Core().PressureUnits = b.PressureUnits;
        Core().FixedTemperatureReference = b.FixedTemperatureReference;
        Core().NoTemperatureCorrection = b.NoTemperatureCorrection;
        Core().PressureLinearCorrection = b.PressureLinearCorrection;
        Shell().RecorderSettings = b.RecorderSettings;
    }

    // The converted files against the recorder's expectation.
    std::vector<std::string> Check(const QString &base, const sim::TSimType &type, const RegisterImage &rid,
                                   const sim::TSimRecording &recording, const TSimConversionOptions &expected,
                                   TRun run) const
    {
        const TOptionRecorder &recorder = GetParam();
        std::vector<std::string> faults;
        const sim::TSimConversion conversion = sim::ConvertRecording(type, rid, recording, expected);
        const TDatFile dat = ReadDat(base + QStringLiteral(".DAT"));
        CheckRows(dat, recording, conversion, recorder, faults);
        CheckOptionLines(ReadCit(base + QStringLiteral(".CIT")), CitOptionPrefixes,
                         ExpectedCitLines(recorder, expected, conversion), ".CIT", faults);
        CheckOptionLines(dat.Header, DatOptionPrefixes, ExpectedDatLines(recorder, expected, run, conversion), ".DAT",
                         faults);
        return faults;
    }

    void SetUp() override
    {
        SimLinkTest::SetUp();
        // Each recorder starts from the conversion settings of a fresh start.
        ResetConversionState();
    }
    void TearDown() override
    {
        SimLinkTest::TearDown();
        ResetConversionState();
    }

    test::ScopedWidgetApplication application_;
};

TEST_P(SimReconversionOptionsTest, EachOptionGivesTheRecordersValuesAndIsNamedWhereApplied)
{
    const TOptionRecorder &recorder = GetParam();
    Core().DataDirectory = dir_.path();
    sim::TRecorderSim sim(recorder.Type, 57);
    if (recorder.SubType != 0)
        sim.SetRidRegister(1, recorder.SubType);
    if (recorder.ReferenceTemperature) {
        // The compensation's c0 is the temperature count of the reference.
        const sim::TSimCounts counts =
            sim::CountsOf(sim.TypeRow(), sim.Rid(), sim::TSimPhysical{.Temperature = *recorder.ReferenceTemperature});
        const auto bytes = EncodeExtended(static_cast<long double>(counts.Temperature));
        const int at = sim::CalibrationRegisters(sim.TypeRow()).Compensation;
        for (std::size_t k = 0; k < bytes.size(); ++k)
            sim.SetRidRegister(at + static_cast<int>(k), bytes[k]);
    }
    const sim::TSimRecording recording = sim.UseRealisticMemory(sim::RealisticProfile(OptionMeasurements));
    const RegisterImage rid = sim.Rid();
    testing::ServedRecorder served(sim);
    ASSERT_TRUE(served.Opened());
    test::UseRecorder(recorder.Type, 1);
    Core().CurrentLogger.NotConnected = true;
    Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[recorder.Type].BaudRate);
    Link().ComPortNumber = served.Path();
    OptionsLog log;
    ASSERT_EQ(ConnectThreadBody(false, log), ModalResultOk) << log.Text().toStdString();
    TRetrieveParams params;
    ASSERT_EQ(RetrieveThreadBody(params, log), ModalResultOk) << log.Text().toStdString();
    const QString base = Link().MeasurementBaseName;
    MainWindow().SetDataFileName(base + QStringLiteral(".MID"));
    MainWindow().SetDataPath(QFileInfo(base).absolutePath());
    // The main window keeps the measurement's start as the reconversion's.
    const TMeasurementStart start =
        CalcMidStartDateTime(Core().MidImage, recorder.Type, Core().CurrentLogger.FirmwareVersion, false);
    Conversion().Recon.ReconStartDate = start.Date;
    Conversion().Recon.ReconStartTime = start.Time;
    const TBaseline baseline = Keep();

    std::map<std::string, std::vector<std::string>> failing;
    int runs = 0;
    for (const TOptionCase &c : OptionCases()) {
        SCOPED_TRACE(c.Name);
        Restore(baseline);
        QString error;
        if (c.Before) {
            // The settings file as the connect read it.
            c.Before(recorder);
            EXPECT_TRUE(SaveRecorderSettings(&error)) << error.toStdString();
            EXPECT_TRUE(LoadRecorderSettings(&error)) << error.toStdString();
        }
        c.Set(recorder);
        // As the main window does after each dialog's OK.
        EXPECT_TRUE(SaveRecorderSettings(&error)) << error.toStdString();

        // The pressure dialog of a pressure-only variant forces its reference
        // on at OK, so every case that stored it compensates at that
        // reference, the dialog's default of 20 °C unless the case set one.
        const auto expect = [&](TRun run) {
            TSimConversionOptions o = c.Expect(recorder, run);
            if (recorder.Pressure && !recorder.Temperature && !o.PressureOnlyReference &&
                Conversion().Recon.TempCorPonly)
                o.PressureOnlyReference = Conversion().Recon.JustPTref;
            return o;
        };

        TReconversionSteps steps;
        boxes.clear();
        const bool reconverted = FileReconvertDataExecute(QString(), true, steps);
        ++runs;
        std::vector<std::string> faults;
        if (!reconverted)
            faults.push_back("the reconversion failed");
        else
            faults = Check(base, sim.TypeRow(), rid, recording, expect(TRun::Reconversion),
                           TRun::Reconversion);
        if (!faults.empty())
            failing[c.Name + " (reconversion)"] = faults;

        if (c.Retrieval) {
            // The next retrieval, with the recorder still connected: it takes
            // the settings as the dialogs left them; and again, as it is
            // after the recorder's settings file is read anew.
            for (const bool reread : {false, true}) {
                if (reread) {
                    EXPECT_TRUE(LoadRecorderSettings(&error)) << error.toStdString();
                }
                OptionsLog again;
                const bool retrieved = RetrieveThreadBody(params, again) == ModalResultOk;
                ++runs;
                std::vector<std::string> retrievalFaults;
                if (!retrieved)
                    retrievalFaults.push_back("the retrieval failed: " + again.Text().toStdString());
                else
                    retrievalFaults = Check(Link().MeasurementBaseName, sim.TypeRow(), rid, recording,
                                            expect(TRun::Retrieval), TRun::Retrieval);
                if (!retrievalFaults.empty())
                    failing[c.Name + (reread ? " (retrieval, settings read again)" : " (retrieval)")] =
                        retrievalFaults;
            }
        }
    }
    EXPECT_GT(runs, 20);
    // Faults of the program that are known and not yet mended: they are
    // printed, not failed, and one that stops failing fails the test, so
    // that the list is shortened as they are mended.
    static const std::set<std::pair<std::string, std::string>> openFaults = {};
    for (const auto &[name, faults] : failing) {
        std::string text;
        for (const std::string &fault : faults)
            text += "\n    " + fault;
        if (openFaults.count({recorder.Name, name}))
            std::cout << "open fault, " << recorder.Name << ": " << name << text << '\n';
        else
            ADD_FAILURE() << recorder.Name << ": " << name << text;
    }
    for (const auto &[name, which] : openFaults)
        if (name == recorder.Name && !failing.count(which))
            ADD_FAILURE() << recorder.Name << ": " << which << " passes now: take it off the open faults";
}

INSTANTIATE_TEST_SUITE_P(Recorders, SimReconversionOptionsTest, ::testing::ValuesIn(OptionRecorders),
                         [](const ::testing::TestParamInfo<TOptionRecorder> &info) {
                             return std::string(info.param.Name);
                         });

} // namespace
} // namespace pelagon::test
