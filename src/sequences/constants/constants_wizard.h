#pragma once

#include "platform/date_time.h"
#include "platform/register_image.h"
#include "sequences/constants/nct_file.h"

#include <QString>

#include <functional>
#include <vector>

namespace pelagon {

// "Insert New Calibration Constants": a new set of constants (.NCT) merged
// into the connected type-0 recorder's own image, kept as a backup (.RBN)
// and written into the recorder with the backup restore. Each step answers
// as a wizard step does: 0 ends the wizard, 1 goes on.

// The six coefficients into registers 90..149, ten bytes each (80-bit
// extended, little-endian).
void PutConstantCoefficients(RegisterImage &image, const std::array<long double, 6> &coefficients);
// a and b into 85 and 87 (low bytes), their high nibbles into 86 (a's in bits
// 0-3, b's in 4-7).
void PutConstantPair(RegisterImage &image, std::uint16_t a, std::uint16_t b);
// Register 15 counts the constant sets (modulo 256); 12..14 the PC date.
void StampConstantsDate(RegisterImage &image, TDateTime now = Now());

// The constants file and backup of the connected recorder in rbdDir, or
// empty when its ID cannot be a file name.
QString NctFilePath(const QString &rbdDir);

// Makes type 0 the current type.
int SelectType0Step();
// RidImage + <ID>.NCT -> NewSettingsImage and <ID>.RBN.
int MakeConstantsBackupStep(const QString &rbdDir, TDateTime now = Now());
// The merged image into the recorder; restore runs the backup restore.
int RestoreConstantsBackupStep(const std::function<bool()> &restore);

// One step of a wizard: its caption and what it does.
struct TConstantsWizardStep {
    QString Caption;
    std::function<int()> Run;
};

// The wizard's title and steps in order; the insert-recorder and connect
// steps come from the wizard framework and the main window.
struct TConstantsWizardParts {
    std::function<int()> InsertRecorder;
    std::function<int()> Connect;
    std::function<QString()> RbdDir;
    std::function<bool()> Restore;
};
inline constexpr char16_t NewConstantsWizardTitle[] = u"Insert New Calibration Constants";
std::vector<TConstantsWizardStep> CreateNewConstantsWizard(const TConstantsWizardParts &parts);

} // namespace pelagon
