/*
 * Works out the calibration reference temperatures from the core's calibration sets. Each value
 * and its text are kept in the conversion state's References, and the text is returned for the
 * reports.
 */
#include "conversion/intervals/reference_temperatures.h"

#include "conversion/state/conversion_state.h"
#include "core/calibration/reference_values.h"
#include "core/images/calibration_values.h"
#include "core/images/image_errors.h"
#include "core/images/image_sources.h"
#include "core/state/core_state.h"

#include <cmath>
#include <span>

namespace pelagon {

namespace {


// Both pressure routines write the same fields, so the last one called decides the kept reference.
QString KeepPressureReference(const TReferenceValue &reference)
{
    TReferenceTemperatures &references = Conversion().References;
    references.Pressure = reference.Value;
    references.PressureText = reference.Text;
    return references.PressureText;
}

} // namespace

QString GetTrefText()
{
    return KeepPressureReference(PressureReferenceValue(Core().Calibration.Temperature));
}

QString GetTrefTextTi()
{
    return KeepPressureReference(PressureReferenceValue(Core().Calibration.InnerTemperature));
}

bool PressureReferredToInnerTemperature(TLoggerType type)
{
    return type == VostrelQVnr || type == VostrelCTDnr;
}

QString GetAngleTrefText(int axis)
{
    // Axes 2 and 3 use slots 1 and 2; axis 1 and any other value use slot 0, while
    // AngleReferenceValue still gets the axis as passed.
    const std::size_t k = axis == 2 || axis == 3 ? static_cast<std::size_t>(axis - 1) : 0;
    const TReferenceValue reference = AngleReferenceValue(axis);
    TReferenceTemperatures &out = Conversion().References;
    out.Angle[k] = reference.Value;
    out.AngleText[k] = reference.Text;
    return out.AngleText[k];
}

QString GetConductivityTrefText()
{
    const TReferenceValue reference = ConductivityReferenceValue();
    TReferenceTemperatures &out = Conversion().References;
    out.Conductivity = reference.Value;
    out.ConductivityText = reference.Text;
    return out.ConductivityText;
}

// Loads into the core's MagneticRegulation as the target set.
bool LoadMagneticRegulationConstants(std::uint8_t source)
{
    return LoadMagneticRegulationConstants(source, Core().MagneticRegulation);
}

} // namespace pelagon
