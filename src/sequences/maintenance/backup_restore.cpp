/*
 * Restores a recorder from a backup image held in NewSettingsImage. RestoreRecorderBackup connects
 * and checks the recorder's type code and ID. It then hands over to SetBackupSequenceNumber, which
 * runs the dialog and stamps the image with a sequence number, a battery fraction, the PC time and
 * the type's defaults. The image then gets its CRC, is copied to the link buffer and is written
 * with one of four command forms. Both functions work on the shared Core() and Link() state.
 */
#include "sequences/maintenance/backup_restore.h"

#include "core/images/register_image_crc.h"
#include "core/images/image_errors.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/device/link_object.h"
#include "link/exchange/command_exchange.h"
#include "sequences/image/new_settings_image.h"
#include "sequences/recorder_checks.h"

#include <algorithm>
#include <cmath>

namespace pelagon {

namespace {

constexpr std::uint8_t WriteImageCommand = 0x08;
constexpr int QuestionFlags = MB_OKCANCEL | MB_ICONERROR | MB_SETFOREGROUND;
// Put into register 56 only for types not in OwnClockTrimTypes; the others keep the backup's
// value.
constexpr int DefaultClockTrim = 29;
// The old sarvo: serial numbers below this with firmware below 8.
constexpr int OldSarvoSerial = 1000;
constexpr int OldSarvoFirmware = 8;

// The pressure-limit types keep their factory limit here.
RegisterImage::Register PressureLimitRegister(TLoggerType type)
{
    // The returned register holds the limit's high byte and the next register its low byte; 0
    // means none. TesselLogicNr gives 324 and 325.
    switch (type) {
    case TesselLogicNr: return 324;
    case TesselLogicCTDNr: return 654;
    case TesselLogicPRNr: return 334;
    default: return 0;
    }
}

} // namespace

bool SetBackupSequenceNumber(const TSeqNrView &view, TDateTime now)
{
    const CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.Model;
    const TRec &row = RecorderTypes[type];
    RegisterImage &image = Core().NewSettingsImage;
    const RegisterImage::Register limit = PressureLimitRegister(type);
    // Every register written below exists before the dialog opens.
    DecodeImage(QStringLiteral("Backup image"), [&] {
        // The bound is the largest of 60 (the 59/60 mirror), the status and start registers, and
        // limit+1 for the low byte; with no limit that term is 1. TesselLogicPRNr needs 335.
        image.Range(1, std::max<std::size_t>({60, row.StatusRegister, row.StartRegister, std::size_t(limit) + 1}));
    });

    TDefSeqNrForm form;
    // Register 43 holds the low byte and 44 the high byte, so 0x34 and 0x12 give 4660. The label
    // shows the number unclamped, so a backup holding 65535 shows 65535 while the field starts at
    // 65534.
    const int number = image[43] + 256 * image[44];
    form.Snr = std::clamp(number, 0, MaxBackupSequenceNumber);
    form.Lrbd = QStringLiteral("Seq. number from RBD file: ") + QString::number(number);
    form.Bl = 100;
    const bool pressureLimit = limit != 0;
    form.ChangePLRef = false;
    form.ChangePLRefEnabled = pressureLimit;
    form.ChangePLRefVisible = pressureLimit;
    form.PLimit = 500;
    form.PLimitEnabled = false;
    form.PLimitVisible = pressureLimit;
    if (!view || !view(form))
        return false;

    const int snr = std::clamp(form.Snr, 0, MaxBackupSequenceNumber);
    image[43] = static_cast<std::uint8_t>(snr % 256);
    image[44] = static_cast<std::uint8_t>(snr / 256);

    // Scales 1..100 % to 0..65535, with the high byte in 17 and the low byte in 16. At 50 % this
    // gives 32767.5, so 17 = 127 and 16 = trunc(255.5) = 255. A value of 0 % is raised to 1 %,
    // which gives 655.35, so 2 and 143.
    const double f = std::clamp(form.Bl, 1, 100) * 65535.0 / 100.0;
    image[17] = static_cast<std::uint8_t>(std::trunc(f / 256));
    image[16] = static_cast<std::uint8_t>(std::trunc(f - image[17] * 256.0));

    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(now, year, month, day, hour, minute, second, msec);
    image[18] = static_cast<std::uint8_t>(day);
    image[19] = static_cast<std::uint8_t>(month);
    image[20] = static_cast<std::uint8_t>(year - 2000);
    image[23] = static_cast<std::uint8_t>(hour);
    image[22] = static_cast<std::uint8_t>(minute);
    image[21] = 0;

    image[45] = 1;
    image[47] = 0;
    image[48] = 0;
    image[49] = row.Reg49Default;
    if (type == TesselCTDNr && core.OldImageCTD)
        image[49] = 1;
    if (type == TesselMagneticNr && core.OldImageMagnetic)
        image[49] = 2;
    image[50] = (type == VostrelQVnr && logger.FirmwareVersion == 1) ? 0x8E : row.Reg50Default;
    ResetRunRegisters(image, type);
    if (!OwnClockTrimTypes[type])
        image[56] = DefaultClockTrim;

    // Both tests are needed, since a view could return ChangePLRef set for a type without a limit.
    // The limit is held to 12 bits and stored high byte first, unlike the sequence number, then
    // mirrored into 59/60; 500 gives 1 and 244.
    if (form.ChangePLRef && pressureLimit) {
        const int v = std::clamp(form.PLimit, 0, 4095);
        image[limit] = static_cast<std::uint8_t>(v / 256);
        image[limit + 1] = static_cast<std::uint8_t>(v % 256);
        image[59] = static_cast<std::uint8_t>(v / 256);
        image[60] = static_cast<std::uint8_t>(v % 256);
        image[32] = 0;
    }
    return true;
}

bool RestoreRecorderBackup(IStepLogView &view, const TSeqNrView &dialog)
{
    if (RefuseUnknownRecorder(QStringLiteral("Backup operation")))
        return false;
    CoreState &core = Core();
    LinkState &link = Link();
    const TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.Model;
    const TRec &row = RecorderTypes[type];

    BeginMaintenanceLog(view);

    TStepLine connect(view, QStringLiteral("Connecting to recorder"));
    // Tries at least once even when Retrys is 0; success is judged by RecorderOnLine afterwards,
    // not by the last call's result.
    const int tries = std::max(1, int(link.Retrys));
    for (int i = 0; i < tries; ++i)
        if (ConnectAndCheckOnline(type))
            break;
    if (!core.RecorderOnLine) {
        connect.Fault();
        return FailMaintenanceStep(view);
    }
    connect.Done(QStringLiteral("Connecting to recorder..\tOK"));

    std::uint8_t firmware = logger.FirmwareVersion;
    // VostrelOrvi skips this test and keeps the stored firmware. For the others, byte 1 of the
    // reply must match one of the type's two codes, and byte 2 becomes the firmware used in the
    // old-sarvo test.
    if (type != VostrelOrviNr) {
        TStepLine typeTest(view, QStringLiteral("Testing for type"));
        if (!SendCommandAckReadData(row.ConfirmCommand, 2)) {
            typeTest.Fault();
            return FailMaintenanceStep(view);
        }
        const std::uint8_t code = link.ReceiveBuffer[1];
        if (code != EpIdTypeCodes[0][type] && code != EpIdTypeCodes[1][type]) {
            typeTest.Fault();
            view.Close();
            EndMaintenanceLink(view);
            return false;
        }
        typeTest.Done(QStringLiteral("Testing for type..\tOK"));
        firmware = link.ReceiveBuffer[2];
    }

    if (!RetrieveRecorderId(view, type))
        return false;
    // Byte 3 of the ID reply is the low byte and byte 4 the high byte, so 0xE8 and 0x03 give 1000,
    // which is not below OldSarvoSerial.
    const int serial = link.ReceiveBuffer[4] * 256 + link.ReceiveBuffer[3];
    // The write form is decided by the recorder on the link, not the backup.
    const bool oldSarvo = type == TesselSarvoNr && serial < OldSarvoSerial && firmware < OldSarvoFirmware;

    // The older command forms of the write: the recorder's, unless the user
    // goes on with a backup of the other generation, whose ID sets them.
    bool oldForms = link.OldRecorderFlag;
    TStepLine idTest(view, QStringLiteral("Testing ID"));
    if (!TestRecorderId()) {
        idTest.Done(QStringLiteral("Testing ID..\t\tFault"));
        if (ShowKelvaraMessage(QStringLiteral("The ID does not match\rContinue restoring backup?"),
                               QStringLiteral("Recorder ID error"), QuestionFlags) != IDOK) {
            view.Close();
            EndMaintenanceLink(view);
            return false;
        }
        QString text;
        // Only VostrelOrvi gets the generation check, which fills the text and can change
        // oldForms. Cancelling closes the port directly rather than ending the link.
        if (type == VostrelOrviNr && !CompareBackupIdGeneration(text, oldForms)) {
            const QString question = QStringLiteral("If the ID numbers are correct\rcommunication problems will occure\r")
                                     + text + u'\r' + QStringLiteral("The RBD-ID sets the communication parameters")
                                     + u'\r' + QStringLiteral("Continue restoring backup?");
            if (ShowKelvaraMessage(question, QStringLiteral("V1 V.S. V2 type errror"), QuestionFlags) != IDOK) {
                view.Close();
                CloseRecorderPort();
                view.SetStatusText(QString(), LinkStatusPanel);
                return false;
            }
        }
    }
    idTest.Done(QStringLiteral("Testing ID..\t\tOK"));

    TStepLine number(view, QStringLiteral("Set new sequence number"));
    if (!SetBackupSequenceNumber(dialog)) {
        view.Close();
        EndMaintenanceLink(view);
        return false;
    }
    number.Done(QStringLiteral("Set new sequence number\tOK"));

    // Computed after the stamping so it covers the new registers, and stored before the image is
    // copied to the link buffer.
    const std::uint16_t crc = StoreRegisterImageCRC(core.NewSettingsImage, type);
    view.AddLine(QStringLiteral("The CRC number is = \t") + QString::number(crc));

    CopyNewImageToLinkBuffer();
    TStepLine write(view, QStringLiteral("Backup data to recorder"));
    const std::size_t length = row.RIDLength;
    bool written = false;
    // The echoed forms are tested first. The trim branch uses the stored firmware, not the version
    // read from the link.
    if (type == VostrelOrviNr && oldForms)
        written = SendCommandWriteEchoed(WriteImageCommand, length, 2, false);
    else if (oldSarvo)
        written = SendCommandWriteEchoed(WriteImageCommand, length, 2, true);
    else if (TrimTypes[type] && logger.FirmwareVersion >= 1)
        written = SendCommandWriteAcknowledged(WriteImageCommand, length, 1);
    else
        written = SendCommandWriteAcknowledged(WriteImageCommand, length, 2);

    if (!written)
        return FailSettingsWrite(view, write, QStringLiteral("BACKUP"));
    write.Done(QStringLiteral("Backup data to recorder..\tOK"));
    ShowKelvaraMessage(QStringLiteral("The backup data are in the recorder\rThe recorder is Off-line\rPlease connnect "
                                      "again !"),
                       QStringLiteral("Backup operation"), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    view.Close();
    EndMaintenanceLink(view);
    return true;
}

} // namespace pelagon
