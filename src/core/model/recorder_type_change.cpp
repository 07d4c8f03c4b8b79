/*
 * Switches the core to a recorder type and resets it for a new recorder. It selects the type,
 * reads back the type that took effect, and sizes every register image from that type's
 * model-table row. It then resets the link checks and the conversion switches, and a type chosen
 * by hand also gets its default firmware version.
 */
#include "core/model/recorder_type_change.h"

#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/model/model_table.h"
#include "core/model/type_tables.h"

#include <algorithm>

namespace pelagon {

void SizeRecorderImages(TLoggerType type)
{
    CoreState &core = Core();
    const TRec &row = RecorderTypes[type];
    for (RegisterImage *image : {&core.RidImage, &core.MidImage, &core.ReadBackImage, &core.NewSettingsImage,
                                 &core.ListingImage, &core.RbdImage, &core.CompareImage})
        *image = RegisterImage(row.RIDLength);
    // One buffer receives both image kinds, so it takes the longer length; with RIDLength 320 and
    // RAMLength 1024 it gets 1024.
    Link().ReceiveBuffer = RegisterImage(std::max(row.RIDLength, row.RAMLength));
    // A row whose RIDLength is 0 leaves every image empty, so the write to register 1 is skipped.
    if (!core.RidImage.empty())
        core.RidImage[1] = 1;
}

void ChangeRecorderType(TLoggerType type, bool chosenByHand)
{
    CoreState &core = Core();
    TCurrentLogger &logger = core.CurrentLogger;
    logger.SetLoggerType(type);
    // Everything below uses the type the logger reports after SetLoggerType, not the argument, so
    // the images and the default firmware follow the type that actually took effect.
    const TLoggerType model = logger.GetLoggerType();

    SizeRecorderImages(model);

    LinkState &link = Link();
    link.DataEchoCheck = true;
    link.ConfirmCheck = true;
    core.RecorderOnLine = false;

    core.BmdOutputEnabled = true;
    core.BadOutputEnabled = true;
    core.DiveResponseShiftEnabled = false;
    core.CalibrationSource = 0;
    core.LimitTempCorrOTCR = true;
    core.NoTempCorrOTCR = false;
    core.NoTemperatureCorrection = false;
    core.FixedTemperatureReference = false;
    core.RemoveFutureTimestamps = true;
    core.ViewOnlineAsBin = false;

    if (chosenByHand) {
        logger.NotConnected = true;
        logger.FirmwareVersion = DefaultFirmwareVersion[model];
    }
}

} // namespace pelagon
