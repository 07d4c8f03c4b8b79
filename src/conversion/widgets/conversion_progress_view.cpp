/*
 * Forwards conversion progress to a progress window, falling back to the program's window when
 * none is given, and silently ignoring calls when neither exists.
 */
#include "conversion/widgets/conversion_progress_view.h"

#include "core/widgets/progress_window.h"

namespace pelagon {

TConversionProgressView::TConversionProgressView(TMF *window) : window_(window ? window : MF()) {}

void TConversionProgressView::ShowMeasurementCount(std::int32_t measNr)
{
    if (window_)
        window_->SetLineNumber(measNr);
}

void TConversionProgressView::Close()
{
    if (window_)
        window_->CloseWindow();
}

} // namespace pelagon
