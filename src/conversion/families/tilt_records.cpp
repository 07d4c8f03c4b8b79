/*
 * Sets up, ends and dispatches the tilt family's conversion. CreateTiltFiles creates the result
 * files listed for the recorder's type, firmware and output switches and writes each one's header.
 * BeginTiltPass resets TTiltState and fills it from the current logger, the decoded calibration
 * midpoints, the magnetic regulation, the start date and the open files. ConvertTiltKindRecord
 * sends each record by kind to its routine. One of the FinishTiltPass overloads saves or hands
 * over the .A90 file the pass built and frees it. These calls go in that order.
 */
#include "conversion/families/tilt_records.h"

#include "conversion/families/tilt_record_parts.h"
#include "conversion/result_files/conversion_files.h"
#include "conversion/state/conversion_state.h"
#include "core/images/rid_ranges.h"
#include "core/model/type_families.h"
#include "core/results/conversion_helpers.h"
#include "core/state/core_state.h"
#include "platform/file_writer.h"

#include <cmath>

namespace pelagon {

// ---- Set-up ----

namespace {

TChannelName Channel(const char *longName, const char *shortName)
{
    return {QString::fromLatin1(longName), QString::fromLatin1(shortName)};
}

// The channel names follow the columns the row writers put in each file.
void WriteTiltFileHeader(FileWriter &file, const QString &ext)
{
    // An extension that matches none of these gets no header.
    if (ext == u"TNR")
        WriteTnrFileHeader(file, {Channel("|g|(mg)", "|g|"), Channel("|c|(bin)", "|c|"), Channel("gX(mg)", "gX"),
                                  Channel("gY(mg)", "gY"), Channel("gZ(mg)", "gZ"), Channel("cX(bin)", "cX"),
                                  Channel("cY(bin)", "cY"), Channel("cZ(bin)", "cZ")});
    else if (ext == u"MNR")
        WriteTnrFileHeader(file, {Channel("|n|(m)", "|n|"), Channel("|c|(bin)", "|c|"), Channel("nU(m)", "nU"),
                                  Channel("nV(m)", "nV"), Channel("nW(m)", "nW"), Channel("cU(bin)", "cU"),
                                  Channel("cV(bin)", "cV"), Channel("cW(bin)", "cW")});
    else if (ext == u"MHN")
        WriteMhnFileHeader(file, {Channel("nUh(m)", "nUh"), Channel("nVh(m)", "nVh"), Channel("H(m)", "H")});
    else if (ext == u"ACC")
        WriteAccMagFileHeader(file, false,
                              {Channel("Acc(m/s\xb2)", "A"), Channel("Acc.X(m/s\xb2)", "Ax"),
                               Channel("Acc.Y(m/s\xb2)", "Ay"), Channel("Acc.Z(m/s\xb2)", "Az")});
    else if (ext == u"MAG")
        WriteAccMagFileHeader(file, true,
                              {Channel("Mag.vec(nT)", "F(nT)"), Channel("Mag.U(nT)", "U(nT)"),
                               Channel("Mag.V(nT)", "V(nT)"), Channel("Mag.W(nT)", "W(nT)")});
    else if (ext == u"BMD")
        WriteBmdFileHeader(file);
    else if (ext == u"BAD")
        WriteBadFileHeader(file);
}

} // namespace

bool CreateTiltFiles(TConversionFiles &files, const QString &fileName)
{
    const CoreState &core = Core();
    TFamilyFileOptions options;
    options.Type = core.CurrentLogger.GetLoggerType();
    options.Firmware = core.CurrentLogger.FirmwareVersion;
    // One flag is both what the recorder can write and the user's switch.
    options.SupportsBmd = core.BmdOutputEnabled;
    options.SupportsBad = core.BadOutputEnabled;
    // Types outside the tilt family create no files and still succeed.
    if (!TiltTypes[options.Type])
        return true;
    for (const QString &ext : FamilyFileExtensions(options)) {
        // This loop neither creates nor writes a header for BTD and BCD.
        if (ext == u"BTD" || ext == u"BCD")
            continue;
        // Stops at the first file that cannot be created, leaving the rest of the list undone.
        if (!files.CreateResultFile(fileName, ext))
            return false;
        WriteTiltFileHeader(*files.File(ext), ext);
    }
    return true;
}

void BeginTiltPass(TTiltState &tilt, const TConversionFiles &files, const QString &fileName)
{
    const CoreState &core = Core();
    // Resetting first means no .A90, burst flag or previous heading carries over from an earlier
    // pass; PreviousHeading starts again at -1.
    tilt = {};
    tilt.Type = core.CurrentLogger.GetLoggerType();
    tilt.Firmware = core.CurrentLogger.FirmwareVersion;
    const TRidDecoding &d = RidDecoding();
    // Maps each midpoint's Mid, Low and High to the axis's Zero, Min and Max.
    const auto axis = [](const TAxisMidpoint &m) { return TTiltAxis{m.Mid, m.Low, m.High}; };
    tilt.AngleAxes = {axis(d.XMid), axis(d.YMid), axis(d.ZMid)};
    tilt.MagneticAxes = {axis(d.UMid), axis(d.VMid), axis(d.WMid)};
    tilt.TemperatureCapability = core.BmdOutputEnabled;
    // A reference word of 0 keeps the default FieldReference.
    if (core.MagneticRegulation.ReferenceWord != 0)
        tilt.RecorderField = core.MagneticRegulation.ReferenceWord;
    // The start's date as the measurement clock dates it, which runs on the
    // year's last two digits.
    const TDateRecord &start = core.Timing.InitiationDate;
    TDateTime startDate;
    // Keeps only the year's last two digits and then expands them the way the clock does; if the
    // date cannot be encoded, SequenceStartDays stays 0.
    if (TryEncodeDate(FullYearOfTwoDigits(start.Year % 100), start.Month, start.Day, startDate))
        tilt.SequenceStartDays = std::floor(startDate.value);
    // The order matches the fields of TTiltFiles: Tnr, Acc, Mnr, Mhn, Mag, Bmd, Bad.
    tilt.Files = {files.File(QStringLiteral("TNR")), files.File(QStringLiteral("ACC")),
                  files.File(QStringLiteral("MNR")), files.File(QStringLiteral("MHN")),
                  files.File(QStringLiteral("MAG")), files.File(QStringLiteral("BMD")),
                  files.File(QStringLiteral("BAD"))};
    tilt.Format = CurrentRowFormat();
    tilt.A90FileName = ResultFileName(fileName, QStringLiteral("A90"));
    // The sequence number followed directly by the recorder ID, with no separator.
    tilt.RecorderText = QString::number(core.CurrentLogger.SeqNumber) + core.CurrentLogger.RecorderID;
}

void FinishTiltPass(TTiltState &tilt, TConversionFiles &files)
{
    if (!tilt.A90)
        return;
    // Written into a file added to the result set, with the current time, and then freed.
    tilt.A90->WriteTo(files.AddWholeFile(tilt.A90->FileName()), Now());
    tilt.A90.reset();
}

bool FinishTiltPass(TTiltState &tilt)
{
    if (!tilt.A90)
        return true;
    // The result of the save is returned after the file is freed, whether or not the save worked.
    const bool saved = tilt.A90->SaveToFile();
    tilt.A90.reset();
    return saved;
}

// ---- Record kinds ----

TTiltRecordForm TiltRecordForm(const TIntervalSwitchPair &switches)
{
    // The secondary-row switch is tested first, so when both switches are set the record is
    // angle-only.
    if (switches.SecondaryRow)
        return TTiltRecordForm::AngleOnly;
    if (switches.PrimaryRow)
        return TTiltRecordForm::TemperaturePressureOnly;
    return TTiltRecordForm::Full;
}

bool ConvertTiltKindRecord(int kind, TRecordPass &pass, const TRecordOutputs &out, TTiltState &tilt,
                           TDownloadReader &reader, std::uint16_t wordA, std::uint16_t wordB, TTiltRecordForm form)
{
    // Refreshed for every record so that ValueText writes the same decimal point as the rows of
    // out.
    tilt.Format = out.Format;
    switch (kind) {
    case 5:
        return tilt_parts::ConvertVostrel3DRecord(pass, out, tilt, reader, wordB);
    case 6:
    case 7:
        return tilt_parts::ConvertTwoAxisRecord(kind, pass, out, tilt, reader, wordA, wordB, form);
    case 9:
        return tilt_parts::ConvertTiltFamilyRecord(pass, out, tilt, reader, wordB, form);
    default:
        // Any other kind is skipped: nothing is converted and the measurement number does not
        // move.
        return true;
    }
}

} // namespace pelagon
