#pragma once

#include <cstdint>

namespace pelagon {

// "Time Synchronous Data Settings" without its widgets.
struct TTSDFormState {
    std::uint8_t SampleInterval = 0; // 0 one hour, 1 ten minutes, 2 five minutes, 3 one minute
    bool IncludeEmptyCells = false;
    bool Make = false;

    void Load();
    // OK.
    void Store() const;
};

// "Rate Of Change Data Settings" without its widgets.
struct TROCFormState {
    bool Make = false;
    std::uint16_t TimeUnit = 1; // 0 hour, 1 minute, 2 second, 3 no unit
    bool Milli = true;
    int Decimals = 0;

    void Load();
    // The milli box: checked shows 0 decimals.
    void SetMilli(bool milli);
    // The decimals can be chosen only without milli-units.
    bool DecimalsEnabled() const { return !Milli; }
    // OK: with milli-units the factor 1000 and no decimals, else the factor 1
    // and the chosen decimals.
    void Store() const;
};

} // namespace pelagon
