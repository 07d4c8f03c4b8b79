#pragma once

// The channel captions, column and channel counts, line colours and trend of
// the .DAT and .DAB headers as data: one row per recorder type, and the forms
// of the T variants and of the sonic's firmware that differ from their type's
// row. The writers in dat_header.cpp and dab_header.cpp only walk a form.

#include "core/model/logger_type.h"
#include "core/model/type_tables.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace pelagon::header_captions {

// What a .DAT channel line says; the unit-dependent kinds take their names,
// decimals and axis from the unit settings.
enum class TCaptionKind : std::uint8_t {
    None,
    Temperature,
    Pressure,
    Salinity,         // salinity, or conductivity by the unit setting, with Short as its short name
    Light,
    InnerTemperature,
    Angle,            // Long and Short with the angle decimals
    Compass,          // the compass name of the angle unit, with the angle decimals
    WholeCompass,     // the same with decimals 0
    Fixed,            // Long and Short with Decimals, axis 1
};

struct TCaption {
    TCaptionKind Kind = TCaptionKind::None;
    std::string_view Long;
    std::string_view Short;
    std::uint8_t Decimals = 0;
};

inline constexpr TCaption Temperature{TCaptionKind::Temperature, {}, {}, 0};
inline constexpr TCaption Pressure{TCaptionKind::Pressure, {}, {}, 0};
inline constexpr TCaption Light{TCaptionKind::Light, {}, {}, 0};
inline constexpr TCaption InnerTemperature{TCaptionKind::InnerTemperature, {}, {}, 0};
inline constexpr TCaption Compass{TCaptionKind::Compass, {}, {}, 0};
inline constexpr TCaption WholeCompass{TCaptionKind::WholeCompass, {}, {}, 0};
inline constexpr TCaption None{};

constexpr TCaption Salinity(std::string_view conductivityShort)
{
    return {TCaptionKind::Salinity, {}, conductivityShort, 0};
}
constexpr TCaption Angle(std::string_view longName, std::string_view shortName)
{
    return {TCaptionKind::Angle, longName, shortName, 0};
}
constexpr TCaption Fixed(std::string_view longName, std::string_view shortName, std::uint8_t decimals = 0)
{
    return {TCaptionKind::Fixed, longName, shortName, decimals};
}

// A .DAT: columns with date and time in two columns, the "#4" channel count
// (which may exceed the channel lines), channels 1 to 9, "#19" and "#30".
struct TDatForm {
    std::uint8_t Columns;
    std::uint8_t Channels;
    std::array<TCaption, 9> Captions;
    std::string_view LineColors;
    std::uint8_t Trend;
};

// A .DAB: the raw words, each caption a long and a short name with decimals 0
// and axis 1. Its "#19" is the .DAT's.
struct TRawCaption {
    std::string_view Long;
    std::string_view Short;
};

struct TDabForm {
    std::uint8_t Columns;
    std::uint8_t Channels;
    std::array<TRawCaption, 9> Captions;
    std::uint8_t Trend;
};

struct TDatRow {
    TLoggerType Type;
    TDatForm Form;
};

struct TDabRow {
    TLoggerType Type;
    TDabForm Form;
};

// A T variant: its own form, the line colours with the "-P" suffix (pressure
// instead of temperature) and whether the "#16" pressure reference is written.
struct TDatVariant {
    TLoggerType Type;
    TDatForm Form;
    std::string_view PressureOnlyLineColors;
    bool PressureReference;
};

// A form that replaces the type's row from one firmware version to another.
struct TDatFirmwareForm {
    TLoggerType Type;
    int FromFirmware;
    int ToFirmware;
    TDatForm Form;
};

struct TDabFirmwareForm {
    TLoggerType Type;
    int FromFirmware;
    int ToFirmware;
    TDabForm Form;
};

inline constexpr std::string_view PlainColors = "1\t2\t3\t4";
inline constexpr std::string_view InnerTemperatureColors = "1\t2\t6\t6";

inline constexpr TCaption XTilt = Angle("X-tilt(°)", "X-tilt");
inline constexpr TCaption YTilt = Angle("Y-tilt(°)", "Y-tilt(°)");
inline constexpr TCaption ZTilt = Angle("Z-tilt(°)", "Z-tilt(°)");
inline constexpr TCaption Pitch = Angle("Pitch(°)", "Pitch(°)");
inline constexpr TCaption Roll = Angle("Roll(°)", "Roll(°)");
inline constexpr TCaption TiltX = Angle("Tilt-X(°)", "Tilt-X(°)");
inline constexpr TCaption TiltY = Angle("Tilt-Y(°)", "Tilt-Y(°)");
inline constexpr TCaption TiltZ = Angle("Tilt-Z(°)", "Tilt-Z(°)");
inline constexpr TCaption CompassHeading = Angle("Comp.Head(°)", "Comp.H(°)");
// The tilt recorders' heading is in whole degrees.
inline constexpr TCaption TiltHeading = Fixed("Comp.Head(°)", "Comp.H(°)");
inline constexpr TCaption Inclination = Fixed("Inclination(°)", "Inc.(°)");
inline constexpr TCaption MagneticVector = Fixed("Mag.vec(nT)", "F(nT)", 1);
inline constexpr TCaption Sonic = Fixed("Sonic", "Sonic");
inline constexpr TCaption Kovra = Fixed("Kovra", "Kovra");
inline constexpr TCaption HeartRate = Fixed("Heart rate(bpm)", "HR(bpm)");
inline constexpr TCaption QualityIndex = Fixed("QI", "QI");
inline constexpr TCaption Load = Fixed("Load(kg)", "Load(kg)");
inline constexpr TCaption Conductivity = Salinity("Conduc(mS/cm)");
inline constexpr TCaption VariantConductivity = Salinity("Con.(mS/cm)");

inline constexpr TDatForm HeartDat{6, 3, {Temperature, HeartRate, QualityIndex}, PlainColors, 1};

// Columns, Channels, Captions, LineColors, Trend
inline constexpr TypeTable<TDatRow> DatRows = PerType<TDatRow>({
    {VostrelOrviNr,    {4,  1, {Temperature}, PlainColors, 1}},
    {VostrelQVnr,      {6,  3, {Temperature, Pressure, InnerTemperature}, InnerTemperatureColors, 1}},
    {TesselSarvoNr,    {5,  2, {Temperature, Pressure}, PlainColors, 1}},
    {TesselSarvoRNr,   {5,  2, {Temperature, Pressure}, PlainColors, 1}},
    {TesselHulmaNr,    {5,  2, {Temperature, Pressure}, PlainColors, 1}},
    {TesselZervaNr,    {5,  2, {Temperature, Pressure}, PlainColors, 1}},
    {TesselCTDNr,      {6,  3, {Temperature, Pressure, Conductivity}, PlainColors, 1}},
    {TesselGPSNr,      {5,  2, {Temperature, Pressure}, PlainColors, 1}},
    {Vostrel3DNr,      {7,  4, {Temperature, XTilt, YTilt, ZTilt}, PlainColors, 1}},
    {TesselLogicNr,    {5,  2, {Temperature, Pressure}, PlainColors, 1}},
    {TesselLogicCTDNr, {6,  3, {Temperature, Pressure, Conductivity}, PlainColors, 1}},
    {TesselPRNr,       {7,  4, {Temperature, Pressure, Pitch, Roll}, PlainColors, 1}},
    {TesselCompassNr,  {7,  4, {Temperature, Pressure, CompassHeading, Compass}, PlainColors, 1}},
    {TesselSonicNr,    {6,  3, {Temperature, Pressure, Sonic}, PlainColors, 1}},
    {TesselLogicPRNr,  {7,  4, {Temperature, Pressure, Pitch, Roll}, PlainColors, 1}},
    {TesselSarvoFNr,   {5,  2, {Temperature, Pressure}, PlainColors, 1}},
    {TesselIrvaNr,     {5,  2, {Temperature, Pressure}, PlainColors, 1}},
    {TesselTiltNr,     {8,  5, {Temperature, Pressure, TiltX, TiltY, TiltZ}, PlainColors, 3}},
    {TesselCompTiltNr, {10, 7, {Temperature, Pressure, TiltX, TiltY, TiltZ, TiltHeading, WholeCompass}, PlainColors, 5}},
    {TesselMagneticNr, {12, 9, {Temperature, Pressure, TiltX, TiltY, TiltZ, TiltHeading, WholeCompass, Inclination,
                                MagneticVector}, PlainColors, 6}},
    {TesselGeoMagNr,   {12, 9, {Temperature, Pressure, TiltX, TiltY, TiltZ, TiltHeading, WholeCompass, Inclination,
                                MagneticVector}, PlainColors, 6}},
    {TesselKovraNr,    {6,  3, {Temperature, Pressure, Kovra}, PlainColors, 1}},
    {TesselBirdNr,     {5,  2, {Temperature, Light}, PlainColors, 1}},
    {TesselHeartNr,    HeartDat},
    {TesselHulmaRFNr,  {4,  1, {Temperature}, PlainColors, 1}},
    {VostrelCTDnr,     {6,  3, {Temperature, Pressure, Conductivity}, PlainColors, 1}},
    {TesselHeartRFnr,  HeartDat},
    {TesselIrvaRFnr,   {4,  1, {Temperature}, PlainColors, 1}},
    {ltHalvane,        {10, 7, {Temperature}, PlainColors, 1}},
    {TesselSarvoHRTnr, HeartDat},
    {VostrelJXnr,      {6,  3, {Temperature, Pressure, InnerTemperature}, InnerTemperatureColors, 1}},
    {VostrelTDNr,      {6,  3, {Temperature, Pressure, InnerTemperature}, InnerTemperatureColors, 1}},
    {PTQuorvanNr,      {6,  3, {Temperature, Pressure}, PlainColors, 1}},
    {TarnelTxNr,       {5,  2, {Temperature, Pressure}, PlainColors, 1}},
    {TarnelRxNr,       {5,  2, {Temperature}, PlainColors, 1}},
    {VostrelLCnr,      {4,  3, {Load}, "2\t2\t2\t2", 1}},
});

// The T variants measure temperature alone (or pressure alone with the "-P"
// suffix); the CT variants of the conductivity recorders keep conductivity
// against a given reference pressure. "#4" counts 2 channels only for the
// suffixes past "-P"; below, one.
inline constexpr TDatForm TemperatureVariantDat{4, 2, {Temperature}, PlainColors, 1};
inline constexpr TDatForm CtVariantDat{5, 2, {Temperature, VariantConductivity}, "1\t3\t3\t4", 1};

inline constexpr TDatVariant DatVariants[] = {
    {TesselSarvoNr,   TemperatureVariantDat, "2\t2\t3\t4", false},
    {TesselHulmaNr,   TemperatureVariantDat, "2\t2\t3\t4", false},
    {TesselZervaNr,   TemperatureVariantDat, "2\t2\t3\t4", false},
    {TesselCTDNr,     CtVariantDat,          "1\t3\t3\t4", true},
    {TesselSarvoFNr,  TemperatureVariantDat, "2\t2\t3\t4", false},
    {TesselIrvaNr,    TemperatureVariantDat, "2\t2\t3\t4", false},
    {TesselHulmaRFNr, TemperatureVariantDat, "2\t2\t3\t4", false},
    {VostrelCTDnr,    CtVariantDat,          "1\t3\t3\t4", true},
};

// The sonic in logic mode (firmware 8) records sound only; from firmware 9 the
// .DAT keeps no sound channel line.
inline constexpr TDatFirmwareForm DatFirmwareForms[] = {
    {TesselSonicNr, 8, 8,   {4, 1, {Sonic}, PlainColors, 1}},
    {TesselSonicNr, 9, 255, {6, 3, {Temperature, Pressure}, PlainColors, 1}},
};

inline constexpr TRawCaption RawTemperature{"Temperature", "Temp"};
inline constexpr TRawCaption RawPressure{"Pressure", "Press"};
inline constexpr TRawCaption RawConductivity{"Conductivity", "Conduct"};
inline constexpr TRawCaption RawInnerTemperature{"Ti-bin", "Ti"};
inline constexpr TRawCaption RawTiltX{"X-tilt-bin", "X-tilt-bin"};
inline constexpr TRawCaption RawTiltY{"Y-tilt-bin", "Y-tilt-bin"};
inline constexpr TRawCaption RawTiltZ{"Z-tilt-bin", "Z-tilt-bin"};
inline constexpr TRawCaption RawCompassU{"Comp.U-bin", "Comp.U"};
inline constexpr TRawCaption RawCompassV{"Comp.V-bin", "Comp.V"};
inline constexpr TRawCaption RawCompassW{"Comp.W-bin", "Comp.W"};
inline constexpr TRawCaption RawPitch{"Pitch-bin", "Pitch"};
inline constexpr TRawCaption RawRoll{"Roll-bin", "Roll"};
inline constexpr TRawCaption RawSonic{"Sonic-bin", "Sonic"};
// The Vostrel CTD's inner temperature and reference words.
inline constexpr TRawCaption RawCtdInnerTemperature{"Ti-bin", "Ti-bin"};
inline constexpr TRawCaption RawCtdReference{"Cr-bin", "Cr-bin"};
inline constexpr TRawCaption NoRaw{};

// The heart recorders' quality index is no raw word.
inline constexpr TDabForm HeartDab{5, 2, {RawTemperature, {"HeartRate", "HR"}}, 1};

// Columns, Channels, Captions, Trend
inline constexpr TypeTable<TDabRow> DabRows = PerType<TDabRow>({
    {VostrelOrviNr,    {4,  1, {RawTemperature}, 1}},
    {VostrelQVnr,      {6,  3, {RawTemperature, RawPressure, RawInnerTemperature}, 1}},
    {TesselSarvoNr,    {5,  2, {RawTemperature, RawPressure}, 1}},
    {TesselSarvoRNr,   {5,  2, {RawTemperature, RawPressure}, 1}},
    {TesselHulmaNr,    {5,  2, {RawTemperature, RawPressure}, 1}},
    {TesselZervaNr,    {5,  2, {RawTemperature, RawPressure}, 1}},
    {TesselCTDNr,      {6,  3, {RawTemperature, RawPressure, RawConductivity}, 1}},
    {TesselGPSNr,      {5,  2, {RawTemperature, RawPressure}, 1}},
    {Vostrel3DNr,      {7,  4, {RawTemperature, {"X-tilt", "X-tilt"}, {"Y-tilt", "Y-tilt"}, {"Z-tilt-bin", "Z-tilt"}}, 1}},
    {TesselLogicNr,    {5,  2, {RawTemperature, RawPressure}, 1}},
    {TesselLogicCTDNr, {6,  3, {RawTemperature, RawPressure, RawConductivity}, 1}},
    {TesselPRNr,       {7,  4, {RawTemperature, RawPressure, RawPitch, RawRoll}, 1}},
    {TesselCompassNr,  {7,  4, {RawTemperature, RawPressure, {"Comp.X-bin", "Comp.X"}, {"Comp.Y-bin", "Comp.Y"}}, 1}},
    {TesselSonicNr,    {6,  3, {RawTemperature, RawPressure, RawSonic}, 1}},
    {TesselLogicPRNr,  {7,  4, {RawTemperature, RawPressure, RawPitch, RawRoll}, 1}},
    {TesselSarvoFNr,   {5,  2, {RawTemperature, RawPressure}, 1}},
    {TesselIrvaNr,     {5,  2, {RawTemperature, RawPressure}, 1}},
    {TesselTiltNr,     {8,  5, {RawTemperature, RawPressure, RawTiltX, RawTiltY, RawTiltZ}, 3}},
    {TesselCompTiltNr, {10, 7, {RawTemperature, RawPressure, RawTiltX, RawTiltY, RawTiltZ, RawCompassU, RawCompassV}, 5}},
    {TesselMagneticNr, {11, 8, {RawTemperature, RawPressure, RawTiltX, RawTiltY, RawTiltZ, RawCompassU, RawCompassV,
                                RawCompassW}, 6}},
    {TesselGeoMagNr,   {11, 8, {RawTemperature, RawPressure, RawTiltX, RawTiltY, RawTiltZ, RawCompassU, RawCompassV,
                                RawCompassW}, 6}},
    {TesselKovraNr,    {6,  3, {RawTemperature, RawPressure, {"Kovra-bin", "Kovra"}}, 1}},
    {TesselBirdNr,     {5,  2, {RawTemperature, {"Light", "Light"}}, 1}},
    {TesselHeartNr,    HeartDab},
    {TesselHulmaRFNr,  {4,  1, {RawTemperature}, 1}},
    {VostrelCTDnr,     {8,  5, {RawTemperature, RawPressure, RawConductivity, RawCtdInnerTemperature, RawCtdReference},
                        11}},
    {TesselHeartRFnr,  HeartDab},
    {TesselIrvaRFnr,   {4,  1, {RawTemperature}, 1}},
    {ltHalvane,        {10, 7, {RawTemperature}, 1}},
    {TesselSarvoHRTnr, HeartDab},
    {VostrelJXnr,      {6,  3, {RawTemperature, RawPressure, RawInnerTemperature}, 1}},
    {VostrelTDNr,      {6,  3, {RawTemperature, RawPressure, RawInnerTemperature}, 1}},
    {PTQuorvanNr,      {6,  3, {RawTemperature, RawPressure}, 1}},
    {TarnelTxNr,       {5,  2, {RawTemperature, RawPressure}, 1}},
    {TarnelRxNr,       {5,  2, {RawTemperature}, 1}},
    {VostrelLCnr,      {4,  3, {TRawCaption{"Load", "Load"}}, 1}},
});

struct TDabVariant {
    TLoggerType Type;
    TDabForm Form;
};

// The T variants' raw words; the suffixes up to "-P" count one channel.
inline constexpr TDabVariant DabVariants[] = {
    {TesselSarvoNr,   {4, 2, {RawTemperature}, 1}},
    {TesselHulmaNr,   {4, 2, {RawTemperature}, 1}},
    {TesselZervaNr,   {4, 2, {RawTemperature}, 1}},
    {TesselCTDNr,     {5, 2, {RawTemperature, RawConductivity}, 1}},
    {TesselSarvoFNr,  {4, 2, {RawTemperature}, 1}},
    {TesselIrvaNr,    {4, 2, {RawTemperature}, 1}},
    {TesselHulmaRFNr, {4, 1, {RawTemperature}, 1}},
    {VostrelCTDnr,    {7, 4, {RawTemperature, RawConductivity, NoRaw, RawCtdInnerTemperature, RawCtdReference}, 11}},
};

inline constexpr TDabFirmwareForm DabFirmwareForms[] = {
    {TesselSonicNr, 8, 8, {4, 1, {TRawCaption{"Sonic", "Sonic"}}, 1}},
};

// ---- Checks: a row out of place or a malformed value stops the build ----

// "d\td\td\td", each a colour number 1 to 9.
constexpr bool WellFormedColors(std::string_view colors)
{
    if (colors.size() != 7)
        return false;
    for (std::size_t i = 0; i < colors.size(); ++i)
        if (i % 2 == 1 ? colors[i] != '\t' : (colors[i] < '1' || colors[i] > '9'))
            return false;
    return true;
}

// The caption lines never outnumber the counted channels, nor these the columns.
constexpr bool WellFormed(const TDatForm &form)
{
    std::size_t captions = 0;
    for (const TCaption &caption : form.Captions)
        captions += caption.Kind != TCaptionKind::None;
    return captions <= form.Channels && form.Channels < form.Columns && WellFormedColors(form.LineColors) &&
           form.Trend > 0;
}

constexpr bool WellFormed(const TDabForm &form)
{
    std::size_t captions = 0;
    for (const TRawCaption &caption : form.Captions)
        captions += !caption.Long.empty();
    return captions <= form.Channels && form.Channels < form.Columns && form.Trend > 0;
}

// The variants listed are exactly the types that have one, each once.
template <typename Variant, std::size_t N>
consteval bool CoversTheTVariants(const Variant (&variants)[N])
{
    TypeTable<int> listed{};
    for (const Variant &variant : variants)
        ++listed[variant.Type];
    for (std::size_t i = 0; i < LoggerTypeCount; ++i)
        if (listed.Entries[i] != (HasTVariant.Entries[i] ? 1 : 0))
            return false;
    return true;
}

static_assert(InTypeOrder(DatRows) && InTypeOrder(DabRows));
static_assert(CoversTheTVariants(DatVariants) && CoversTheTVariants(DabVariants));
static_assert([] {
    for (const TDatRow &row : DatRows)
        if (!WellFormed(row.Form))
            return false;
    for (const TDabRow &row : DabRows)
        if (!WellFormed(row.Form))
            return false;
    for (const TDatVariant &variant : DatVariants)
        if (!WellFormed(variant.Form) || !WellFormedColors(variant.PressureOnlyLineColors))
            return false;
    for (const TDabVariant &variant : DabVariants)
        if (!WellFormed(variant.Form))
            return false;
    for (const TDatFirmwareForm &form : DatFirmwareForms)
        if (!WellFormed(form.Form) || form.FromFirmware > form.ToFirmware)
            return false;
    for (const TDabFirmwareForm &form : DabFirmwareForms)
        if (!WellFormed(form.Form) || form.FromFirmware > form.ToFirmware)
            return false;
    return true;
}());

// The form of a recorder: its T variant's, else a firmware form's, else its row's.
constexpr const TDatForm &DatFormOf(TLoggerType type, int firmware, bool tVariant)
{
    if (tVariant)
        for (const TDatVariant &variant : DatVariants)
            if (variant.Type == type)
                return variant.Form;
    for (const TDatFirmwareForm &form : DatFirmwareForms)
        if (form.Type == type && firmware >= form.FromFirmware && firmware <= form.ToFirmware)
            return form.Form;
    return DatRows[type].Form;
}

constexpr const TDabForm &DabFormOf(TLoggerType type, int firmware, bool tVariant)
{
    if (tVariant)
        for (const TDabVariant &variant : DabVariants)
            if (variant.Type == type)
                return variant.Form;
    for (const TDabFirmwareForm &form : DabFirmwareForms)
        if (form.Type == type && firmware >= form.FromFirmware && firmware <= form.ToFirmware)
            return form.Form;
    return DabRows[type].Form;
}

// The line colours of a T variant with the "-P" suffix.
constexpr std::string_view PressureOnlyLineColors(TLoggerType type)
{
    for (const TDatVariant &variant : DatVariants)
        if (variant.Type == type)
            return variant.PressureOnlyLineColors;
    return PlainColors;
}

constexpr bool WritesPressureReference(TLoggerType type, bool tVariant)
{
    if (tVariant)
        for (const TDatVariant &variant : DatVariants)
            if (variant.Type == type)
                return variant.PressureReference;
    return false;
}

} // namespace pelagon::header_captions
