#pragma once

#include "conversion/pass/conversion_pass.h"

namespace pelagon {

class TMF;

// The conversion's progress in the "Please Wait !" window; every call may
// come from the retrieval's worker thread, which the window allows.
class TConversionProgressView : public IConversionProgress {
public:
    // window: the program's window when none is given.
    explicit TConversionProgressView(TMF *window = nullptr);

    void ShowMeasurementCount(std::int32_t measNr) override;
    void Close() override;

private:
    TMF *window_;
};

} // namespace pelagon
