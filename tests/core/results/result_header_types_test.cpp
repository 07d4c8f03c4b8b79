/*
 * Builds one text listing of the .DAT and .DAB header lines for each recorder type, firmware and
 * variant under three settings, and compares it with the listing kept in the fixtures. Each
 * combination starts from a Reset state and sets up the current logger. It then applies a setting
 * to both the header options and the core state, and drops options for channels the recorder does
 * not measure. Both headers are rendered with one fixed stamp, so the text depends only on type,
 * firmware, variant and setting.
 */
#include "core/model/type_tables.h"
#include "core/results/result_header.h"
#include "core/state/core_state.h"
#include "fresh_state.h"
#include "support/fixture_listing.h"
#include "support/measured_channels.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

// The .DAT and .DAB headers of every recorder type, variant and sonic
// firmware, under three sets of options and unit settings, against the
// listing kept in the fixtures: a change to a type's captions shows there
// line by line.
class ResultHeaderTypes : public FreshState {
protected:
    // A named setting whose Apply writes the header options and may also change the core state, so
    // it must run after Reset and before the headers are rendered.
    struct TSetting {
        const char *Name;
        void (*Apply)(TDatHeaderOptions &options);
    };

    // A fixed time and fixed date and time formats, so the dates and times in every header stay
    // the same from run to run.
    static THeaderStamp FixedStamp()
    {
        THeaderStamp stamp;
        stamp.Time = EncodeDateTime(2015, 1, 27, 10, 5, 7, 0);
        stamp.Format.ShortDateFormat = QStringLiteral("dd.mm.yy");
        stamp.Format.LongTimeFormat = QStringLiteral("hh:nn:ss");
        return stamp;
    }

    // Leaves the options as constructed and the core state as Reset left it.
    static void Defaults(TDatHeaderOptions &) {}

    static void EverythingOn(TDatHeaderOptions &o)
    {
        // Assigning a designated initializer replaces the whole struct: any option not named here
        // takes its default member value, not what the caller had.
        o = {.Reconversion = true,
             .TemperatureOffsetApplied = true, .TemperatureOffset = 0.25,
             .PressureOffsetApplied = true, .PressureOffset = -1.5,
             .ConductivityOffsetApplied = true, .ConductivityOffset = 12.125,
             .TemperatureReferenceMeasured = true, .TemperatureReference = 4.5,
             .FixedTemperatureReferenceOn = true, .FixedTemperatureReference = 3.75, .PressureReference = 10.25,
             .NoTemperatureCorrection = true,
             .ConductivityLinearCorrection = true, .ConductivityLinearSpanDays = 12.5L,
             .PressureLinearCorrection = true, .PressureLinearValue = 7, .PressureLinearSpanDays = 30,
             .PressureLinearEstimation = true,
             .TimeLinearCorrection = true, .TimeLinearSpanDays = 14,
             .ConductivityLoadCorrection = true, .ConductivityLoadX = 1.5, .ConductivityLoadY = 2.25,
             .Heart = {5, 40}};
        // Core flags and unit pairs are set alongside the options; Listing resets before each
        // Apply, so none of this carries into the next combination.
        CoreState &core = Core();
        core.NoTemperatureCorrection = true;
        core.FixedTemperatureReference = true;
        core.LimitTempCorrOTCR = true;
        core.TemperatureUnits = {1, 2};
        core.InnerTemperatureUnits = {1, 1};
        core.PressureUnits = {1, 3};
        core.LightUnits = {1, 2};
        core.AngleUnits = {1, 1};
        core.SalinityUnits = {1, 4};
        core.DataFilePrefs.SeparateDateTimePref = 1;
    }

    static void OffsetsWithoutReconversion(TDatHeaderOptions &o)
    {
        // Reconversion and TemperatureReferenceMeasured are not named, so they stay at their
        // defaults while offsets and a reference value are still given.
        o = {.TemperatureOffsetApplied = true, .TemperatureOffset = -0.5,
             .PressureOffsetApplied = true, .PressureOffset = 2,
             .ConductivityOffsetApplied = true, .ConductivityOffset = -3,
             .TemperatureReference = 2.5,
             .NoTemperatureCorrection = true,
             .Heart = {1, 250}};
        CoreState &core = Core();
        core.NoTempCorrOTCR = true;
        core.NoTemperatureCorrection = true;
        core.PressureUnits = {2, 1};
        core.AngleUnits = {2, 0};
    }

    // The writer names each option as it is given; which options a
    // conversion applies to a recorder is the conversion's to decide, and it
    // applies none to a channel the recorder does not measure. The listing
    // gives each recorder the options a conversion could apply to it, by the
    // figures of what it measures.
    static void KeepMeasuredChannels(TDatHeaderOptions &o, TLoggerType type, int variant)
    {
        const test::TMeasuredChannelFigures m = test::MeasuredChannelFigures(type, variant);
        if (!m.Pressure) {
            o.PressureOffsetApplied = false;
            o.NoTemperatureCorrection = false;
            o.PressureLinearCorrection = false;
            o.PressureLinearEstimation = false;
        }
        // A fixed temperature reference is kept only for a recorder that measures both pressure
        // and temperature.
        if (!m.Pressure || !m.Temperature)
            o.FixedTemperatureReferenceOn = false;
        if (!m.Temperature)
            o.TemperatureOffsetApplied = false;
        if (!m.Conductivity) {
            o.ConductivityOffsetApplied = false;
            o.ConductivityLinearCorrection = false;
            o.ConductivityLoadCorrection = false;
        }
    }

    static QString Listing()
    {
        // The order here is the order the settings appear under each title in the listing.
        static constexpr TSetting settings[] = {
            {"defaults", Defaults}, {"everything on", EverythingOn}, {"offsets only", OffsetsWithoutReconversion}};
        QString text;
        // Appends "== " and the title, then each line, each ended by a newline, so a section with
        // no lines is just its title line.
        const auto add = [&text](const QString &title, const QStringList &lines) {
            text += QStringLiteral("== ") + title + u'\n';
            for (const QString &line : lines)
                text += line + u'\n';
        };
        for (std::size_t n = 0; n < LoggerTypeCount; ++n) {
            const auto type = static_cast<TLoggerType>(n);
            // Only TesselSonicNr is listed under three firmwares; e.g. a type with a T variant and
            // one firmware gives 6 variants × 3 settings = 18 titles, each with a DAT and a DAB
            // section.
            const std::vector<int> firmwares = type == TesselSonicNr ? std::vector<int>{1, 8, 9} : std::vector<int>{1};
            // -1: no variant; else the model-name suffix of the T variant.
            std::vector<int> variants{-1};
            if (HasTVariant[type])
                variants.insert(variants.end(), {0, 1, 2, 3, 4});
            for (const int firmware : firmwares)
                for (const int variant : variants)
                    for (const TSetting &setting : settings) {
                        // Without Reset, core changes made by an earlier setting, such as
                        // EverythingOn's units, would show in later headers.
                        Reset();
                        TCurrentLogger &recorder = Core().CurrentLogger;
                        recorder.Model = type;
                        recorder.FirmwareVersion = static_cast<std::uint8_t>(firmware);
                        recorder.Serial = 57;
                        // Called once model, firmware and serial are all set for this combination.
                        recorder.UpdateRecorderID();
                        // Variant -1 leaves VariantFlag and the suffix index as Reset left them.
                        if (variant >= 0) {
                            recorder.VariantFlag = true;
                            Core().ModelNameSuffixIndex = static_cast<std::uint8_t>(variant);
                        }
                        TDatHeaderOptions options;
                        setting.Apply(options);
                        // Runs after Apply, so it prunes the options the setting has just filled
                        // in.
                        KeepMeasuredChannels(options, type, variant);
                        // E.g. type 3, firmware 1, no variant, defaults gives "type 3 firmware 1
                        // variant -1, defaults".
                        const QString title = QStringLiteral("type %1 firmware %2 variant %3, %4")
                                                  .arg(n)
                                                  .arg(firmware)
                                                  .arg(variant)
                                                  .arg(QLatin1String(setting.Name));
                        add(QStringLiteral("DAT ") + title, DatFileHeaderLines(options, FixedStamp()));
                        // The DAB header takes only the Heart option; the rest of the options
                        // affect only the DAT header.
                        add(QStringLiteral("DAB ") + title, DabFileHeaderLines(options.Heart, FixedStamp()));
                    }
        }
        return text;
    }
};

TEST_F(ResultHeaderTypes, DatAndDabHeadersOfEveryTypeAreTheListing)
{
    // Any change to a header caption shows as a difference against this fixture text.
    test::ExpectListing(QStringLiteral("core/result_headers_per_type.txt"), Listing());
}

} // namespace
} // namespace pelagon
