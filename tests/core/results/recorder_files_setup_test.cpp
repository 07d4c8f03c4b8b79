/*
 * Checks the recorder files setup table, an INI-style resource with one section per recorder model
 * plus a File Types section, whose values hold chart lines separated by backslashes. Helpers map a
 * section back to its recorder type through the model names, read raw values, and split a value
 * into axis and series field lists. The tests cover the resource's comment head, the order of
 * sections, the keys each model carries, the field layout of every chart line under every unit
 * setting, selected rows, and how TData, RecorderFilesSetupSection, RecorderFilesSetupLines and
 * ExpandUnitPlaceholders use the table.
 */
#include "core/results/color_names.h"
#include "core/state/core_state.h"
#include "core/results/data_table.h"
#include "core/model/model_table.h"
#include "core/results/recorder_files_setup.h"
#include "core/model/type_tables.h"
#include "fresh_state.h"
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace pelagon {
namespace {

using RecorderFilesSetupTable = FreshState;

QString FromUtf8(std::string_view text)
{
    // The explicit length lets the view be converted without relying on a terminating zero.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The order matters: HasTheSectionsInTheirOrder compares it with ReadSections after putting File
// Types third.
const QStringList ModelSections{
    QStringLiteral("Vostrel JX"),        QStringLiteral("Vostrel TD"),       QStringLiteral("Tessel bird"),
    QStringLiteral("Tessel zerva"),      QStringLiteral("Tessel compass"),   QStringLiteral("Tessel comp-tilt"),
    QStringLiteral("Tessel CTD"),        QStringLiteral("Tessel GeoMag"),    QStringLiteral("Tessel GPS"),
    QStringLiteral("Tessel logic"),      QStringLiteral("Tessel logic CTD"), QStringLiteral("Tessel logic P&R"),
    QStringLiteral("Tessel magnetic"),   QStringLiteral("Tessel hulma"),     QStringLiteral("Tessel sarvo"),
    QStringLiteral("Tessel sarvo-F"),    QStringLiteral("Tessel irva"),      QStringLiteral("Tessel P&R"),
    QStringLiteral("Tessel tilt"),       QStringLiteral("Tessel sarvo-HRT"), QStringLiteral("Vostrel QV"),
    QStringLiteral("Vostrel orvi"),      QStringLiteral("Halvane"),          QStringLiteral("PT Quorvan"),
    QStringLiteral("Tessel hulma-HRT"),  QStringLiteral("Tessel hulmaRF-HRT"), QStringLiteral("Tessel hulmaRF"),
    QStringLiteral("Tessel irvaRF-T"),   QStringLiteral("Tarnel Tx"),        QStringLiteral("Tarnel Rx"),
    QStringLiteral("Tessel zerva-T"),    QStringLiteral("Tessel sarvo-T"),   QStringLiteral("Tessel hulma-T"),
    QStringLiteral("Tessel irva-T"),     QStringLiteral("Vostrel CTD"),      QStringLiteral("Tessel CT"),
};

// Sections chosen by a recorder's variant flag; they need not match any model name, and each of
// their charts holds one temperature axis and one series.
const QStringList TVariantSections{QStringLiteral("Tessel zerva-T"), QStringLiteral("Tessel sarvo-T"),
                                   QStringLiteral("Tessel hulma-T"), QStringLiteral("Tessel irva-T"),
                                   QStringLiteral("Tessel CT")};

// The recorder type whose model name is the section, if any.
std::optional<TLoggerType> ModelOf(const QString &section)
{
    // Linear search comparing each type's model name as UTF-8; the first match wins and a section
    // no type names gives nullopt.
    for (const TLoggerType type : AllLoggerTypes)
        if (FromUtf8(RecorderTypes[type].ModelName) == section)
            return type;
    return std::nullopt;
}

bool IsPressureModel(const QString &section)
{
    const auto type = ModelOf(section);
    // A section with no model counts as not a pressure model.
    return type && PressureTypes[*type];
}

QString Raw(const QString &section, const QString &key)
{
    // An empty default means a missing section or key reads as an empty string.
    return RecorderFilesSetup().ReadString(section, key, QString());
}

// The parts of a value that are axis lines, and those that are series lines.
struct ChartValue {
    QList<QStringList> Axes;
    QList<QStringList> Series;
};

// Splits on backslashes, then each part on tabs. A part whose second field is Axis goes to Axes;
// anything else, including a part of fewer than two fields (value(1) is then empty), goes to
// Series.
ChartValue Split(const QString &value)
{
    ChartValue chart;
    for (const QString &part : value.split(u'\\')) {
        const QStringList f = part.split(u'\t');
        (f.value(1) == u"Axis" ? chart.Axes : chart.Series).append(f);
    }
    return chart;
}

TEST_F(RecorderFilesSetupTable, IsCarriedInTheResourcesWithItsCommentHead)
{
    ASSERT_TRUE(InitRecorderFilesSetup());
    // The comment head is the first five CRLF-separated lines of the resource, giving the field
    // names of axis and series lines.
    const QStringList lines = QString::fromUtf8(RecorderFilesSetupText()).split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 5);
    EXPECT_EQ(lines.mid(0, 5), (QStringList{
                                   QStringLiteral("#\t\tID\tCaption\tColor\tInverted"),
                                   QStringLiteral("##\tAxis\t0\tohm\tclRed\tFalse"),
                                   QStringLiteral("#\t\tID\tCaption\tColor\tAxis ID\tColumn Caption\tDecimals"),
                                   QStringLiteral("##\tSeries\t0\tohm\tclRed\t0\tohm\t0"),
                                   QStringLiteral("# Seperate lines with \\"),
                               }));
}

TEST_F(RecorderFilesSetupTable, HasTheSectionsInTheirOrder)
{
    QStringList expected = ModelSections;
    // File Types sits between Vostrel TD and Tessel bird, so it is inserted at index 2.
    expected.insert(2, QStringLiteral("File Types"));
    EXPECT_EQ(RecorderFilesSetup().ReadSections(), expected);

    for (const QString &section : ModelSections) {
        const bool variant = TVariantSections.contains(section);
        // Every model section must be a variant section or name a known recorder type.
        EXPECT_TRUE(variant || ModelOf(section).has_value()) << section.toStdString() << " names no model";
    }
}

TEST_F(RecorderFilesSetupTable, FileTypesNameEveryKind)
{
    const QStringList expected{
        QStringLiteral("DAT=Data file"),
        QStringLiteral("TSD=Time Synchronous Data"),
        QStringLiteral("ROC=Rate Of Change"),
        QStringLiteral("DAB=Decimal (Binary) data"),
        QStringLiteral("TNR=Tilt Normalized-Real"),
        QStringLiteral("MNR=Magnetic Normalized-Real"),
        QStringLiteral("MHN=Magnetic Horizontal Normalized"),
        QStringLiteral("ACC=Acceleration"),
        QStringLiteral("MAG=Magnetic"),
        QStringLiteral("BPD=Pressure bin Temp. Corr."),
        QStringLiteral("BCD=Conductivity bin Temp. Corr."),
        QStringLiteral("A90=Tilt 90°"),
        QStringLiteral("BMD=Magnetic bin Temp. Corr."),
        QStringLiteral("BAD=Acceleration/Tilt bin Temp. Corr."),
        QStringLiteral("HAT=HRT Meas.Buffer"),
        QStringLiteral("HAS=HRT Meas.Buffer in sec"),
        QStringLiteral("BTD=Temp. bin Ti Corr."),
        QStringLiteral("VOH=Volt ohm"),
        QStringLiteral("BPI=Pressure bin Temp. Ti Corr."),
        QStringLiteral("ONL=Online measurements"),
        QStringLiteral("ONL2=Online secondary measurements"),
        QStringLiteral("Rx=Rx data"),
        QStringLiteral("Tx=Tx data"),
        QStringLiteral("DMT=Retrieve MES Data"),
        QStringLiteral("ONB=Online binary values"),
        QStringLiteral("ONB2=Online binary values"),
    };
    EXPECT_EQ(RecorderFilesSetup().ReadSectionValues(QStringLiteral("File Types")), expected);
}

TEST_F(RecorderFilesSetupTable, EveryModelHasItsFileKindsAndOnlyKnownKeys)
{
    // Keys allowed in model sections; File Types also lists kinds such as TNR and MAG, which are
    // absent here and so may not appear in any model section.
    const std::set<QString> known{QStringLiteral("DAT"), QStringLiteral("TSD"), QStringLiteral("ROC"),
                                  QStringLiteral("DAB"), QStringLiteral("BPD"), QStringLiteral("BPI"),
                                  QStringLiteral("BTD"), QStringLiteral("VOH"), QStringLiteral("ONL"),
                                  QStringLiteral("ONB"), QStringLiteral("ONL2"), QStringLiteral("ONB2"),
                                  QStringLiteral("Tx"),  QStringLiteral("Rx"),  QStringLiteral("DMT")};
    for (const QString &section : ModelSections) {
        const QStringList keys = RecorderFilesSetup().ReadSection(section);
        for (const char *kind : {"DAT", "TSD", "ROC", "DAB"})
            EXPECT_TRUE(keys.contains(QLatin1String(kind))) << section.toStdString() << " " << kind;
        // BPD is present exactly when the section's type is a pressure type.
        EXPECT_EQ(keys.contains(QStringLiteral("BPD")), IsPressureModel(section)) << section.toStdString();
        for (const QString &key : keys)
            EXPECT_TRUE(known.contains(key)) << section.toStdString() << " " << key.toStdString();
    }
}

TEST_F(RecorderFilesSetupTable, EveryChartLineIsWellFormedForEveryUnitSetting)
{
    // Counts the values that were actually expanded over all 16 unit combinations (2 × 4 × 2), so
    // the final check fails if every value were <New>.
    int values = 0;
    for (int temperature = 0; temperature < 2; ++temperature)
        for (int pressure = 0; pressure < 4; ++pressure)
            for (int light = 0; light < 2; ++light) {
                Core().TemperatureUnits.Unit = static_cast<std::uint8_t>(temperature);
                // The inner temperature unit is always the opposite of the outer one, so both
                // placeholders are exercised with differing units.
                Core().InnerTemperatureUnits.Unit = static_cast<std::uint8_t>(1 - temperature);
                Core().PressureUnits.Unit = static_cast<std::uint8_t>(pressure);
                Core().LightUnits.Unit = static_cast<std::uint8_t>(light);
                for (const QString &section : ModelSections) {
                    for (const QString &key : RecorderFilesSetup().ReadSection(section)) {
                        const QString raw = Raw(section, key);
                        const std::string where = section.toStdString() + " " + key.toStdString();
                        // A <New> value must be exactly that text and gives no lines (see
                        // LinesOfAKind).
                        if (raw.contains(u"<New>")) {
                            EXPECT_EQ(raw, QStringLiteral("<New>")) << where;
                            continue;
                        }
                        ++values;
                        const QStringList lines = RecorderFilesSetupLines(RecorderFilesSetup(), section, key);
                        ASSERT_FALSE(lines.isEmpty()) << where;
                        int axes = 0;
                        int series = 0;
                        for (const QString &line : lines) {
                            // After expansion no percent sign may remain, so every placeholder in
                            // the table must be known to ExpandUnitPlaceholders.
                            EXPECT_FALSE(line.contains(u'%')) << where << ": " << line.toStdString();
                            const QStringList f = line.split(u'\t');
                            ASSERT_GE(f.size(), 2) << where;
                            EXPECT_EQ(f[0], QStringLiteral("##")) << where;
                            bool ok = false;
                            if (f[1] == u"Axis") {
                                // Axis lines have six fields: "##", Axis, the index, a caption, a
                                // colour name StringToColor accepts, and False or True for
                                // inverted. Indices count 0, 1, 2 in order.
                                ASSERT_EQ(f.size(), 6) << where << ": " << line.toStdString();
                                // Axes come before any series, so each series' axis ID can be
                                // checked against the axes already seen.
                                EXPECT_EQ(series, 0) << where << ": axes come first";
                                EXPECT_EQ(f[2].toInt(&ok), axes++) << where;
                                EXPECT_FALSE(f[3].isEmpty()) << where;
                                EXPECT_TRUE(StringToColor(f[4]).has_value()) << where << ": " << f[4].toStdString();
                                EXPECT_TRUE(f[5] == u"False" || f[5] == u"True") << where;
                            } else {
                                ASSERT_EQ(f[1], QStringLiteral("Series")) << where;
                                // Series lines have eight fields: "##", Series, the index, a
                                // caption, a colour, the axis ID, a column caption and the
                                // decimals, which must be 0 to 5.
                                ASSERT_EQ(f.size(), 8) << where << ": " << line.toStdString();
                                EXPECT_EQ(f[2].toInt(&ok), series++) << where;
                                EXPECT_TRUE(StringToColor(f[4]).has_value()) << where << ": " << f[4].toStdString();
                                const int axis = f[5].toInt(&ok);
                                EXPECT_TRUE(ok && axis >= 0 && axis < axes) << where << ": axis " << axis;
                                const int decimals = f[7].toInt(&ok);
                                EXPECT_TRUE(ok && decimals >= 0 && decimals <= 5) << where << ": " << line.toStdString();
                            }
                        }
                        // Each value must yield at least one series; axes alone fail.
                        EXPECT_GT(series, 0) << where;
                    }
                }
            }
    EXPECT_GT(values, 0);
}

TEST_F(RecorderFilesSetupTable, PressureModelsShareTheBinaryPressureChart)
{
    // The raw BPD value shared by all pressure models: two axes and two series joined by
    // backslashes, each series on its own axis with 1 decimal.
    const QString bpd = QStringLiteral("##\tAxis\t0\tPcorbin\tclBlue\tFalse\\"
                                       "##\tAxis\t1\tPcorbin-Pbin\tclBlack\tFalse\\"
                                       "##\tSeries\t0\tPcorbin\tclBlue\t0\tPcbin\t1\\"
                                       "##\tSeries\t1\tPcorbin-Pbin\tclBlack\t1\tPdiff\t1");
    int pressureModels = 0;
    for (const QString &section : ModelSections)
        if (IsPressureModel(section)) {
            ++pressureModels;
            EXPECT_EQ(Raw(section, QStringLiteral("BPD")), bpd) << section.toStdString();
        }
    // Pins the number of pressure model sections at 22, so a change to PressureTypes or the
    // section list shows here.
    EXPECT_EQ(pressureModels, 22);
}

TEST_F(RecorderFilesSetupTable, TellingRowsOfTheOnlineAndResistanceTables)
{
    // Vostrel JX's VOH has a red ohm axis and a blue mV axis, and every series shows 4 decimals.
    const ChartValue voh = Split(Raw(QStringLiteral("Vostrel JX"), QStringLiteral("VOH")));
    ASSERT_EQ(voh.Axes.size(), 2);
    EXPECT_EQ(voh.Axes[0].mid(3, 2), (QStringList{QStringLiteral("ohm"), QStringLiteral("clRed")}));
    EXPECT_EQ(voh.Axes[1].mid(3, 2), (QStringList{QStringLiteral("mV"), QStringLiteral("clBlue")}));
    for (const QStringList &series : voh.Series)
        EXPECT_EQ(series[7], QStringLiteral("4"));

    for (const QString &section : ModelSections) {
        const QString onl = Raw(section, QStringLiteral("ONL"));
        // Only pressure models with an ONL value are checked; the raw text still holds the unit
        // placeholders, which is what the captions are compared with.
        if (onl.isEmpty() || !IsPressureModel(section))
            continue;
        const ChartValue chart = Split(onl);
        ASSERT_GE(chart.Axes.size(), 2) << section.toStdString();
        EXPECT_EQ(chart.Axes[0][3], QStringLiteral("Temperature(%Tu)")) << section.toStdString();
        EXPECT_EQ(chart.Axes[1][3], QStringLiteral("%Pc(%Pu)")) << section.toStdString();
        EXPECT_EQ(chart.Series[0][3], QStringLiteral("Temp(%Tu)")) << section.toStdString();
        EXPECT_EQ(chart.Series[1][3], QStringLiteral("%Ps(%Pu)")) << section.toStdString();
        const auto type = *ModelOf(section);
        // PT Quorvan keeps its own decimals and axes, checked after this loop.
        if (type == PTQuorvanNr)
            continue;
        EXPECT_EQ(chart.Series[0][7], QStringLiteral("2")) << section.toStdString();
        EXPECT_EQ(chart.Series[1][7], QStringLiteral("2")) << section.toStdString();
        // These three models add a third axis for the inner temperature, its colour given as a hex
        // string instead of a cl name.
        if (type == VostrelQVnr || type == VostrelJXnr || type == VostrelTDNr) {
            ASSERT_EQ(chart.Axes.size(), 3) << section.toStdString();
            EXPECT_EQ(chart.Axes[2].mid(3, 2),
                      (QStringList{QStringLiteral("Temp.In(%Tiu)"), QStringLiteral("$004080FF")}));
        } else {
            EXPECT_EQ(chart.Axes.size(), 2) << section.toStdString();
        }
    }

    // PT Quorvan's DAT and ONL carry decimal placeholders rather than fixed decimals, and a fourth
    // axis for light.
    for (const char *key : {"DAT", "ONL"}) {
        const QString value = Raw(QStringLiteral("PT Quorvan"), QLatin1String(key));
        for (const char *placeholder : {"%Td", "%Pd", "%Tid"})
            EXPECT_TRUE(value.contains(QLatin1String(placeholder))) << key << " " << placeholder;
        EXPECT_EQ(Split(value).Axes[3][3], QStringLiteral("Light(%LuL)")) << key;
    }
    const QString onl2 = Raw(QStringLiteral("PT Quorvan"), QStringLiteral("ONL2"));
    EXPECT_TRUE(onl2.contains(QStringLiteral("\tAngle(°)\t")));
    EXPECT_TRUE(onl2.contains(QStringLiteral("%Ad")));

    // Every expanded variant value holds a single temperature axis and a single series.
    for (const QString &section : TVariantSections)
        for (const QString &key : RecorderFilesSetup().ReadSection(section)) {
            const QString value = Raw(section, key);
            if (value.contains(u"<New>"))
                continue;
            const ChartValue chart = Split(value);
            ASSERT_EQ(chart.Axes.size(), 1) << section.toStdString() << " " << key.toStdString();
            ASSERT_EQ(chart.Series.size(), 1) << section.toStdString() << " " << key.toStdString();
            EXPECT_TRUE(chart.Axes[0][3].startsWith(u"Temp")) << section.toStdString();
        }
}

TEST_F(RecorderFilesSetupTable, TablesSetUpFromTheRealTable)
{
    TCurrentLogger &recorder = Core().CurrentLogger;
    // Sets the model on the shared current recorder and builds a fresh TData for each call,
    // returning how many columns SetupForRecorder gave it.
    const auto columns = [&](TLoggerType type, const char *kind) {
        recorder.Model = type;
        TData table;
        table.SetupForRecorder(recorder, QLatin1String(kind), QStringLiteral("0X0001.RID"));
        return table.ColumnCount();
    };
    EXPECT_EQ(columns(TesselSarvoNr, "ONL"), 2);
    EXPECT_EQ(columns(TesselSarvoNr, "ONB"), 2);
    EXPECT_EQ(columns(TesselSarvoNr, "DAT"), 0);
    EXPECT_EQ(columns(TesselSarvoNr, "BPD"), 2);
    EXPECT_EQ(columns(VostrelJXnr, "VOH"), 2);
    EXPECT_EQ(columns(VostrelTDNr, "ONL"), 3);
    EXPECT_EQ(columns(PTQuorvanNr, "DAT"), 8);
    EXPECT_EQ(columns(PTQuorvanNr, "DAB"), 8);
    EXPECT_EQ(columns(PTQuorvanNr, "ONL2"), 4);
    EXPECT_EQ(columns(TarnelTxNr, "Tx"), 3);
    EXPECT_EQ(columns(TarnelTxNr, "DMT"), 3);
    EXPECT_EQ(columns(TarnelRxNr, "Rx"), 3);
    EXPECT_EQ(columns(TarnelRxNr, "ONL"), 4);
    // TesselKovra has no section in the table, so setup gives no columns.
    EXPECT_EQ(columns(TesselKovraNr, "ONL"), 0) << "a model without a section";

    recorder.Model = TesselHulmaNr;
    // The variant flag switches hulma to the Tessel hulma-T section, whose single temperature
    // column has its unit placeholder expanded (°C for unit 0).
    recorder.VariantFlag = true;
    TData variant;
    variant.SetupForRecorder(recorder, QStringLiteral("ONL"), QStringLiteral("0U0001.RID"));
    EXPECT_EQ(variant.ColumnCount(), 1);
    ASSERT_FALSE(variant.HeaderLines().empty());
    EXPECT_EQ(variant.HeaderLines().first(), QStringLiteral("##\tAxis\t0\tTemperature(°C)\tclRed\tFalse"));
}

TEST_F(RecorderFilesSetupTable, SectionOfARecorder)
{
    TCurrentLogger &recorder = Core().CurrentLogger;
    recorder.Model = TesselIrvaNr;
    EXPECT_EQ(RecorderFilesSetupSection(recorder), QStringLiteral("Tessel irva"));
    // With the variant flag set a model maps to its -T section if the table has one; TesselCTDNr
    // maps to Tessel CT, and Vostrel JX, having none, keeps its plain section.
    recorder.VariantFlag = true;
    EXPECT_EQ(RecorderFilesSetupSection(recorder), QStringLiteral("Tessel irva-T"));
    recorder.Model = TesselCTDNr;
    EXPECT_EQ(RecorderFilesSetupSection(recorder), QStringLiteral("Tessel CT"));
    recorder.Model = VostrelJXnr;
    EXPECT_EQ(RecorderFilesSetupSection(recorder), QStringLiteral("Vostrel JX")) << "no -T variant";
}

TEST_F(RecorderFilesSetupTable, LinesOfAKind)
{
    // The value of A holds a doubled backslash and a trailing one; the expected two lines show
    // that empty parts are dropped. B contains <New> inside other text and still gives no lines,
    // as do a missing key and a missing section.
    const IniFile setup = IniFile::FromText(u"[M]\r\nA=##\tChart\tx\\\\##\tChart\ty\\\r\nB=x<New>x\r\n");
    EXPECT_EQ(RecorderFilesSetupLines(setup, QStringLiteral("M"), QStringLiteral("A")),
              (QStringList{QStringLiteral("##\tChart\tx"), QStringLiteral("##\tChart\ty")}));
    EXPECT_TRUE(RecorderFilesSetupLines(setup, QStringLiteral("M"), QStringLiteral("B")).isEmpty());
    EXPECT_TRUE(RecorderFilesSetupLines(setup, QStringLiteral("M"), QStringLiteral("C")).isEmpty());
    EXPECT_TRUE(RecorderFilesSetupLines(setup, QStringLiteral("N"), QStringLiteral("A")).isEmpty());
}

TEST_F(RecorderFilesSetupTable, ExpandUnitPlaceholdersReplacesEveryOneInAnyCase)
{
    CoreState &core = Core();
    // Each pair gives a unit index then the decimals: {0, 3} shows %Tu as °C and %Td as 3, and
    // pressure {0, 2} gives Pressure, Press, Bar and 2.
    core.TemperatureUnits = {0, 3};
    core.InnerTemperatureUnits = {0, 1};
    core.PressureUnits = {0, 2};
    core.LightUnits = {0, 0};
    core.AngleUnits = {0, 1};
    EXPECT_EQ(ExpandUnitPlaceholders(QStringLiteral("%Tu %Tiu %Td %Tid %Pc %Ps %Pu %Pd %LuS %LuL %Ld %Ad")),
              QStringLiteral("°C °C 3 1 Pressure Press Bar 2 lx Lux 0 1"));

    core.TemperatureUnits = {1, 2};
    core.InnerTemperatureUnits = {1, 0};
    core.PressureUnits = {2, 1};
    core.LightUnits = {1, 4};
    core.AngleUnits = {2, 0};
    EXPECT_EQ(ExpandUnitPlaceholders(QStringLiteral("%Tu %Tiu %Td %Tid %Pc %Ps %Pu %Pd %LuS %LuL %Ld %Ad")),
              QStringLiteral("°F °F 2 0 Depth Depth fthm 1 lm/sqft FootCandle 4 0"));
    // Placeholder letters match in any case.
    EXPECT_EQ(ExpandUnitPlaceholders(QStringLiteral("%tu/%TU/%pU %pu")), QStringLiteral("°F/°F/fthm fthm"));

    core.PressureUnits = {1, 1};
    // The caption and the short name follow the pressure unit: unit 1 gives Depth(m), unit 3 gives
    // Pressure(psi) with short name Press.
    EXPECT_EQ(ExpandUnitPlaceholders(QStringLiteral("%Pc(%Pu)")), QStringLiteral("Depth(m)"));
    core.PressureUnits = {3, 1};
    EXPECT_EQ(ExpandUnitPlaceholders(QStringLiteral("%Pc(%Pu) %Ps")), QStringLiteral("Pressure(psi) Press"));
    core.PressureUnits = {9, 1};
    // Unit index 9 is past the known names and falls back to the first, Bar.
    EXPECT_EQ(ExpandUnitPlaceholders(QStringLiteral("%Pu")), QStringLiteral("Bar")) << "an unknown unit reads as the first";
    // A percent sign not followed by a known placeholder is left as it is.
    EXPECT_EQ(ExpandUnitPlaceholders(QStringLiteral("100% %X")), QStringLiteral("100% %X"));
}

} // namespace
} // namespace pelagon
