#pragma once

#include "core/state/core_state.h"

#include <cstdint>

namespace pelagon {

// The form an online view's file is written in: the units and decimals its
// header names, whether its values are the raw words, and the data-file
// preferences (decimal point, date and time) its header names. Every row of
// a run keeps the form its file was opened with; what the view shows may
// follow a change made during the run.
struct TOnlineFileForm {
    TUnitSetting Temperature;
    TUnitSetting InnerTemperature;
    TUnitSetting Pressure;
    TUnitSetting Light;
    TUnitSetting Salinity;
    // Decimals of the angles: the frames' tables and the 3D window's.
    TUnitSetting Angle;
    std::int32_t Angle3DDecimals = 0;
    bool Binary = false;
    TDataFilePrefs DataFilePrefs;

    bool operator==(const TOnlineFileForm &other) const;
};

// The form chosen now.
TOnlineFileForm CurrentOnlineForm();

// While it lives, the program's units and data-file format are those of a
// file's form, so that the conversions and texts, which read them, give rows
// in that form; what the user chose comes back at its end. For the GUI thread, which runs every
// online conversion; no other thread converts while an online view runs,
// as the link is held.
class TOnlineFormInUse {
public:
    explicit TOnlineFormInUse(const TOnlineFileForm &form);
    ~TOnlineFormInUse();
    TOnlineFormInUse(const TOnlineFormInUse &) = delete;
    TOnlineFormInUse &operator=(const TOnlineFormInUse &) = delete;

private:
    TOnlineFileForm chosen_;
    TDataFileFormatSettings chosenFormat_;
};

} // namespace pelagon
