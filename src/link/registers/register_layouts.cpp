/*
 * Names every register of the recorder memory images as compile-time text tables: a shared block
 * for registers 1 to 23, two base layouts (classic and Tessel-line) and, per type or firmware,
 * difference strings that rename or retire ranges of a base layout. Each run reads "first-last
 * names". A "…" stands for a numbered series, and ";" separates runs inside one string. WellFormed
 * checks every table in static_asserts, so a malformed text stops the build. The private tables
 * are then published as the namespace constants at the end, and their users combine a base layout
 * with its differences.
 */
#include "link/registers/register_layouts.h"

#include "link/registers/register_rows.h"

// The layouts in register order, one line per run of registers. Every text is
// checked while compiling.

namespace pelagon::register_layouts {

namespace {

using register_rows::WellFormed;

// Registers 1 to 23, the same for every type.
constexpr std::string_view IdentityRegisterRows[] = {
    "1-8 SubTYPE, PTN, PSN, ITEM_0, ITEM_1, P_DATE_D, P_DATE_M, P_DATE_Y",
    "9-16 SW_VER, PCB_Arc, EEP_TYPE, C_DATE_D, C_DATE_M, C_DATE_Y, C_NUM, BP_pr_L",
    "17-23 BP_pr_H, I_DATE_D, I_DATE_M, I_DATE_Y, I_Time_s, I_Time_m, I_Time_h",
};

// The classic layout, as it holds for the Vostrel JX and the Vostrel QV from
// firmware 2.
constexpr std::string_view ClassicVostrelRows[] = {
    "24-29 NU",
    "30-37 ABAR_L, ABAR_H, MaxTb_L, MMTb_H, MinTb_L, MaxPb_L, MMPb_H, MinPb_L",
    "38-45 MaxTib_L, MMTib_H, MinTib_L, NU, PCB_Pos, NSNR_L, NSNR_H, PSSM",
    "46-53 MODE, RUN_STAT, ACT_ADR_E, ACT_ADR_P, ACT_ADR_A, NU, ADR_INC, FLAG",
    "54-61 R_SAC, NU, TRIM, PR_CNT, RM_CNT, E2PSCNT, E2PTCNT, S_ITC",
    "62-69 S_CNTH0, S_CNTH1, S_CNTM, S_CNTS, 1_ITC, 1_CNTH0, 1_CNTH1, 1_CNTM",
    "70-77 1_CNTS, 1_NCNT0, 1_NCNT1, NU, 2_ITC, 2_CNTH0, 2_CNTH1, 2_CNTM",
    "78-85 2_CNTS, 2_NCNT0, 2_NCNT1, NU, DAC1_L, DAC1_H, DAC2_L, DAC2_H",
    "86-89 TsensNr, PsensNr, CRC_L, CRC_H",
    "90-139 Ttic_C0_0 … Ttic_C4_9",
    "140-189 Ptic_C0_0 … Ptic_C4_9",
    "190-249 Ti_C0_0 … Ti_C5_9",
    "250-339 Paine_C0_0 … Paine_C8_9",
    "340-379 T2ohm_C0_0 … T2ohm_C3_9",
    "380-399 P2V_C0_0 … P2V_C1_9",
    "400-439 T_C0_0 … T_C3_9",
    "440-447 MinTiCorL, MinTiCorH, MaxTiCorL, MaxTiCorH, MinPiCorL, MinPiCorH, MaxPiCorL, MaxPiCorH",
    "448-454 TIC_TL_L, TIC_TL_H, TIC_TM_L, TIC_TM_H, MaxTiB_L, MMTiB_H, MinTiB_L",
    "455-470 Pcor_C0_0 … Pcor_C1_7",
    "471-472 PBin_Z_L, PBin_Z_H",
    "473-475 PaineSN_0 … PaineSN_2",
};

// Differences from the classic layout.
constexpr std::string_view QvBeforeFirmware2Rows =
    "90-149 TEMP_C0_0 … TEMP_C5_9; "
    "150-209 Pres_C0_0 … Pres_C5_9; "
    "210-219 PTR_REF_0 … PTR_REF_9; "
    "220-269 PTR_C1_0 … PTR_C5_9; "
    "270-329 Ti_C0_0 … Ti_C5_9; "
    "330-475 unnamed";

// Like the string above, this lists changes against the classic layout. The serial and zero words
// replace registers 32 to 37. The LCcc block takes 140-189, the span the classic layout gives to
// Ptic_C0_0 … Ptic_C4_9: fifty registers, five sets of ten.
constexpr std::string_view LcRows =
    "32-34 LC-Snr_0 … LC-Snr_2; "
    "35-37 ZeroBn_0, ZeroBn_1, NU; "
    "140-189 LCcc_C0_0 … LCcc_C4_9";

// Retires 30-40 and 82-84 and moves the MaxTb/MMTb/MinTb triple to 85-87. It uses the same TEMP
// block at 90-149 as the pre-firmware-2 QV text. The text for 150-209 is the literal "------
// (each)", kept as written.
constexpr std::string_view OrviRows =
    "30-40 NU; "
    "51 MES_DEF; "
    "55 GM_MN; "
    "59-60 MC_CNT, L_ROM; "
    "82-84 NU; "
    "85-87 MaxTb_L, MMTb_H, MinTb_L; "
    "90-149 TEMP_C0_0 … TEMP_C5_9; "
    "150-209 ------ (each)";

// Begins with the same seven runs as OrviRows, then extends the image to register 721. Each axis
// has sixty coefficient registers (C0 to C5, ten each). It also has a trim set of ten REF words
// plus fifty C1 to C5 words, e.g. Zar_REF at 330-339 and Zar_C1_0 … Zar_C5_9 at 340-389.
constexpr std::string_view ThreeDRows =
    "30-40 NU; "
    "51 MES_DEF; "
    "55 GM_MN; "
    "59-60 MC_CNT, L_ROM; "
    "82-84 NU; "
    "85-87 MaxTb_L, MMTb_H, MinTb_L; "
    "90-149 TEMP_C0_0 … TEMP_C5_9; "
    "150-209 Za_C0_0 … Za_C5_9; "
    "210-269 Ya_C0_0 … Ya_C5_9; "
    "270-329 Xa_C0_0 … Xa_C5_9; "
    "330-339 Zar_REF_0 … Zar_REF_9; "
    "340-389 Zar_C1_0 … Zar_C5_9; "
    "390-399 Yar_REF_0 … Yar_REF_9; "
    "400-449 Yar_C1_0 … Yar_C5_9; "
    "450-459 Xar_REF_0 … Xar_REF_9; "
    "460-509 Xar_C1_0 … Xar_C5_9; "
    "510-518 MaxXb_L, MMXb_H, MinXb_L, MaxYb_L, MMYb_H, MinYb_L, MaxZb_L, MMZb_H, MinZb_L; "
    "519-721 unnamed";

// Orvi and 3D with OrviGen22 set.
constexpr std::string_view OrviGen22Rows =
    "82-83 NU; "
    "84-87 TBmin_L, TBmin_H, TBmax_L, TBmax_H";

// The Tessel-line layout from register 24, as it holds for the Tessel sarvo.
// Its calibration sets follow in TesselLineCalibrationRows.
constexpr std::string_view TesselLineRows[] = {
    "24-29 NU",
    "30-37 CRC_L, CRC_H, NU, F_PORA_E, F_PORA_P, F_PORA_W, L_PORA_E, L_PORA_P",
    "38-45 L_PORA_W, PC_PORCNT, ABAR_L, ABAR_H, PCB_Pos, NSNR_L, NSNR_H, PSSM",
    "46-53 MODE, RUN_STAT, ACT_ADR_E, ACT_ADR_P, ACT_ADR_A, NCNTO, NCNT1, ISP",
    "54-61 ISC_CNT, FLAG, TRIM, PR_CNT, RM_CNT, R_SAC, NU, S_ITC",
    "62-69 S_CNTH0, S_CNTH1, S_CNTM, S_CNTS, 1_ITCV, 1_CNTH0, 1_CNTH1, 1_CNTM",
    "70-77 1_CNTS, 1_NCNT0, 1_NCNT1, 2_ITCV, 2_CNTH0, 2_CNTH1, 2_CNTM, 2_CNTS",
    "78-85 2_NCNT0, 2_NCNT1, 3_ITCV, 3_CNTH0, 3_CNTH1, 3_CNTM, 3_CNTS, 3_NCNT0",
    "86-93 3_NCNT1, 4_ITCV, 4_CNTH0, 4_CNTH1, 4_CNTM, 4_CNTS, 4_NCNT0, 4_NCNT1",
    "94-101 5_ITCV, 5_CNTH0, 5_CNTH1, 5_CNTM, 5_CNTS, 5_NCNT0, 5_NCNT1, 6_ITCV",
    "102-109 6_CNTH0, 6_CNTH1, 6_CNTM, 6_CNTS, 6_NCNT0, 6_NCNT1, 7_ITCV, 7_CNTH0",
    "110-114 7_CNTH1, 7_CNTM, 7_CNTS, 7_NCNT0, 7_NCNT1",
    "115-128 1_ISP … 14_ISP",
    "129-136 DAC1_L, DAC1_H, DAC2_L, DAC2_H, MAXPB_L, MMPB_H, MinPB_L, MAXTB_L",
    "137-139 MMTB_H, MINTB_L, PSensType",
};

// The calibration sets of the Tessel-line layout, placed at the type's
// calibration offsets; the pressure sets only for a type with a pressure channel.
constexpr TCalibrationRows TesselLineCalibrationRows[] = {
    {&TRec::CalibOffset1, 0, false, "140-199 TEMP_C0_0 … TEMP_C5_9"},
    {&TRec::CalibOffset2, 0, true, "200-259 Pres_C0_0 … Pres_C5_9"},
    {&TRec::CalibOffset3, 0, true, "260-269 PTR_REF_0 … PTR_REF_9"},
    {&TRec::CalibOffset3, 10, true, "270-319 PTR_C1_0 … PTR_C5_9"},
};

// Thirty-six names for 320-355, one per register. The compiler joins adjacent literals with
// nothing inserted, so each piece must end in ", " or two names would fuse into one. Used as the
// middle text of the two tilt entries below and published as TiltAxisBlock.
constexpr std::string_view TiltAxisRows =
    "320-355 OrigoX_L, OrigoX_H, OrigoY_L, OrigoY_H, OrigoZ_L, OrigoZ_H, MaxTXB_L, MaxTXB_H, MinTXB_L, MinTXB_H, "
        "MaxTYB_L, MaxTYB_H, MinTYB_L, MinTYB_H, MaxTZB_L, MaxTZB_H, MinTZB_L, MinTZB_H, OrigoU_L, OrigoU_H, "
        "OrigoV_L, OrigoV_H, OrigoW_L, OrigoW_H, MaxUB_L, MaxUB_H, MinUB_L, MinUB_H, MaxVB_L, MaxVB_H, MinVB_L, "
        "MinVB_H, MaxWB_L, MaxWB_H, MaxWB_L, MaxWB_H";

// Conductivity registers and calibration of the Tessel CTD, shared by the
// logic CTD.
constexpr std::string_view CtdCalibrationRows =
    "133-137 NU; "
    "138-139 SSTYPE, PSTYPE; "
    "320-379 Salt_C0_0 … Salt_C5_9; "
    "380-389 STR_REF_0 … STR_REF_9; "
    "390-439 STR_C1_0 … STR_C5_9; "
    "440-459 MaxPB_L, MMPB_H, MinPB_L, MaxTB_L, MMTB_H, MinTB_L, MaxSB_L, MMSB_H, MinSB_L, ASalT_L, ASalT_H, "
        "SalBT_L, SalBT_H, SRT_TL_L, SRT_TL_H, SRT_TH_L, SRT_TH_H, MaxSTB_L, MMTSB_H, MinSTB_L; "
    "460-469 Offset_0 … Offset_9; "
    "470-519 STR1_C1_0 … STR1_C5_9; "
    "520-529 MaxSTB1_L, MMTSB1_H, MinSTB1_L, MaxPTB_L, MMPTB_H, MinPTB_L, MaxPTB1_L, MMPTB1_H, MinPTB1_L, NU; "
    "530-629 SA11_C0_0 … SA11_C9_9; "
    "630-639 SA11C10_0 … SA11C10_9; "
    "640-649 SA11C11_0 … SA11C11_9";

// The counter registers of the logic recorders.
constexpr std::string_view LogicCounterRows =
    "24-26 LCAdr_E, LCAdr_P, LCAdr_W; "
    "27-29 TDCnt_1 … TDCnt_3; "
    "32 LC_CNT; "
    "59-60 PLR_H, PLR_L";

// The heart-rate recorders from register 129: beat detection and its filters.
constexpr std::string_view HeartRateRows =
    "129-135 NU; "
    "200-204 NU, Fs_l, Fs_h, DelCyc_l, DelCyc_h; "
    "205-207 Period_1 … Period_3; "
    "208-213 Max-BPM_l, Max-BPM_h, Min-BPM_l, Min-BPM_h, OneprMin, LP-FIR_C1; "
    "214-217 LP_FIR_C2 … LP_FIR_C5; "
    "218 LP-PScale; "
    "219-221 HP-IIRA01 … HP-IIRA03; "
    "222-224 HP-IIRA11 … HP-IIRA13; "
    "225-227 HP-IIRA21 … HP-IIRA23; "
    "228-229 HP-IIRB_l, HP-IIRB_h; "
    "230-231 unnamed";

// The RF temperature recorders (hulmaRF, irvaRF).
constexpr std::string_view RfTemperatureRows =
    "40-41 NU; "
    "60 RFD_REF; "
    "200-259 ------ (each); "
    "260-319 unnamed";

// Differences from the Tessel-line layout, by type. The sarvo-R, hulma,
// zerva, sarvo-F and irva have none; the sonic, kovra and magnetic types
// follow below.
constexpr TTypeRows TesselDifferenceRows[] = {
    {TesselCTDNr, "60 SAL_HL", CtdCalibrationRows, "650-731 NU"},
    {TesselGPSNr,
        "25-29 N/S, E/W, Lati-kvad, Long-kvad, Prim-code; "
        "59-60 FLAG2, HDNSREF; "
        "67-68 1_CNTH, 1_CNTG; "
        "74-75 2_CNTH, 2_CNTG; "
        "81-82 3_CNTH, 3_CNTG; "
        "88-89 4_CNTH, 4_CNTG; "
        "95-96 5_CNTH, 5_CNTG; "
        "102-103 6_CNTH, 6_CNTG; "
        "109-110 7_CNTH, 7_CNTG; "
        "133-190 I1C_H, I1C_M, I1C_N0, I1C_N1, I2C_H, I2C_M, I2C_N0, I2C_N1, I3C_H, I3C_M, I3C_N0, I3C_N1, I4C_H, "
            "I4C_M, I4C_N0, I4C_N1, I5C_H, I5C_M, I5C_N0, I5C_N1, I6C_H, I6C_M, I6C_N0, I6C_N1, I7C_H, I7C_M, I7C_N0, "
            "I7C_N1, GPSMC_L, GPSMC_H, GOODC_L, GOODC_H, SI_ITCV, SI_H, SI_G, SI_M, SI_S, SI_N0, SI_N1, NU, L_ITCV, "
            "L_MCH, L_MCG, L_MCM, L_MCS, L_GPSCNT, L_RITCV, L_RMCH, L_RMCG, L_RMCM, L_RMCS, L_RN0, L_RN1, L_N0, L_N1, "
            "L_ISP, LGCNT_L, LGCNT_H; "
        "191-193 TDC_1 … TDC_3; "
        "194-199 MAXPB_L, MMPB_H, MinPB_L, MAXTB_L, MMTB_H, MINTB_L; "
        "200-259 TEMP_C0_0 … TEMP_C5_9; "
        "260-319 Pres_C0_0 … Pres_C5_9; "
        "320-329 PTR_REF_0 … PTR_REF_9; "
        "330-379 PTR_C1_0 … PTR_C5_9; "
        "380-399 Gain1_L, Gain1_H, Gain2_L, Gain3_H, M1HG_L, M1HG_H, M1LG_L, M1LG_H, M2HG_L, M2HG_H, M2LG_L, "
            "M2LG_H, M3HG_L, M3HG_H, M3LG_L, M3LG_H, M4HG_L, M4HG_H, M4LG_L, M4LG_H"},
    {TesselLogicNr, LogicCounterRows, "320-325 PTCBL_H, PTCBL_L, PTCBH_H, PTCBH_L, RPLR_H, RPLR_L; 326-349 NU"},
    {TesselLogicCTDNr, LogicCounterRows, CtdCalibrationRows,
        "650-655 PTCBL_H, PTCBL_L, PTCBH_H, PTCBH_L, RPLR_H, RPLR_L; 656-731 NU"},
    {TesselPRNr,
        "320-329 OrigoX_L, OrigoX_H, OrigoY_L, OrigoY_H, MaxXaB_L, MMXaB_H, MinXaB_L, MaxYaB_L, MMYaB_H, MinYaB_L; "
        "330-575 NU"},
    {TesselCompassNr,
        "59-60 DEG_REF, DEG_CNT; "
        "320-329 OrigoX_L, OrigoX_H, OrigoY_L, OrigoY_H, MaxXaB_L, MMXaB_H, MinXaB_L, MaxYaB_L, MMYaB_H, MinYaB_L; "
        "330-575 NU"},
    {TesselLogicPRNr, LogicCounterRows,
        "320-335 OrigoX_L, OrigoX_H, OrigoY_L, OrigoY_H, MaxXaB_L, MMXaB_H, MinXaB_L, MaxYaB_L, MMYaB_H, "
            "MinYaB_L, PTCBL_H, PTCBL_L, PTCBH_H, PTCBH_L, RPLR_H, RPLR_L; "
        "336-349 NU"},
    {TesselTiltNr, "59-60 BU/AV_CNT, Z1", TiltAxisRows, "356-357 MVec_L, MVec_H; 358-575 NU"},
    {TesselCompTiltNr, "59-60 DEG_REF, DEG_CNT", TiltAxisRows, "356-357 MVec_L, MVec_H; 358-575 NU"},
    {TesselBirdNr,
        "40-41 NU; "
        "59-60 MxCnt, MxAdr; "
        "200-258 Ligh_C0_0 … Ligh_C5_8; "
        "259 Ligh_ C5_9; "
        "260-269 LTR_REF_0 … LTR_REF_9; "
        "270-319 LTR_C1_0 … LTR_C5_9"},
    {TesselHeartNr, "40-41 NU; 54 FLAG2", HeartRateRows},
    {TesselSarvoHRTnr, "40-41 NU; 54 FLAG2", HeartRateRows},
    {TesselHeartRFnr, "40-41 NU; 54 FLAG2; 60 RFD_REF", HeartRateRows},
    {TesselHulmaRFNr, RfTemperatureRows},
    {TesselIrvaRFnr, RfTemperatureRows},
};

// The sonic and kovra from register 320.
constexpr std::string_view SonicBeforeFirmware8Rows =
    "320-331 Adr_E, Adr_P, Adr_A, TSL-ComNr, Inr, DSPVNR, SR_LC, Radr_E, Radr_P, Radr_A, G_LC, MeasStat; "
    "332-831 1_Var … 500_Var";

// Has seven named registers at 320-326, three retired, and ten more at 330-339. The variable block
// shrinks to 492 entries so that it still ends at 831 (340 + 492 − 1). In the text above, the same
// block runs 332-831 as 1_Var … 500_Var.
constexpr std::string_view SonicFirmware8Rows =
    "320-326 Adr_E, Adr_P, Adr_A, TSL-ComNr, LevRef, L_CNT, Log Code; "
    "327-329 NU; "
    "330-339 DSPVNR, SR_LC, Radr_E, Radr_P, Radr_A, LL_CNT, MeasStat, Log Code, LevRef, NU; "
    "340-831 1_Var … 492_Var";

// One run covers all 512 registers from 320 to 831, with no names.
constexpr std::string_view SonicFromFirmware9Rows = "320-831 unnamed";

// The magnetic types: the Tessel-line layout except 59-60, the tilt-axis
// block, then the blocks their output flags select.
constexpr std::string_view MagneticAxesRows = "59-60 DEG_REF, DEG_CNT";

// Fills the tail after the tilt-axis block when no trim blocks follow. It puts MVec at 356-357, as
// the tilt types do, but retires registers up to 831 rather than 575.
constexpr std::string_view MagneticWithoutBmdRows =
    "356-357 MVec_L, MVec_H; "
    "358-831 NU";

// Trim blocks of fifty registers per axis (C1 to C5, ten each), e.g. UTR at 360-409. It stops at
// 515 so that MagneticTemperatureRows can begin at 516.
constexpr std::string_view MagneticTrimRows =
    "356-359 blank; "
    "360-409 UTR_C1_0 … UTR_C5_9; "
    "410-459 VTR_C1_0 … VTR_C5_9; "
    "460-509 WTR_C1_0 … WTR_C5_9; "
    "510-515 MREF_L, MREF_H, AccTr_L, AccTr_H, MagTr_L, MagTr_H";

// To the end of the image: 831 registers for the magnetic, 1022 for the GeoMag.
constexpr std::string_view MagneticTemperatureRows =
    "516-536 MAXPTC_L, MMPTC_H, MINPTC_L, MAXXTC_L, MMXTC_H, MINXTC_L, MAXYTC_L, MMYTC_H, MINYTC_L, MAXZTC_L, "
        "MMZTC_H, MINZTC_L, MAXUTC_L, MMUTC_H, MINUTC_L, MAXVTC_L, MMVTC_H, MINVTC_L, MAXWTC_L, MMWTC_H, MINWTC_L; "
    "539 NU; "
    "540-589 XTR_C1_0 … XTR_C5_9; "
    "590-639 YTR_C1_0 … YTR_C5_9; "
    "640-689 ZTR_C1_0 … ZTR_C5_9; "
    "690-1022 NU";

// These are the two texts for 537-538, the gap that MagneticTemperatureRows leaves between its
// 21-name run at 516-536 and register 539. This one names the GeoMag trim word, and the next marks
// the same pair unused.
constexpr std::string_view GeoMagTrimRows = "537-538 GeoMTr_L, GeoMTr_H";
constexpr std::string_view MagneticTrimUnusedRows = "537-538 NU";

// The older 575-register magnetic image.
constexpr std::string_view MagneticBmdWithoutBadRows = "516-831 NU";

// The Vostrel CTD: registers 24 to 319 as the Tessel-line layout except
// these, then VostrelCtdCalibrationRows.
constexpr std::string_view VostrelCtdRows =
    "33-38 Channel, PAN_L, PAN_H, Node_L, Node_H, NU; "
    "48-51 ExF_ADR_0 … ExF_ADR_3; "
    "52-54 MeasCnt_0 … MeasCnt_2; "
    "59 Seq.Point; "
    "133-139 MinCrB_L, MinCrB_H, MaxCrB_L, MaxCrB_H, NU, SSTYPE, PSTYPE";

// Continues the Vostrel CTD layout from 320 to 1156, one run per line. Most coefficient blocks are
// ten or sixty registers long. For example, Ttic_C0_0 … Ttic_C5_9 at 850-909 is six sets of ten.
// VostrelTdUnusedRows below retires parts of this table for the TD.
constexpr std::string_view VostrelCtdCalibrationRows[] = {
    "320-379 Cr_C0_0 … Cr_C5_9",
    "380-389 CrtcL_REF_0 … CrtcL_REF_9",
    "390-439 CrtcL_C1_0 … CrtcL_C5_9",
    "440-447 MinPB_L, MinPB_H, MaxPB_L, MaxPB_H, MinTB_L, MinTB_H, MaxTB_L, MaxTB_H",
    "448-455 NU, ASalT_L, ASalT_H, SalBT_L, SalBT_H, SRT_TL_L, SRT_TL_H, SRT_TH_L",
    "456 SRT_TH_H",
    "457-459 NU",
    "460-469 Offset_0 … Offset_9",
    "470-519 CRtcH_C1_0 … CRtcH_C5_9",
    "520-522 NU",
    "523-526 MinCrtcL_L, MinCrtcL_H, MaxCrtcL_L, MaxCrtcL_H",
    "527-529 NU",
    "530-629 SA11_C0_0 … SA11_C9_9",
    "630-639 SA11C10_0 … SA11C10_9",
    "640-649 SA11C11_0 … SA11C11_9",
    "650-659 CtcL_REF_0 … CtcL_REF_9",
    "660-709 CtcL_C1_0 … CtcL_C5_9",
    "710-719 Ctch_REF_0 … Ctch_REF_9",
    "720-769 Ctch_C1_0 … Ctch_C5_9",
    "770-829 Ti_C0_0 … Ti_C5_9",
    "830-834 MaxTiB_L, MMTiB_H, MinTiB_L, MinCrtcH_L, MinCrtcH_H",
    "835-836 MaxCrtcH_L (each)",
    "837-844 MinCB_L, MinCB_H, MaxCB_L, MaxCB_H, MinCtcBL_L, MinCtcBL_H, MaxCtcBL_L, MaxCtcBL_H",
    "845-848 MinCtcBH_L, MinCtcBH_H, MaxCtcBH_L, MaxCtcBH_H",
    "849 blank",
    "850-909 Ttic_C0_0 … Ttic_C5_9",
    "910-969 Ptic_C0_0 … Ptic_C5_9",
    "970-1029 Ctic_C0_0 … Ctic_C5_9",
    "1030-1089 Crti_C0_0 … Crti_C5_9",
    "1090-1099 NU",
    "1100-1107 MinTiCorL, MinTiCorH, MaxTiCorL, MaxTiCorH, MinPiCorL, MinPiCorH, MaxPiCorL, MaxPiCorH",
    "1108-1111 MinCiCorL, MinCiCorH, MaxCiCorL, MaxCiCorH",
    "1112-1156 NU",
};

// The Vostrel TD: as the Vostrel CTD, except that these registers are not used.
constexpr std::string_view VostrelTdUnusedRows =
    "133-136 NU; 138 NU; 320-439 NU; 449-456 NU; 460-519 NU; 523-769 NU; 833-849 NU; 970-1089 NU; 1108-1111 NU";

// The PT Quorvan: registers 24 to 128 as the Tessel-line layout except
// these, then QuorvanSettingsRows (eight cells per coefficient; the degree
// sign is one character).
constexpr std::string_view QuorvanRows =
    "32-35 L_POR_A0 … L_POR_A3; "
    "36-38 MaxDepth, CalibMode, NU; "
    "48-51 ExF_ADR_0 … ExF_ADR_3; "
    "52-54 MeasCnt_0 … MeasCnt_2; "
    "59-60 Seq.Point, Rel-Status";

// Registers 129 to 1024 of the PT Quorvan. With eight cells per coefficient, "Ti_1°_C0_0 …
// Ti_1°_C1_7" covers two sets of eight, 329-344. Each C0 to C5 series spans forty-eight registers,
// e.g. 345-392. The orbit tables SR_Orbi and MA_Orbi hold thirty-eight single registers each.
constexpr std::string_view QuorvanSettingsRows[] = {
    "129-132 NU",
    "133-140 SharkMode, TimeSlot, BulkDef_L, BulkDef_H, Rel_Year, Rel_Month, Rel_Day, Rel_Hour",
    "141-142 Rel_Min, Rel_Sec",
    "143-146 C+3D_W_A0 … C+3D_W_A3",
    "147-150 Calc_W_A0 … Calc_W_A3",
    "151-154 Bulk_W_A0 … Bulk_W_A3",
    "155-158 Stat_W_A0 … Stat_W_A3",
    "159-162 Light_W_A0 … Light_W_A3",
    "163-166 Bulk_T_A0 … Bulk_T_A3",
    "167-170 Stat_T_A0 … Stat_T_A3",
    "171-174 Light_T_A0 … Light_T_A3",
    "175-182 Tilt_Lim_1, Tilt_Lim_2, WeDr_Lim_L, WeDr_Lim_H, Dead_DR_L, Dead_DR_H, Dead_T_L, Dead_T_H",
    "183-186 AcRel_D_L, AcRel_D_H, AcRel_T_L, AcRel_T_H",
    "187-190 Latitude_0 … Latitude_3",
    "191-194 Longitud_0 … Longitud_3",
    "195-232 SR_Orbi_0 … SR_Orbi_37",
    "233-270 MA_Orbi_0 … MA_Orbi_37",
    "271-280 NU",
    "281-286 ArPSIZE_L, ArPSIZE_H, ArXSIZE_L, ArXSIZE_H, ArYSIZE_L, ArYSIZE_H",
    "287-320 NU",
    "321-328 Ti_b_min_L, Ti_b_min_H, Ti_b_max_L, Ti_b_max_H, Ti_u_min_L, Ti_u_min_H, Ti_u_max_L, Ti_u_max_H",
    "329-344 Ti_1°_C0_0 … Ti_1°_C1_7",
    "345-392 Ti_5°_C0_0 … Ti_5°_C5_7",
    "393-400 T_b_min_L, T_b_min_H, T_b_max_L, T_b_max_H, T_u_min_L, T_u_min_H, T_u_max_L, T_u_max_H",
    "401-416 Ttic1_C0_0 … Ttic1_C1_7",
    "417-432 T_1°_C0_0 … T_1°_C1_7",
    "433-480 Ttic5_C0_0 … Ttic5_C5_7",
    "481-528 T_5°_C0_0 … T_5°_C5_7",
    "529-532 P_b_min_L, P_b_min_H, P_b_max_L, P_b_max_H",
    "533-548 Ptic1_C0_0 … Ptic1_C1_7",
    "549-564 Ptc1_C0_0 … Ptc1_C1_7",
    "565-580 P_1°_C0_0 … P_1°_C1_7",
    "581-628 Ptic5_C0_0 … Ptic5_C5_7",
    "629-676 Ptc5_C0_0 … Ptc5_C5_7",
    "677-724 P_5°_C0_0 … P_5°_C5_7",
    "725-728 L_b_min_L, L_b_min_H, L_b_max_L, L_b_max_H",
    "729-744 Ltic1_C0_0 … Ltic1_C1_7",
    "745-760 Ltc1_C0_0 … Ltc1_C1_7",
    "761-776 L_1°_C0_0 … L_1°_C1_7",
    "777-824 Ltic5_C0_0 … Ltic5_C5_7",
    "825-872 Ltc5_C0_0 … Ltc5_C5_7",
    "873-920 L_5°_C0_0 … L_5°_C5_7",
    "921-928 X_b_min_L, X_b_min_H, X_b_max_L, X_b_max_H, Y_b_min_L, Y_b_min_H, Y_b_max_L, Y_b_max_H",
    "929-936 Z_b_min_L, Z_b_min_H, Z_b_max_L, Z_b_max_H, C_b_min_L, C_b_min_H, C_b_max_L, C_b_max_H",
    "937-942 DAC1_L, DAC1_H, DAC2_L, DAC2_H, ADC-Off_L, ADC-Off_H",
    "943-946 ADC-Gain1 … ADC-Gain4",
    "947-1024 NU",
};

// The Tarnel Tx: the Tessel-line layout except these.
constexpr std::string_view TarnelTxRows =
    "54 ISC_Cnt; "
    "60 Tx_ID; "
    "133-153 Pulse_L, Pulse_H, P_Int_L, P_Int_H, Pack_Int, TestTP_ON, Tx_Year, Tx_Month, Tx_Day, Tx_Hour, "
        "Tx_Minute, MES_ADR_E, MES_ADR_P, MES_ADR_W, Tx_ADR_E, Tx_ADR_P, Tx_ADR_W, MES_Cnt_l, MES_Cnt_h, "
        "Tx_Cnt_l, Tx_Cnt_h; "
    "154-162 NU; "
    "163-169 MAXPB_L, MMPB_H, MinPB_L, MAXTB_L, MMTB_H, MINTB_L, PSensType; "
    "170-229 TEMP_C0_0 … TEMP_C5_9; "
    "230-289 Pres_C0_0 … Pres_C5_9; "
    "290-299 PTR_REF_0 … PTR_REF_9; "
    "300-349 PTR_C1_0 … PTR_C5_9; "
    "350-352 NU";

// The Tarnel Rx: as the Tarnel Tx, except these.
constexpr std::string_view TarnelRxRows =
    "40-41 NU; "
    "230-349 unnamed";

// Firmware rules.
constexpr std::string_view NewFirmwareStartRowRows = "62-64 S_M0, S_M1, S_Scnt";
// Gives two places for the start date: six fields at 24-29 including seconds, and five fields at
// 61-65 without them.
constexpr std::string_view StartDateRows =
    "24-29 S_Year, S_Month, S_Day, S_Hour, S_Minute, S_second; "
    "61-65 S_Year, S_Month, S_Day, S_Hour, S_Minute";

// Array tables are passed to WellFormed whole, and single strings one at a time. Any false result
// fails the build at this assertion.
static_assert(WellFormed(IdentityRegisterRows));
static_assert(WellFormed(ClassicVostrelRows));
// Joining several checks with && gives one assertion per group. The first failing text makes the
// whole expression false.
static_assert(WellFormed(QvBeforeFirmware2Rows) && WellFormed(LcRows) && WellFormed(OrviRows)
              && WellFormed(ThreeDRows) && WellFormed(OrviGen22Rows));
static_assert(WellFormed(TesselLineRows));
// A range-for cannot appear directly in a static_assert. So an immediately invoked lambda,
// implicitly constexpr, walks every calibration set and every type entry during constant
// evaluation and then yields true.
static_assert([] {
    // Only the Rows text of each calibration set is checked here, not its member pointer, step or
    // flag.
    for (const TCalibrationRows &set : TesselLineCalibrationRows)
        WellFormed(set.Rows);
    // Checks the three texts of each entry; && stops at the first false result. Entries written
    // with fewer texts leave Block and MoreRows at their defaults.
    for (const TTypeRows &type : TesselDifferenceRows)
        WellFormed(type.Rows) && WellFormed(type.Block) && WellFormed(type.MoreRows);
    return true;
}());
static_assert(WellFormed(TiltAxisRows) && WellFormed(SonicBeforeFirmware8Rows) && WellFormed(SonicFirmware8Rows)
              && WellFormed(SonicFromFirmware9Rows));
// Covers all seven magnetic texts, including both alternatives for 537-538.
static_assert(WellFormed(MagneticAxesRows) && WellFormed(MagneticWithoutBmdRows) && WellFormed(MagneticTrimRows)
              && WellFormed(MagneticTemperatureRows) && WellFormed(GeoMagTrimRows)
              && WellFormed(MagneticTrimUnusedRows) && WellFormed(MagneticBmdWithoutBadRows));
static_assert(WellFormed(VostrelCtdRows) && WellFormed(VostrelCtdCalibrationRows) && WellFormed(VostrelTdUnusedRows));
static_assert(WellFormed(QuorvanRows) && WellFormed(QuorvanSettingsRows));
static_assert(WellFormed(TarnelTxRows) && WellFormed(TarnelRxRows));
static_assert(WellFormed(NewFirmwareStartRowRows) && WellFormed(StartDateRows));

} // namespace

// Publishes each private table under the header's name. String views over literals refer to static
// storage, so they stay valid for the whole program.
const TRows IdentityRegisters = IdentityRegisterRows;
const TRows ClassicVostrelLayout = ClassicVostrelRows;
const std::string_view QvBeforeFirmware2 = QvBeforeFirmware2Rows;
const std::string_view LcDifferences = LcRows;
const std::string_view OrviDifferences = OrviRows;
const std::string_view ThreeDDifferences = ThreeDRows;
const std::string_view OrviGen22Differences = OrviGen22Rows;

// The Tessel-line base covers registers 24 to 139. Registers 1 to 23 come from IdentityRegisters.
const TRows TesselLineLayout = TesselLineRows;
// Views the calibration sets. Each pairs a calibration offset member of TRec with an extra step
// and a pressure-only flag. The PTR_C set uses CalibOffset3 plus 10 because the ten PTR_REF words
// fill the first ten registers at that offset, 260-269 in the sarvo layout.
const std::span<const TCalibrationRows> TesselLineCalibrationSets = TesselLineCalibrationRows;
// Holds one entry per Tessel type that departs from the base layout, each with one to three texts.
// For example, the logic CTD combines LogicCounterRows, the CTD calibration it shares with the
// Tessel CTD, and its own tail from 650 to 731.
const std::span<const TTypeRows> TesselDifferences = TesselDifferenceRows;
const std::string_view TiltAxisBlock = TiltAxisRows;

// All three sonic variants cover registers 320 to 831.
const std::string_view SonicBeforeFirmware8 = SonicBeforeFirmware8Rows;
const std::string_view SonicFirmware8 = SonicFirmware8Rows;
const std::string_view SonicFromFirmware9 = SonicFromFirmware9Rows;

// The magnetic building blocks. GeoMagTrimWord and MagneticUnusedTrimWord are alternatives for the
// same two registers, 537-538.
const std::string_view MagneticAxes = MagneticAxesRows;
const std::string_view MagneticWithoutBmd = MagneticWithoutBmdRows;
const std::string_view MagneticTrimBlock = MagneticTrimRows;
const std::string_view MagneticTemperatureBlock = MagneticTemperatureRows;
const std::string_view GeoMagTrimWord = GeoMagTrimRows;
const std::string_view MagneticUnusedTrimWord = MagneticTrimUnusedRows;
const std::string_view MagneticBmdWithoutBad = MagneticBmdWithoutBadRows;

// The Vostrel CTD differences and calibration run to register 1156. VostrelTdUnused retires nine
// ranges of them for the TD.
const std::string_view VostrelCtdDifferences = VostrelCtdRows;
const TRows VostrelCtdCalibration = VostrelCtdCalibrationRows;
const std::string_view VostrelTdUnused = VostrelTdUnusedRows;
const std::string_view QuorvanDifferences = QuorvanRows;
const TRows QuorvanSettings = QuorvanSettingsRows;
// The Rx text retires 40-41 and leaves 230-349 unnamed. In the Tx text that span holds the Pres,
// PTR_REF and PTR_C blocks.
const std::string_view TarnelTxDifferences = TarnelTxRows;
const std::string_view TarnelRxDifferences = TarnelRxRows;

// The three words match the names at 62-64 in NewFirmwareStartRow with the S_ prefix removed, in
// the same order.
const std::array<std::string_view, 3> NewFirmwareCellWords{"M0", "M1", "Scnt"};
const std::string_view NewFirmwareStartRow = NewFirmwareStartRowRows;
// Six words in a fixed order. Scnt also appears among the new-firmware words above.
const std::array<std::string_view, 6> IntervalFlagsCellWords{"ICO", "IC1", "PSdef", "Scnt", "N0", "N1"};
const std::string_view StartDateRegisters = StartDateRows;

} // namespace pelagon::register_layouts
