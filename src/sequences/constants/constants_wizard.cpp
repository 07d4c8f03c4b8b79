/*
 * Builds the five steps of the wizard that puts a new set of calibration constants into a type-0
 * recorder, and the register writers its backup step uses. The backup step copies the RID image
 * into NewSettingsImage and reads <ID>.NCT from the RBD directory. It writes the file's
 * coefficients, pair and date into that image and saves registers 1 up to the type's RID length as
 * <ID>.RBN beside it. A step returning 0 ends the wizard, so a missing or unreadable NCT file or
 * an unwritten backup stops before the restore step. Writing into the recorder is left to the
 * restore callback the caller supplies.
 */
#include "sequences/constants/constants_wizard.h"

#include "core/images/image_errors.h"
#include "core/model/model_table.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/util/base_name.h"
#include "platform/extended_codec.h"
#include "platform/file_writer.h"
#include "sequences/recorder_checks.h"

#include <QDir>
#include <QFileInfo>

namespace pelagon {

namespace {

// With ten bytes a coefficient, the sixth one starts at register 140 and the block ends at 149.
constexpr RegisterImage::Register FirstCoefficientRegister = 90;

// The PC's decimal preference: 1 a point, anything else a comma.
bool DecimalComma()
{
    return Core().DataFilePrefs.DecimalPointPref != 1;
}

} // namespace

void PutConstantCoefficients(RegisterImage &image, const std::array<long double, 6> &coefficients)
{
    DecodeImage(QStringLiteral("Calibration constants"), [&] {
        // Coefficient i goes at register 90 + i × ExtendedSize, so the third (i = 2) starts at
        // 110.
        const auto target = image.Range(FirstCoefficientRegister, coefficients.size() * ExtendedSize);
        for (std::size_t i = 0; i < coefficients.size(); ++i) {
            const auto bytes = EncodeExtended(coefficients[i]);
            std::copy(bytes.begin(), bytes.end(), target.begin() + std::ptrdiff_t(i * ExtendedSize));
        }
    });
}

void PutConstantPair(RegisterImage &image, std::uint16_t a, std::uint16_t b)
{
    DecodeImage(QStringLiteral("Calibration constants"), [&] {
        image.Range(85, 3);
        // With a = 300 and b = 600, register 85 gets 44 and 87 gets 88, while 86 gets 1 | 2 << 4,
        // that is 33.
        image[85] = static_cast<std::uint8_t>(a % 256);
        image[87] = static_cast<std::uint8_t>(b % 256);
        image[86] = static_cast<std::uint8_t>(((a / 256) | ((b / 256) << 4)) & 0xFF);
    });
}

void StampConstantsDate(RegisterImage &image, TDateTime now)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(now, year, month, day);
    DecodeImage(QStringLiteral("Calibration constants"), [&] {
        image.Range(12, 4);
        // The set counter wraps through the byte cast: 255 becomes 0.
        image[15] = static_cast<std::uint8_t>(image[15] + 1);
        image[12] = static_cast<std::uint8_t>(day);
        image[13] = static_cast<std::uint8_t>(month);
        // Years after 2000 are kept as their offset from 2000; any other year is stored as given,
        // modulo 256.
        image[14] = static_cast<std::uint8_t>(year > 2000 ? year - 2000 : year);
    });
}

QString NctFilePath(const QString &rbdDir)
{
    const QString id = Core().CurrentLogger.RecorderID;
    // An ID that is not a plain base name gives an empty path, which the backup step reports as a
    // missing NCT file.
    if (!IsPlainBaseName(id))
        return {};
    return QDir(rbdDir).filePath(id + QStringLiteral(".NCT"));
}

int SelectType0Step()
{
    MainWindow().SetRecorderType(VostrelOrviNr);
    return 1;
}

int MakeConstantsBackupStep(const QString &rbdDir, TDateTime now)
{
    // The backup covers registers 1 up to the current type's RID length.
    const std::size_t length = RecorderTypes[Core().CurrentLogger.Model].RIDLength;
    CopyRidImageToNewImage();
    const QString nctPath = NctFilePath(rbdDir);
    if (nctPath.isEmpty() || !QFileInfo::exists(nctPath)) {
        ShowLoggedFailure(QStringLiteral("The NCT file is not found\rPlease put the NCT file in the RBD directory"),
                          QStringLiteral("NCT File Error"), MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
        return 0;
    }
    TNctConstants constants;
    try {
        constants = ReadNctFile(nctPath, DecimalComma());
    } catch (const ENctFile &error) {
        // Nothing is written and the recorder is not touched.
        ShowLoggedFailure(error.Message(), QStringLiteral("NCT File Error"), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return 0;
    }
    RegisterImage &image = Core().NewSettingsImage;
    PutConstantCoefficients(image, constants.Coefficients);
    PutConstantPair(image, constants.A, constants.B);
    StampConstantsDate(image, now);

    // NctFilePath always ends in .NCT, so dropping four characters leaves the path for the .RBN
    // beside it.
    const QString rbnPath = nctPath.left(nctPath.size() - 4) + QStringLiteral(".RBN");
    FileWriter writer;
    // When the file does not open, nothing is appended; commit's answer alone decides whether the
    // step reports a failure, with the writer's error text, and ends the wizard.
    if (writer.open(rbnPath)) {
        const auto bytes = DecodeImage(QStringLiteral("Backup image"), [&] { return image.Range(1, length); });
        writer.append(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    }
    if (!writer.commit()) {
        ShowLoggedFailure(QStringLiteral("The backup file could not be written\r") + rbnPath + u'\r'
                               + writer.errorText(),
                          QStringLiteral("RID + NCT -> RBN"), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return 0;
    }
    ShowKelvaraMessage(QStringLiteral("New Constants where inserted into ") + rbnPath + u'\r'
                           + QStringLiteral("Note the Backup file(RBN) can be use at a later time"),
                       QStringLiteral("RID + NCT -> RBN"), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    return 1;
}

int RestoreConstantsBackupStep(const std::function<bool()> &restore)
{
    // A missing restore callback, or one that returns false, ends the wizard.
    return restore && restore() ? 1 : 0;
}

std::vector<TConstantsWizardStep> CreateNewConstantsWizard(const TConstantsWizardParts &parts)
{
    // The steps run in this order. Without an RbdDir callback the directory is empty, so the NCT
    // file is looked for relative to the current directory.
    return {
        {QStringLiteral("Vostrel orvi Type"), [] { return SelectType0Step(); }},
        {QStringLiteral("Cable Connection"), parts.InsertRecorder},
        {QStringLiteral("Connection"), parts.Connect},
        {QStringLiteral("RID + NTC -> RBN"),
         [rbdDir = parts.RbdDir] { return MakeConstantsBackupStep(rbdDir ? rbdDir() : QString()); }},
        {QStringLiteral("RBN -> Recorder"), [restore = parts.Restore] { return RestoreConstantsBackupStep(restore); }},
    };
}

} // namespace pelagon
