#pragma once

#include "core/model/logger_type.h"

namespace pelagon {

// Sizes the seven register images for the type's information image and the
// link's receive buffer for the larger of its information and RAM images,
// every one cleared; register 1 of RidImage becomes 1.
void SizeRecorderImages(TLoggerType type);

// The core's part of switching to another recorder type: selects the type (a
// type the edition does not offer selects its first type), sizes the images,
// takes the link off line with echo and confirmation checks on, and puts the
// output and reconversion switches back to what a new recorder starts with. A
// type chosen by hand marks the current recorder as not connected and assumes
// the type's default firmware version. Applies even when the type is the
// current one; the main window skips that case.
void ChangeRecorderType(TLoggerType type, bool chosenByHand);

} // namespace pelagon
