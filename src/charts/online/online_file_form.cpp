/*
 * Reads, compares and swaps the program-wide units and data-file preferences that make up an
 * online file's form. CurrentOnlineForm copies them from the core state. TOnlineFormInUse applies
 * a given form in its constructor and puts back the copy and the data format in its destructor.
 * Conversions made between the two therefore read the file's form.
 */
#include "charts/online/online_file_form.h"

namespace pelagon {

namespace {

bool SamePrefs(const TDataFilePrefs &a, const TDataFilePrefs &b)
{
    // Compares the six data-file preferences field by field for operator==.
    return a.SeparateDateTimePref == b.SeparateDateTimePref && a.FieldSeparationPref == b.FieldSeparationPref &&
           a.DecimalPointPref == b.DecimalPointPref && a.DateOrderPref == b.DateOrderPref &&
           a.DateSeparatorPref == b.DateSeparatorPref && a.TimeSeparatorPref == b.TimeSeparatorPref;
}

void ApplyUnits(const TOnlineFileForm &form)
{
    // Binary is not written back, so the program's view option stays as the user has it.
    CoreState &core = Core();
    core.TemperatureUnits = form.Temperature;
    core.InnerTemperatureUnits = form.InnerTemperature;
    core.PressureUnits = form.Pressure;
    core.LightUnits = form.Light;
    core.SalinityUnits = form.Salinity;
    core.AngleUnits = form.Angle;
    core.Angle3DDecimals = form.Angle3DDecimals;
    core.DataFilePrefs = form.DataFilePrefs;
}

} // namespace

TOnlineFileForm CurrentOnlineForm()
{
    const CoreState &core = Core();
    // The braced list follows the field order of TOnlineFileForm; Binary is taken from
    // ViewOnlineAsBin.
    return {core.TemperatureUnits, core.InnerTemperatureUnits, core.PressureUnits,   core.LightUnits,
            core.SalinityUnits,    core.AngleUnits,            core.Angle3DDecimals, core.ViewOnlineAsBin,
            core.DataFilePrefs};
}

bool TOnlineFileForm::operator==(const TOnlineFileForm &other) const
{
    return Temperature == other.Temperature && InnerTemperature == other.InnerTemperature &&
           Pressure == other.Pressure && Light == other.Light && Salinity == other.Salinity && Angle == other.Angle &&
           Angle3DDecimals == other.Angle3DDecimals && Binary == other.Binary &&
           SamePrefs(DataFilePrefs, other.DataFilePrefs);
}

// The view option is not a unit: the frames keep both tables, raw and in
// units, whatever it says.
TOnlineFormInUse::TOnlineFormInUse(const TOnlineFileForm &form)
    : chosen_(CurrentOnlineForm()), chosenFormat_(Core().DataFormat)
{
    ApplyUnits(form);
    // The data format is rebuilt from the form's own preferences, and the chosen one, saved above,
    // is restored in the destructor.
    Core().DataFormat = BuildDataFileFormatSettings(form.DataFilePrefs);
}

TOnlineFormInUse::~TOnlineFormInUse()
{
    ApplyUnits(chosen_);
    Core().DataFormat = chosenFormat_;
}

} // namespace pelagon
