#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace pelagon {

// What the "Source path" dialog edits: the folder and the three options.
struct TConvertDirectoryOptions {
    QString Path;
    bool ViewOld = false;
    bool ViewDAT = false;
    bool ViewDAB = false;
};
TConvertDirectoryOptions &ConvertDirectoryOptions();

inline constexpr char InvalidDirectoryText[] = "Selected path is not a valid directory";
// The dialog's OK: false (after the box) when path is no existing directory.
bool ValidateConvertSourcePath(const QString &path);

// One recorder of the folder to convert: its .RID, the highest sequence
// number whose .MID has a .DAD beside it, and the files of that measurement.
struct TConvertJob {
    QString RidFile;
    QString Number;
    QString MidFile;
    QString DatFile;
    QString DabFile;
    // Its .DAB is missing, so it is reconverted.
    bool Reconvert = false;
};
// The recorders of folder (with or without its trailing separator) in name
// order: those without a measurement with data are left out, and unless
// viewOld those whose .DAB exists. Names compare without regard to case.
std::vector<TConvertJob> ScanConvertDirectory(const QString &folder, bool viewOld);

// Shows "Source path" modally; true on OK. The Qt dialog by default.
using TConvertSourceRunner = std::function<bool(TConvertDirectoryOptions &options)>;
void SetConvertSourceRunner(TConvertSourceRunner runner);

// Refused while a recorder is on-line (RecorderOnLineRefusal, 0): each
// recorder of the folder becomes the current one.
std::uint8_t ConvertSourceStep(QString *context, int mode);
// Opens, reconverts and shows every recorder the scan lists; always 1.
std::uint8_t ConvertFilesStep(QString *context, int mode);

} // namespace pelagon
