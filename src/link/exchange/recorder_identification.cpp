/*
 * Turns the recorder's four ID bytes and registers of a stored image into the current logger's
 * serial and firmware version and into CoreState flags. The flag setters read the type, version
 * and serial from Core().CurrentLogger, so those must be set first; ApplyEpId therefore stores
 * serial and version before recomputing the old-firmware flags. It also reports unknown versions
 * and wrong recorder types to the user, ending the connection on a type error.
 */
#include "link/exchange/recorder_identification.h"

#include "core/state/core_state.h"
#include "core/services/gui_posting.h"
#include "core/state/link_state.h"
#include "core/model/model_table.h"
#include "core/model/program_names.h"
#include "core/model/type_tables.h"
#include "link/device/link_messages.h"
#include "link/device/link_object.h"
#include "platform/utf8_text.h"

namespace pelagon {

namespace {

// A stored image may be shorter than the register asked for; it then reads 0.
std::uint8_t RegisterOf(const RegisterImage &image, RegisterImage::Register n)
{
    // A register n exists when n is at most the image size. Beyond that it reads 0, so a short
    // image gives no subtype and EEPROM type 0.
    return static_cast<std::size_t>(n) <= image.size() ? image[n] : 0;
}

} // namespace

TEpId DecodeEpId(std::span<const std::uint8_t, 4> reply)
{
    // The serial is little-endian. For example, reply bytes 2 and 3 of 0x2C and 0x01 give serial
    // 0x012C = 300.
    return TEpId{reply[0], reply[1], static_cast<std::uint16_t>(reply[2] | (reply[3] << 8))};
}

void ApplyEpId(const TEpId &id)
{
    TCurrentLogger &logger = Core().CurrentLogger;
    logger.SetSerial(id.Serial);
    logger.UpdateRecorderID();
    logger.FirmwareVersion = id.FirmwareVersion;
    Link().FirmwareVersionText = QString::number(id.FirmwareVersion);
    SetOldFirmwareFlags();
}

bool EpIdTypeCodeMatches(TLoggerType type, std::uint8_t code, std::uint8_t firmwareVersion)
{
    // A code may match either of the type's two columns. VostrelOrvi also needs firmware 8 or
    // later.
    const bool codeMatches = code == EpIdTypeCodes[0][type] || code == EpIdTypeCodes[1][type];
    if (type == VostrelOrviNr)
        return codeMatches && firmwareVersion >= 8;
    return codeMatches;
}

QString GetTypeNameFromEpIdCode(std::uint8_t code)
{
    // The first type in AllLoggerTypes order whose code matches wins. No match gives
    // UnknownTypeName.
    for (const TLoggerType type : AllLoggerTypes)
        if (EpIdTypeCodes[0][type] == code || EpIdTypeCodes[1][type] == code)
            return Utf8ToQString(RecorderTypes[type].ModelName);
    return Utf8ToQString(UnknownTypeName);
}

void SetVostrelOrviGenerationFlags()
{
    CoreState &core = Core();
    const std::uint8_t version = core.CurrentLogger.FirmwareVersion;
    // Version ranges 12..14, 15..17 and 22 and up. Versions below 12 and 18..21 set none of the
    // flags.
    core.OrviGen12 = version >= 12 && version <= 14;
    core.OrviGen15 = version >= 15 && version <= 17;
    core.OrviGen22 = version >= 22;
}

void SetVariantFromSubType(const RegisterImage &image)
{
    CoreState &core = Core();
    TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.GetLoggerType();
    const std::uint8_t version = logger.FirmwareVersion;
    // Cleared first, so a previous recorder's variant never carries over.
    logger.VariantFlag = false;
    core.ModelNameSuffixIndex = 0;

    // Hulma from version 17 is always a variant with suffix 1, whatever register 1 holds.
    if (type == TesselHulmaNr && version >= 17) {
        logger.VariantFlag = true;
        core.ModelNameSuffixIndex = 1;
        return;
    }
    if (!HasTVariant[type] || type == TesselSarvoRNr || type == TesselHulmaRFNr || type == TesselIrvaRFnr ||
        (type == TesselSarvoNr && version <= 10))
        return;
    // Register 1 picks the suffix: 0x10 gives 1, 0x20 gives 2, 0x40 gives 3 (4 on VostrelCTD). Any
    // other value leaves no variant and suffix 0.
    switch (RegisterOf(image, 1)) {
    case 0x10: core.ModelNameSuffixIndex = 1; break;
    case 0x20: core.ModelNameSuffixIndex = 2; break;
    case 0x40: core.ModelNameSuffixIndex = type == VostrelCTDnr ? 4 : 3; break;
    default: return;
    }
    logger.VariantFlag = true;
}

void SetMemoryVariantFlags(const RegisterImage &image)
{
    CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.GetLoggerType();
    // An image of fewer than 11 registers reads 0 here, so every extended flag ends false.
    const std::uint8_t eepromType = RegisterOf(image, 11);
    core.ExtendedZerva = type == TesselZervaNr && eepromType == 11;
    core.ExtendedSarvo = type == TesselSarvoNr && eepromType == 11;
    core.ExtendedVostrelCTD = type == VostrelCTDnr && eepromType == 2;
    if (type != VostrelOrviNr)
        return;
    SetVostrelOrviGenerationFlags();
    core.ExtendedOrviA = false;
    core.ExtendedOrviB = false;
    // Orvi uses EEPROM code 15 on generation 12, and 23 or 31 on generations 15 and 22. Other
    // versions get neither flag.
    if (core.OrviGen12) {
        core.ExtendedOrviA = eepromType == 15;
    } else if (core.OrviGen15 || core.OrviGen22) {
        core.ExtendedOrviA = eepromType == 23;
        core.ExtendedOrviB = eepromType == 31;
    }
}

bool SetOldFirmwareFlags()
{
    CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.GetLoggerType();
    const std::uint8_t version = logger.FirmwareVersion;
    core.OldImageCTD = type == TesselCTDNr && version < 8;
    core.OldImageQV = type == VostrelQVnr && version < 2;
    core.OldImageHeart = type == TesselHeartNr && version < 7;
    core.OldImageMagnetic = type == TesselMagneticNr && version < 5;
    core.OldOrviRecorder = type == VostrelOrviNr && logger.Serial <= 549;
    // The Sarvo first-series flag is also returned, so callers can branch on it at once.
    core.TesselSarvoFirstSeries = type == TesselSarvoNr && logger.Serial < 1000 && version < 8;
    return core.TesselSarvoFirstSeries;
}

void SetBmdBadFlagsFromVersion()
{
    CoreState &core = Core();
    const std::uint8_t version = core.CurrentLogger.FirmwareVersion;
    // For example, version 4 with serial 600 enables BMD output but not BAD output. Version 4
    // below serial 535 enables neither.
    core.BmdOutputEnabled = version >= 5 || (version == 4 && core.CurrentLogger.Serial >= 535);
    core.BadOutputEnabled = version >= 5;
}

void CheckFirmwareVersionKnown()
{
    const CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.GetLoggerType();
    const std::uint8_t version = core.CurrentLogger.FirmwareVersion;
    const QString program = EditionProgramName(core.Edition);
    const QString notRecognized = QStringLiteral("This recorder version ") + Link().FirmwareVersionText +
                                  QStringLiteral(" is not recognized by ") + program + u'.';
    if (version > MaxKnownFirmwareVersion[type])
        ShowLinkMessage(notRecognized + u'\r' + QStringLiteral("Some new functions may not be supported by this version of ") +
                            program,
                        QStringLiteral("Please update ") + program, TLinkMessageIcon::Information);
    // This is independent of the check above, so a recorder can get both messages.
    if (core.Edition == 3 && type == TesselIrvaNr && (version == 6 || version == 8))
        ShowLinkMessage(notRecognized, QStringLiteral("Please use ") + EditionProgramName(1), TLinkMessageIcon::Information);
}

void ReportRecorderTypeError(std::uint8_t code)
{
    const QString name = GetTypeNameFromEpIdCode(code);
    // The update hint is added only when the code matches no known type.
    const QString hint = name == Utf8ToQString(UnknownTypeName)
                             ? QStringLiteral("Consider checking for ") + EditionProgramName(Core().Edition) +
                                   QStringLiteral(" updates")
                             : QString();
    ShowLinkMessage(QStringLiteral("The recorder is a type ") + name + QStringLiteral(" version ") +
                        Link().FirmwareVersionText + u'\r' + hint + u'\r' + QStringLiteral("Terminating connection!"),
                    QStringLiteral("Recorder type error"), TLinkMessageIcon::Error);
    TF10GuiUpdate::SetStatusText(QString(), 2);
    // The connection is ended for the logger's current type, not for the type the code names.
    EndRecorderConnection(Core().CurrentLogger.GetLoggerType());
}

} // namespace pelagon
