#pragma once

#include "conversion/families/channel_file.h"
#include "conversion/families/temperature_pressure_records.h"
#include "conversion/families/tilt_math.h"
#include "conversion/out_of_range/oor_tests.h"
#include "core/model/logger_type.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace pelagon {

class FileWriter;
class TConversionFiles;
class TDownloadReader;

// The zero count and the ends of one raw axis as the recorder was calibrated.
struct TTiltAxis {
    std::int32_t Zero = 0;
    std::int32_t Min = 0;
    std::int32_t Max = 0;

    std::int32_t Span() const { return Max > Min ? Max - Min : Min - Max; }
};

// The tilt family's own result files; a null file is not written.
struct TTiltFiles {
    FileWriter *Tnr = nullptr;
    FileWriter *Acc = nullptr;
    FileWriter *Mnr = nullptr;
    FileWriter *Mhn = nullptr;
    FileWriter *Mag = nullptr;
    FileWriter *Bmd = nullptr;
    FileWriter *Bad = nullptr;
};

// One converted angle axis of a record.
struct TAngleAxisResult {
    std::uint16_t Raw = 0;  // as read
    std::uint16_t Used = 0; // after the DV test
    long double Value = 0;
    long double Millivolts = 0; // the Vostrel 3D's centred count
    std::string Text;
    std::uint8_t DvResult = 0;
    std::uint8_t UvResult = 0;
};

// A three-axis acceleration sample as its rows need it.
struct TAccelerationResult {
    TAccelerationMath Math;
    std::array<TAngleAxisResult, 3> Axes{};
    std::int64_t MilliG = 0; // round(1000·|g|)
    std::array<std::int64_t, 3> MilliGAxis{};
    std::array<std::int64_t, 3> CentredRounded{};
    long double Acceleration = 0; // |g| in m/s²
    std::string MagnitudeText;
    std::array<std::string, 3> AccelerationText;
};

// The two-axis compass's and the magnetometer's heading and field.
struct TMagneticResult {
    std::array<std::uint16_t, 3> Raw{};       // U, V, W as read
    std::array<std::uint16_t, 3> Counts{};    // after the offset-binary step
    std::array<std::uint16_t, 3> Regulated{}; // by temperature, for the .BMD
    std::array<std::int64_t, 3> CentredRounded{};
    std::array<std::int64_t, 3> MilliN{};     // before tilt compensation
    std::array<std::int64_t, 2> MilliNTilted{};
    std::int64_t MilliH = 0;
    std::int64_t CountMagnitude = 0;
    std::int64_t MilliTotal = 0;
    std::array<long double, 3> Field{}; // nT
    long double TotalField = 0;
    std::int64_t Inclination = 0;
    std::int64_t Heading = 0;
    std::string HeadingText;
    std::string DirectionText = "0";
    std::array<std::string, 4> FieldText; // U, V, W, total
};

// What the tilt, pitch-and-roll, 3D, compass and magnetic record routines
// keep through one conversion pass. The pass owns it, fills it with
// BeginTiltPass before the first record and ends it with FinishTiltPass.
struct TTiltState {
    TLoggerType Type = TesselTiltNr;
    std::uint8_t Firmware = 0;

    // Calibration of the acceleration or angle axes X, Y, Z and of the
    // magnetic axes U, V, W.
    std::array<TTiltAxis, 3> AngleAxes{};
    std::array<TTiltAxis, 3> MagneticAxes{};
    // The recorder measures the temperature its magnetic counts are corrected for.
    bool TemperatureCapability = false;
    // The recorder's own field reference, nT.
    long double RecorderField = FieldReference;
    // Whole days of the sequence start since 1899-12-30.
    long double SequenceStartDays = 0;

    // X, Y, Z.
    std::array<TOOR, 3> AngleOOR{};

    TTiltFiles Files;
    // How the value texts are written (the decimal point).
    TRowFormat Format;
    // The .A90 file, made at the first three-axis sample.
    QString A90FileName;
    QString RecorderText;
    std::unique_ptr<TA90File> A90;

    // The record in hand.
    std::array<TAngleAxisResult, 3> Angles{};
    TAccelerationResult Acceleration;
    TMagneticResult Magnetic;
    // The heading of the last sample; −1 before the first.
    std::int64_t PreviousHeading = -1;
    // The record starts a burst of four more samples.
    bool Burst = false;
};

// Creates the tilt family's result files of the current recorder, each with
// its header, after the pass's data files; false (message shown, every file
// closed) at the first that cannot be created.
bool CreateTiltFiles(TConversionFiles &files, const QString &fileName);

// Sets the state up for a pass of the current recorder: type, calibration
// ranges of the decoded information image, the tilt family's open files of
// files, the .A90 name beside fileName.
void BeginTiltPass(TTiltState &tilt, const TConversionFiles &files, const QString &fileName);
// Saves the .A90 when the pass made one and frees it; false when it could
// not be written (the pass goes on to fail).
bool FinishTiltPass(TTiltState &tilt);
// The same for a pass of a conversion: the .A90 joins the result files of
// files, so it replaces an older one only when the conversion completes.
void FinishTiltPass(TTiltState &tilt, TConversionFiles &files);

// The routines of one sample; each reads the pass's settings and writes its
// results into tilt.
void ConvertTilt2D(TRecordPass &pass, TTiltState &tilt, std::uint16_t rawX, std::uint16_t rawY);
void ConvertTilt3D(TRecordPass &pass, TTiltState &tilt, std::uint16_t rawX, std::uint16_t rawY, std::uint16_t rawZ);
// With its .A90 row under the current time text.
void ConvertAcceleration3D(TRecordPass &pass, TTiltState &tilt, const std::array<std::uint16_t, 3> &raw);
void ConvertCompass2D(TRecordPass &pass, TTiltState &tilt, std::uint16_t rawX, std::uint16_t rawY);
// raw W is ignored without a W axis.
void ConvertMagnetometer(TRecordPass &pass, TTiltState &tilt, const std::array<std::uint16_t, 3> &raw,
                         bool hasW);

// After a three-axis record with tilt.Burst set: reads and writes the four
// further samples of its second. False when the download ends inside it.
bool TiltBurstLoop(TRecordPass &pass, const TRecordOutputs &out, TTiltState &tilt, TDownloadReader &reader);

// Which part of a record the interval switches of the family leave.
enum class TTiltRecordForm : std::uint8_t {
    Full,
    AngleOnly,               // the angle (and field) words alone
    TemperaturePressureOnly, // the pre-read triple alone
};
// The secondary-row switch asks for angle-only records, the primary-row
// switch for temperature-and-pressure ones.
TTiltRecordForm TiltRecordForm(const TIntervalSwitchPair &switches);

// One record of kind 5 (Vostrel 3D), 6 (pitch and roll), 7 (2D compass) or
// 9 (tilt family), after the pass's pre-read: wordA and wordB are the words
// of the pre-read triple (none for the angle-only form of kind 9) and the
// record's temperature is already converted into pass.Samples. Moves the
// measurement number on, converts, writes the rows, and advances the
// interval record count as the kind does. False when the download ends
// inside the record (the measurement is abandoned).
bool ConvertTiltKindRecord(int kind, TRecordPass &pass, const TRecordOutputs &out, TTiltState &tilt,
                           TDownloadReader &reader, std::uint16_t wordA, std::uint16_t wordB, TTiltRecordForm form);

} // namespace pelagon
