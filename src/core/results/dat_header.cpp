/*
 * Builds the Dat result-file headers: DatFileHeaderLines for ordinary conversions and
 * PUDatFileHeaderLines for pasteurisation-unit files, each through a THeaderBuilder over the core
 * state. The Write functions pass the lines on to WriteHeaderLines. The order of the Add and
 * channel calls is the line order in the file, so each numbered setting line sits between the
 * channel lines it is written among. The options record what the conversion applied, while the
 * core's flags decide the OTCR line.
 */
#include "core/results/result_header.h"

#include "core/results/header_builder.h"
#include "core/state/core_state.h"

namespace pelagon {

using header_builder::Body;
using header_builder::ExponentWidth5;
using header_builder::Fixed3Width5;
using header_builder::IntWidth5;
using header_builder::THeaderBuilder;
using header_builder::UnitIndex;

QStringList DatFileHeaderLines(const TDatHeaderOptions &options, const THeaderStamp &stamp)
{
    THeaderBuilder h(Core());
    const CoreState &core = h.Core();
    const header_captions::TDatForm &form = h.DatForm();
    const auto &captions = form.Captions;

    // The channel count drops to 1 for a one-channel variant; otherwise the form's count is used.
    h.Common(true, form.Columns, h.OneChannelVariant() ? 1 : form.Channels, stamp);
    if (h.PressureOnly())
        h.DatChannel(1, header_captions::Pressure);
    else
        h.DatChannel(1, captions[0]);
    h.DatChannel(2, captions[1]);

    // The correction lines name what the conversion applied (its applied
    // set decides, by the channels the recorder measures), and only that.
    h.Add(QStringLiteral("11"), QStringLiteral("Reconvertion:\t") + (options.Reconversion ? u'1' : u'0'));
    if (options.NoTemperatureCorrection)
        h.Add(QStringLiteral("12"), QStringLiteral("No Temperature correction:\t1"));
    if (options.PressureOffsetApplied)
        h.Add(QStringLiteral("13"),
              QStringLiteral("Pressure offset correction:\t1\t") + Fixed3Width5(-options.PressureOffset));

    h.DatChannel(3, captions[2]);

    if (h.PressureOnly())
        h.Add(QStringLiteral("15"), QStringLiteral("Temperature Referance:\t") +
                                        (options.TemperatureReferenceMeasured ? u'1' : u'0') + u'\t' +
                                        Fixed3Width5(options.TemperatureReference));
    else if (options.FixedTemperatureReferenceOn)
        h.Add(QStringLiteral("15"),
              QStringLiteral("Fixed Temperature Ref:\t1\t") + Fixed3Width5(options.FixedTemperatureReference));
    // Whether a pressure reference is written depends only on the model and T variant, not on the
    // options.
    if (header_captions::WritesPressureReference(h.Model(), h.TVariant()))
        h.Add(QStringLiteral("16"), QStringLiteral("Pressure Referance:\t") + Fixed3Width5(options.PressureReference));
    if (options.ConductivityOffsetApplied)
        h.Add(QStringLiteral("17"), QStringLiteral("Conductivity offset correction:\t1\t") +
                                        Fixed3Width5(-options.ConductivityOffset));

    h.DatChannel(4, captions[3]);
    h.LineColor(h.DatLineColors());
    if (options.TemperatureOffsetApplied)
        h.Add(QStringLiteral("21"), QStringLiteral("Temperature offset correction:\t1\t") +
                                        Fixed3Width5(-options.TemperatureOffset));
    for (int k = 5; k <= 8; ++k)
        h.DatChannel(k, captions[static_cast<std::size_t>(k - 1)]);

    if (options.ConductivityLinearCorrection)
        h.Add(QStringLiteral("26"), QStringLiteral("Conductivity linear correction:\tNst\t") +
                                        ExponentWidth5(options.ConductivityLinearSpanDays));
    if (options.PressureLinearCorrection)
        h.Add(QStringLiteral("27"), QStringLiteral("Pressure linear correction:\t") +
                                        IntWidth5(options.PressureLinearValue) + u'\t' +
                                        IntWidth5(options.PressureLinearSpanDays));
    if (options.PressureLinearEstimation)
        h.Add(QStringLiteral("28"), QStringLiteral("Pressure Linear Estimation OutSide Cal. Range:\t1"));
    if (options.TimeLinearCorrection)
        h.Add(QStringLiteral("29"),
              QStringLiteral("Time linear correction:\tNst\t") + IntWidth5(options.TimeLinearSpanDays));

    h.Trend(form.Trend);
    if (options.ConductivityLoadCorrection)
        h.Add(QStringLiteral("31"), QStringLiteral("Conductivity load correction:\t1\t") +
                                        Fixed3Width5(options.ConductivityLoadX) + u'\t' +
                                        Fixed3Width5(options.ConductivityLoadY));
    h.DatChannel(9, captions[8]);
    if (core.LimitTempCorrOTCR)
        h.Add(QStringLiteral("33"), QStringLiteral("Limit Temp. Corr. OTCR:\t1"));
    else if (core.NoTempCorrOTCR)
        h.Add(QStringLiteral("33"), QStringLiteral("No Temp. Corr. OTCR:\t1"));
    if (h.HeartRate())
        h.HeartLines(options.Heart);
    return h.Take();
}

QStringList PUDatFileHeaderLines(const THeaderStamp &stamp)
{
    THeaderBuilder h(Core());
    const CoreState &core = h.Core();
    const QString pasteurisation =
        Body(QStringLiteral("Pasteurisation(PU)"), QStringLiteral("Pasteur(PU)"), core.PUDecimals, 1);
    // T variants carry only temperature and PU (5 columns, 2 channels); the others add pressure
    // and CO2 (7 columns, 4 channels).
    if (h.TVariant()) {
        h.Common(true, 5, 2, stamp);
        h.Channel(1, h.Temperature());
        h.Channel(2, pasteurisation);
    } else {
        h.Common(true, 7, 4, stamp);
        h.Channel(1, h.Temperature());
        // Only a UnitIndex result of 3 (with 4 as the second argument) gives psi captions; any
        // other pressure unit is captioned as bar.
        const bool psi = UnitIndex(core.PressureUnits.Unit, 4) == 3;
        h.Channel(2, Body(psi ? QStringLiteral("Pressure(psi)") : QStringLiteral("Pressure(bar)"),
                          psi ? QStringLiteral("Press(psi)") : QStringLiteral("Press(bar)"),
                          core.PressureUnits.Decimals, 1));
        h.Channel(3, pasteurisation);
        h.Channel(4, Body(QStringLiteral("Co2(g/l)"), QStringLiteral("Co2(g/l)"), core.PUDecimals, 1));
    }
    // The line colours are the same for every recorder in this header.
    h.LineColor(QStringLiteral("1\t2\t3\t4"));
    return h.Take();
}

void WriteDatFileHeader(FileWriter &file, const TDatHeaderOptions &options)
{
    WriteHeaderLines(file, DatFileHeaderLines(options));
}

void WritePUDatFileHeader(FileWriter &file)
{
    WriteHeaderLines(file, PUDatFileHeaderLines());
}

} // namespace pelagon
