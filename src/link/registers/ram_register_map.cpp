/*
 * Builds the name of every RAM register of a recorder type at a firmware version, indexed by
 * register number. RamRegisterNames picks one base layout by type family: classic Vostrel, Vostrel
 * CTD, heart-rate or Tessel line; a type in none of these keeps an unnamed table. Each layout is
 * applied as row strings through a TNameFiller, with the family's difference rows applied over it.
 * For the Tessel line, NameTesselLineRam adds per-type differences and then firmware rules for the
 * CRC registers, the start counters and the sonic. The row strings are checked with WellFormed
 * while compiling.
 */
#include "link/registers/register_map.h"

#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "link/registers/register_layouts.h"
#include "link/registers/register_rows.h"

#include <array>

// The RAM register map: the microcontroller's and the firmware's variables,
// in the notation of register_rows.h and checked while compiling.

namespace pelagon {

namespace {

using register_rows::TNameFiller;
using register_rows::WellFormed;

// The microcontroller layout of the Tessel line, as it holds for the Tessel
// sarvo from its CRC-16 firmware on.
constexpr std::string_view TesselLineRamRows[] = {
    "1-7 TMRO, PCL, STATUS, FSR, PORTA, PORTB, PORTC",
    "8-9 ------ (each)",
    "10-17 PCLATH, INTCON, PIR1, PIR2, TMR1L, TMR1H, T1CON, TMR2",
    "18-25 T2CON, SSPBUF, SSPCON, CCPR1L, CCPR1H, CCP1CON, RCSTA, TXREG",
    "26-33 RCREG, CCPR2L, CCPR2H, CCP2CON, ADRESH, ADCON0, FLAGX, MCNT0",
    "34-41 MCNT1, MCNTM, MCNTS, S3, ROUNDT, R_ITCV, R_MCNT0, R_MCNT1",
    "42-49 R_MCNTM, R_MCNTS, R_NCNT0, R_NCNT1, ITCV, SA_CNT, ADR_E, ADR_P",
    "50-57 ADR_W, NCNT0, NCNT1, ISP, ISC_CNT, FLAG, TRIM, PR_CNT",
    "58-59 RM_CNT, R_SAC",
    "60 blank",
    "61-68 RTCNT_L, TDCOUNT, MDI_ADR, TX, RX, I2PAGE, I2RWADR, COUNT",
    "69-76 TRDATA, GPDATA, RTCNT_H, D_IT1, R1, R2, DAC_L, DAC_H",
    "77-84 E2P_NR, E2P_R_ADR, E2P_W_ADR, TEMP1_L, TEMP1_H, TEMP2_L, TEMP2_H, PRES1_L",
    "85-92 PRES1_H, PRES2_L, PRES2_H, B0SA, B1SA, NUMBER, TDATA, S1",
    "93-95 S2, T, MT",
    "96-98 TX1 … TX3",
    "99-101 RX1 … RX3",
    "102-109 E2PSCNT, E2PTCNT, E2PRCNT, ADTCNT, DAY, MONTH, YEAR, SEC",
    "110-117 MIN, HOUR, WDAY, TXC1, TXC2, RXC1, TEST, RTCNT",
    "118 RXCOUNT",
    "119-120 ------- (each)",
    "121-123 CRC_H, CRCBUF, PCount",
    "124 blank",
    "125-132 LAdr_W, CRC_L, LCount, OPTION_REG, PLC, STATUS, FSR, TRISA",
    "133-134 TRISB, TRISC",
    "135-136 ------ (each)",
    "137-141 PCLATH, INTCON, PIE1, PIE2, PCON",
    "142-143 ----- (each)",
    "144-147 SSPCON2, PR2, SSPADD, SSPSTAT",
    "148-150 ------ (each)",
    "151-158 TXSTA, SPBRG, -----, REFCON, LVDCON, -----, ADRESL, ADCON1",
    "159-166 S_ITC, S_CNTH0, S_CNTH1, S_CNTM, S_CNTS, 1_ITC, 1_CNTH0, 1_CNTH1",
    "167-174 1_CNTM, 1_CNTS, 1_NCNT0, 1_NCNT1, 2_ITC, 2_CNTH0, 2_CNTH1, 2_CNTM",
    "175-182 2_CNTS, 2_NCNT0, 2_NCNT1, 3_ITC, 3_CNTH0, 3_CNTH1, 3_CNTM, 3_CNTS",
    "183-190 3_NCNT0, 3_NCNT1, 4_ITC, 4_CNTH0, 4_CNTH1, 4_CNTM, 4_CNTS, 4_NCNT0",
    "191-198 4_NCNT1, 5_ITC, 5_CNTH0, 5_CNTH1, 5_CNTM, 5_CNTS, 5_NCNT0, 5_NCNT1",
    "199-206 6_ITC, 6_CNTH0, 6_CNTH1, 6_CNTM, 6_CNTS, 6_NCNT0, 6_NCNT1, 7_ITC",
    "207-212 7_CNTH0, 7_CNTH1, 7_CNTM, 7_CNTS, 7_NCNT0, 7_NCNT1",
    "213-226 1_SP … 14_SP",
    "227-230 DAC1_L, DAC1_H, DAC2_L, DAC2_H",
    "231-238 -------- (each)",
    "239-244 TMRO, PLC, STATUS, FSR, ------, PORTB",
    "245-247 ------ (each)",
    "248-249 PCLATH, INTCON",
    "250-269 ------ (each)",
    "270-277 MT1_L, MT2_H, MT2_L, MT2_H, MT3_L, MT3_H, MT4_L, MT4_H",
    "278-285 MT5_L, MT5_H, MT6_L, MT6_H, MT7_L, MT7_H, MT8_L, MT8_H",
    "286-293 MT9_L, MT9_H, MT10_L, MT10_H, MT11_L, MT11_H, MT12_L, MT12_H",
    "294-301 MT13_L, MT13_H, MT14_L, MT14_H, MT15_L, MT15_H, MT16_L, MT16_H",
    "302-309 ADCTEL, ADCTEH, E2PESL, E2PESH, E2PETL, E2PETH, E2PEAL, E2PEAH",
    "310-317 E2PERL, E2PERH, MP1_L, MP2_H, MP2_L, MP2_H, MP3_L, MP3_H",
    "318-325 MP4_L, MP4_H, MP5_L, MP5_H, MP6_L, MP6_H, MP7_L, MP7_H",
    "326-333 MP8_L, MP8_H, MP9_L, MP9_H, MP10_L, MP10_H, MP11_L, MP11_H",
    "334-341 MP12_L, MP12_H, MP13_L, MP13_H, MP14_L, MP14_H, MP15_L, MP15_H",
    "342-343 MP16_L, MP16_H",
    "344-349 ------- (each)",
};

// The start counters of the newer firmware, where the types that have them
// keep them.
constexpr std::string_view StartCounterRamRows = "33-35 M0, M1, Scnt; 40-42 R_M0, R_M1, R_Scnt";

// The conductivity readings of the Tessel CTD, shared by the logic CTD.
constexpr std::string_view SalinityRamRows = "82-83 SALT1_L, SALT1_H; 86-87 SALT0_L, SALT0_H";

// The counter registers of the logic recorders.
constexpr std::string_view LogicRamRows = "47 LC_CNT; 59-60 PLR_H, PLR_L";

// Registers 80-87 of the pitch-and-roll recorders. Both the TesselPRNr and the TesselLogicPRNr
// entries apply it over the Tessel-line names.
constexpr std::string_view PitchRollRamRows =
    "80-87 TEMP_L, TEMP_H, PRESS_L, PRESS_H, PITCH_L, PITCH_H, ROLL_L, ROLL_H";

// The tilt recorders with a compass (comp-tilt, magnetic, GeoMag).
constexpr std::string_view CompassTiltRamRows =
    "59-60 DEG_REF, DEG_CNT; "
    "80-87 TEMP_L, TEMP_H, PRESS_L, PRESS_H, TiltX_L, TiltX_H, TiltY_L, TiltY_H; "
    "106-112 U_L/DAY, U_H/MONTH, V_L/YEAR, V_H/SEC, W_L/MIN, W_H/HOUR, ADS_R/WDAY; "
    "116 ADS_W/TEST; "
    "119-121 TiltZ_L, TiltZ_H, TEST1";

// The RF temperature recorders (hulmaRF, irvaRF).
constexpr std::string_view RfRamRows = "60 RFD_REF; 76 RFD_CNT";

// Differences from the Tessel-line RAM layout, at or above the type's
// firmware thresholds. The sarvo-F has none; the sonic's older firmware
// follows with the rules.
constexpr register_layouts::TTypeRows TesselLineRamDifferenceRows[] = {
    {TesselSarvoRNr,
        "121-122 ------- (each); "
        "124 LAdr_P; "
        "126 CRC"},
    {TesselHulmaNr, StartCounterRamRows},
    {TesselZervaNr,
        "119-120 LASTROM, TEST1"},
    {TesselCTDNr, SalinityRamRows},
    {TesselGPSNr,
        "32-38 FLGX/TEST1, ITCV, MCNTH, MCNTG, MCNTM, MCNTS, RGPSCNT; "
        "40-41 R_MCNTH, R_MCNTG; "
        "46-47 S3/SDHRT, RoundT; "
        "59-60 FLAG2, HDNSREF; "
        "84-91 B0SA/S1PCN, B1SA/B2SA, NUMBER, TDATA, S1, S2, T/LCBASE, MT; "
        "92-94 TX1 … TX3; "
        "95-97 RX1 … RX3; "
        "98-114 E2PSCNT, E2PTCNT, E2PRCNT, ADTCNT, DAY/LCADD, MON/SPORNR, YEAR/SPOK, SEC, MIN, HOUR, SPCNT, TXC1, "
            "TXC2, RXC1, TEST, RC_CNT, RXCOUNT; "
        "115-118 GPSC1 … GPSC4; "
        "119-122 GPSCNT, GPSFLAG, COMP_H, COMP_L; "
        "124 LAdr_P; "
        "126 CRC/FLAG3; "
        "165-166 1_CNTH, 1_CNTG; "
        "172-173 2_CNTH, 2_CNTG; "
        "179-180 3_CNTH, 3_CNTG; "
        "186-187 4_CNTH, 4_CNTG; "
        "193-194 5_CNTH, 5_CNTG; "
        "200-201 6_CNTH, 6_CNTG; "
        "207-208 7_CNTH, 7_CNTG; "
        "231-238 GPSMC_L, GPSMC_H, GOODC_L, GOODC_H, IXC_H, IXC_M, IXC_N0, IXC_N1; "
        "270-301 T1_L /HG1_1, T1_H /HG1_2, T2_L /HG1_3, T2_H /HG1_4, T3_L /HG2_1, T3_H /HG2_2, T4_L /HG2_3, "
            "T4_H /HG2_4, T5_L /HG3_1, T5_H /HG3_2, T6_L /HG3_3, T6_H /HG3_4, T7_L /LG1_1, T7_H /LG1_2, T8_L /LG1_3, "
            "T8_H /LG1_4, T9_L /LG2_1, T9_H /LG2_2, T10_L/LG2_3, T10_H/LG2_4, T11_L/LG3_1, T11_H/LG3_2, T12_L/LG3_3, "
            "T12_H/LG3_4, T13_L/PSPOK, T13_H/CX, T14_L/EQC1, T14_H/EQC2, T15_L/ECC3, T15_H/EQC4, T16_L/EQC5, "
            "T16_H/EQC6; "
        "312-326 MP1_L/GC1_1, MP2_H/GC1_2, MP2_L/GC1_3, MP2_H/GC1_4, MP3_L/GC2_1, MP3_H/GC2_2, MP4_L/GC2_3, "
            "MP4_H/GC2_4, MP5_L/GCCPR, MP5_H/TWX, MP6_L/LGC_L, MP6_H/LGC_H, MP7_L/TDC_1, MP7_H/TDC_2, MP8_H/TDC_3"},
    {TesselLogicNr, LogicRamRows,
        "82-86 PRES1_L, PRES1_H, LCAdr_E, LCAdr_P, LCAdr_W; "
        "87-89 TDCnt_1 … TDCnt_3; "
        "119-122 LC, B0SA, B1SA, NU"},
    {TesselLogicCTDNr, LogicRamRows, SalinityRamRows,
        "107-108 Mon/RXCNT, Year/RTCnt; "
        "116-119 LC, LCAdr_E, LCAdr_P, LCAdr_W; "
        "120-122 TDCnt_1 … TDCnt_3"},
    {TesselPRNr, PitchRollRamRows},
    {TesselCompassNr,
        "59-60 DEG_REF, DEG_CNT"},
    {TesselLogicPRNr, PitchRollRamRows},
    {TesselIrvaNr, StartCounterRamRows},
    {TesselTiltNr,
        "59-60 DEG_REF, DEG_CNT; "
        "80-87 TEMP_L, TEMP_H, PRESS_L, PRESS_H, TiltX_L, TiltX_H, TiltY_L, TiltY_H; "
        "100-101 Z2, Z3; "
        "106-112 X1 /DAY, X2 /MONTH, X3 /YEAR, Y1 /SEC, Y2 /MIN, Y3 /HOUR, ADS_R/WDAY; "
        "116 ADS_W/TEST; "
        "119-121 TiltZ_L, TiltZ_H, TEST1"},
    {TesselCompTiltNr, CompassTiltRamRows},
    {TesselMagneticNr, CompassTiltRamRows},
    {TesselGeoMagNr, CompassTiltRamRows},
    {TesselKovraNr,
        "32 FLX/SR_MS; "
        "47 EAR_W; "
        "59-60 SONIC_L, SONIC_H; "
        "80-87 TEMP_L, TEMP_H, PRESS_L, PRESS_H, SR_LC, SRadr_E, SRadr_P, SRadr_A; "
        "112 WD/SR_GLC; "
        "116-122 RTCNT, RXCOUNT, DSPCNR, DSPINR, DSPVNR, TEST, TEST1"},
    {TesselBirdNr, StartCounterRamRows,
        "59-60 mxCnt, MxAdr; "
        "75-76 EMxAdr, EMxCnt; "
        "80-87 M1_L, M1_H, M2_L, M2_H, M3_L, M3_H, M4_L, M4_H; "
        "100-101 RE_Cnt, R2_Cnt; "
        "119 ARCNT; "
        "124 D_CNT"},
    {TesselHulmaRFNr, StartCounterRamRows, RfRamRows},
    {TesselIrvaRFnr, StartCounterRamRows, RfRamRows},
    {PTQuorvanNr, StartCounterRamRows, "350-456 unnamed"},
};

// The classic Vostrel types.
constexpr std::string_view ClassicVostrelRamRows[] = {
    "1-7 TMRO, PCL, STATUS, FSR, PORTA, PORTB, PORTC",
    "8-9 ------ (each)",
    "10-17 PCLATH, INTCON, PIR1, PIR2, TMR1L, TMR1H, T1CON, TMR2",
    "18-25 T2CON, SSPBUF, SSPCON, CCPR1L, CCPR1H, CCP1CON, RCSTA, TXREG",
    "26-33 RCREG, CCPR2L, CCPR2H, CCP2CON, ADRESH, ADCON0, FLAGX, MCNT0",
    "34-41 MCNT1, MCNTM, MCNTS, NCNT0, NCNT1, R_ITCV, R_MCNT0, R_MCNT1",
    "42-49 R_MCNTM, R_MCNTS, R_NCNT0, R_NCNT1, ITCV, SA_CNT, ADR_E, ADR_P",
    "50-57 ADR_W, NU, ADR_INC, FLAG, R_SAC, NU, TRIM, PR_CNT",
    "58-65 RM_CNT, E2PSCNT, E2PTCNT, RTCNT_L, RTCNT_H, MDI_ADR, TX, RX",
    "66-73 I2PAGE, I2RWADR, COUNT, TRDATA, GPDATA, RTCNT, D_IT1, R1",
    "74-81 R2, DAC_L, DAC_H, E2P_NR, E2P_R_ADR, E2P_W_ADR, TEMP1_L, TEMP1_H",
    "82-89 TEMP2_L, TEMP2_H, PRES1_L, PRES1_H, PRES2_L, PRES2_H, B0SA, B1SA",
    "90-95 NUMBER, TDATA, S1, S2, T, MT",
    "96-98 TX1 … TX3",
    "99-106 RX1, Ti1_L, Ti1_H, Ti2_L, Ti2_H, E2PRCNT, ADTCNT, DAY",
    "107-114 MONTH, YEAR, SEC, MIN, HOUR, NU, TXC1, TXC2",
    "115-122 RXC1, TEST, S3, ROUNDT, TDCOUNT, LASTROM, TEST1, E2PNR",
    "123-130 PCount, LAdr_P, LAdr_W, CRC, LCount, OPTION_REG, PLC, STATUS",
    "131-134 FSR, TRISA, TRISB, TRISC",
    "135-136 ------ (each)",
    "137-141 PCLATH, INTCON, PIE1, PIE2, PCON",
    "142-143 ----- (each)",
    "144-147 SSPCON2, PR2, SSPADD, SSPSTAT",
    "148-150 ------ (each)",
    "151-158 TXSTA, SPBRG, -----, REFCON, LVDCON, -----, ADRESL, ADCON1",
    "159-166 S_ITC, S_CNTH0, S_CNTH1, S_CNTM, S_CNTS, 1_ITC, 1_CNTH0, 1_CNTH1",
    "167-170 1_CNTM, 1_CNTS, 1_NCNT0, 1_NCNT1",
    "171 blank",
    "172-178 2_ITC, 2_CNTH0, 2_CNTH1, 2_CNTM, 2_CNTS, 2_NCNT0, 2_NCNT1",
    "179 blank",
    "180-183 DAC1_L, DAC1_H, DAC2_L, DAC2_H",
    "184-238 -------- (each)",
    "239-244 TMRO, PLC, STATUS, FSR, ------, PORTB",
    "245-247 ------ (each)",
    "248-249 PCLATH, INTCON",
    "250-269 ------ (each)",
    "270-277 MT1_L, MT2_H, MT2_L, MT2_H, MT3_L, MT3_H, MT4_L, MT4_H",
    "278-285 MT5_L, MT5_H, MT6_L, MT6_H, MT7_L, MT7_H, MT8_L, MT8_H",
    "286-293 MT9_L, MT9_H, MT10_L, MT10_H, MT11_L, MT11_H, MT12_L, MT12_H",
    "294-301 MT13_L, MT13_H, MT14_L, MT14_H, MT15_L, MT15_H, MT16_L, MT16_H",
    "302-309 MT17_L, MT17_H, MT18_L, MT18_H, MT19_L, MT19_H, MT20_L, MT20_H",
    "310-317 MT21_L, MT21_H, MT22_L, MT22_H, MT23_L, MT23_H, MT24_L, MT24_H",
    "318-325 MT25_L, MT25_H, MT26_L, MT26_H, MT27_L, MT27_H, MT28_L, MT28_H",
    "326-333 MT29_L, MT29_H, MT30_L, MT30_H, MT31_L, MT31_H, MT32_L, MT32_H",
    "334-341 ADCTEL, ADCTEH, E2PESL, E2PESH, E2PETL, E2PETH, E2PEAL, E2PEAH",
    "342-343 E2PERL, E2PERH",
    "344-349 ------- (each)",
};

// Differences from the classic Vostrel RAM layout for the orvi and the 3D.
constexpr std::string_view OrviRows =
    "51 MES_DEF; "
    "55 GM_MN; "
    "59-60 MC_CNT, L_ROM; "
    "62 DATAEND; "
    "71 RTCNT_H; "
    "100-103 RX2, RX3, E2PSCNT, E2PTCNT; "
    "112 WDAY";

// The Vostrel CTD and TD.
constexpr std::string_view VostrelCtdRamRows[] = {
    "1-7 Flag_Serial, Flag_Clk, Flag_TimOut, Flag_Proto, CLK_error, ADC_error, Flash_error",
    "8-10 NU",
    "11-12 DataIndex_1, DataIndex_2",
    "13-292 Data[  1] … Data[280]",
    "293-296 Flash_Adr_1 … Flash_Adr_4",
    "297-304 TempIn_L, TempIn_H, Temp_L, Temp_H, Cond_L, Cond_H, Cref_L, Cref_H",
    "305-312 Press_L, Press_H, ITCV, IC_0, IC_1, PSdef, Scnt, N_0",
    "313-320 N_1, MeasCnt_0, MeasCnt_1, BurstNext, Primary_0, Primary_1, Secondary, Flag_EFlash",
    "321-328 Flag_ADC, Flag_Meas_L, Flag_Meas_H, Flag_Vostre, SubTYPE, PTN, PSN, ITEM_0",
    "329-336 ITEM_1, P_DATE_D, P_DATE_M, P_DATE_Y, SW_VER, PCB_Arc, EEP_TYPE, C_DATE_D",
    "337-344 C_DATE_M, C_DATE_Y, C_NUM, BP_pr_L, BP_pr_H, I_DATE_D, I_DATE_M, I_DATE_Y",
    "345-352 I_Time_s, I_Time_m, I_Time_h, S_Year, S_Month, S_Day, S_Hour, S_Minute",
    "353-360 S_second, CRC_L, CRC_H, NU, Channel, PAN_L, PAN_H, Node_L",
    "361-368 Node_H, NU, PC_PORCNT, ABAR_L, ABAR_H, PCB_Pos, NSNR_L, NSNR_H",
    "369-371 PSSM, MODE, RUN_STAT",
    "372-375 ExF_ADR_0 … ExF_ADR_3",
    "376-378 MeasCnt_0 … MeasCnt_2",
    "379-386 FLAG, TRIM, PR_CNT, RM_CNT, Seq_Point, Sal_HL, S_Year, S_Month",
    "387-394 S_Day, S_Hour, S_Minute, 1_ITCV, 1_ICO, 1_IC1, 1_PSdef, 1_Scnt",
    "395-402 1_N0, 1_N1, 2_ITCV, 2_ICO, 2_IC1, 2_PSdef, 2_Scnt, 2_N0",
    "403-410 2_N1, 3_ITCV, 3_ICO, 3_IC1, 3_PSdef, 3_Scnt, 3_N0, 3_N1",
    "411-418 4_ITCV, 4_ICO, 4_IC1, 4_PSdef, 4_Scnt, 4_N0, 4_N1, 5_ITCV",
    "419-426 5_ICO, 5_IC1, 5_PSdef, 5_Scnt, 5_N0, 5_N1, 6_ITCV, 6_ICO",
    "427-434 6_IC1, 6_PSdef, 6_Scnt, 6_N0, 6_N1, 7_ITCV, 7_ICO, 7_IC1",
    "435-438 7_PSdef, 7_Scnt, 7_N0, 7_N1",
    "439-452 1_ISP … 14_ISP",
    "453-456 DAC1_L, DAC1_H, DAC2_L, DAC2_H",
};

// The heart-rate types and the Tarnel recorders.
constexpr std::string_view HeartRateRamRows[] = {
    "1-8 FlagHeartL, FlagHeartH, FlagMeasL, FlagMeasH, FlagProto, FlagTimeOu, FlagCLK, FlagEFlash",
    "9-16 FlagSerial, NextStep, NU, BadMCnt_L, BadMCnt_H, ExtMCnt_L, ExtMCnt_H, TempMatc_L",
    "17 TempMatc_H",
    "18-20 MeasBuff1 … MeasBuff3",
    "21-30 NU",
    "31-32 TickTimer1, TickTimer2",
    "33-38 NU",
    "39-41 PCPorCount, crc16-L, crc16-H",
    "42-45 DataAddr1 … DataAddr4",
    "46-53 Mode, RunStatus, ACT_ADR_E, ACT_ADR_P, ACT_ADR_W, MeasCountL, MeasCountH, SeqPtr",
    "54-61 PSN, INDFlag, PcCom, PorCounter, RMCounter, WrCountMax, RFDelay, Start_Year",
    "62-65 Start_Mont, Start_Day, Start_Hour, Start_Min",
    "66-79 Sequence01 … Sequence14",
    "80-84 Serial-L, Serial-H, PrimCountL, PrimCountH, SeconCount",
    "85-91 Interval1 … Interval7",
    "92 DecimCount",
    "93-96 Addecimat1 … Addecimat4",
    "97-108 RFBuffer01 … RFBuffer12",
    "109-114 RFCount-L, RFCount-H, Rx2Temp, WriteCount, EEPROMerr, CLKerror",
};

// Differences from the heart-rate RAM layout for the Tarnel Tx and Rx.
constexpr std::string_view TarnelRows =
    "1-2 FlagTarneL, FlagTarneH; "
    "6-15 FlagCLK, FlagEFlash, FlagSerial, NextStep, Test-TP11, Pulse_L, Pulse_H, P_Int_L, P_Int_H, Pack_Int; "
    "16-18 MeasBuff1 … MeasBuff3; "
    "19-38 Temp_L, Temp_H, Press_L, Press_H, T_range_l, T_range_h, P_range_l, P_range_h, Last_T11_l, "
        "Last_T11_h, Last_P11_l, Last_P11_h, Tx_Year, Tx_Month, Tx_Day, Tx_Hour, Tx_Min, MES_ADR_E, MES_Adr_P, "
        "MES_Adr_W; "
    "42-44 RAW_Addr1 … RAW_Addr3; "
    "45 NU; "
    "48-50 RAW_ADR_E, RAW_ADR_P, RAW_ADR_W; "
    "54 ISC_Cnt; "
    "57-58 POR_Cnt, RS_Cnt; "
    "60 TX_ID; "
    "82-95 PrimCnt_L, PrimCnt_H, SecondCnt, R_ITCV, R_IC0, R_IC1, R_PS-Def, R_S_cnt, R_N0, R_N1, Temp11_L, "
        "Temp11_H, Press11_L, Press11_H; "
    "96-101 TxBuffer_1 … TxBuffer_6; "
    "102-107 MES_1 … MES_6; "
    "108-111 MESCount-L, MESCount-H, TxCount-L, TxCount-H";

// Firmware rules of the Tessel-line RAM layout. Below the type's
// Crc16PacketVersion the older names stand where the layout has the newer ones.
constexpr std::string_view NewerCrcRows = "121-122 CRC_H, CRCBUF; 124 blank; 126 CRC_L";
// The names the CRC registers had before the type's Crc16PacketVersion. They replace the newer
// names only register by register, where the layout still holds the newer name.
constexpr std::string_view OlderCrcRows = "121-122 ------- (each); 124 LAdr_P; 126 CRC";
// Every register that NewerCrcRows and OlderCrcRows name: 121 and 122 from the first row, 124 and
// 126 from the others. Only these four are compared and renamed.
constexpr std::array<int, 4> CrcRenamedRegisters{121, 122, 124, 126};

// Same text as StartCounterRamRows. It is applied after the type's difference rows when the type
// has a NewFirmwareVersion other than 255 and the firmware reaches it.
constexpr std::string_view NewFirmwareRows = "33-35 M0, M1, Scnt; 40-42 R_M0, R_M1, R_Scnt";
// For a type with a NewFirmwareVersion threshold, these counter names are applied at 33-35 and
// 40-42 below that threshold, over whatever the difference rows set there.
constexpr std::string_view OlderFirmwareRows = "33-35 MCNT0, MCNT1, MCNTM; 40-42 R_MCNT0, R_MCNT1, R_MCNTM";

// Same text as the TesselKovraNr difference entry; it is applied to the Tessel sonic when its
// firmware is below 8.
constexpr std::string_view SonicBeforeFirmware8Rows =
    "32 FLX/SR_MS; "
    "47 EAR_W; "
    "59-60 SONIC_L, SONIC_H; "
    "80-87 TEMP_L, TEMP_H, PRESS_L, PRESS_H, SR_LC, SRadr_E, SRadr_P, SRadr_A; "
    "112 WD/SR_GLC; "
    "116-122 RTCNT, RXCOUNT, DSPCNR, DSPINR, DSPVNR, TEST, TEST1";

// Differs from the older sonic rows at 59-60, 100-101, 112 and 119. It is applied only when the
// firmware is exactly 8; from 9 on, neither sonic set is applied and the sonic keeps the names the
// earlier steps gave it.
constexpr std::string_view SonicFirmware8Rows =
    "32 FLX/SR_MS; "
    "47 EAR_W; "
    "59-60 LL_CNT, LevRef; "
    "80-87 TEMP_L, TEMP_H, PRESS_L, PRESS_H, SR_LC, SRadr_E, SRadr_P, SRadr_A; "
    "100-101 DSP_LC, DSP_LR; "
    "112 WDAY; "
    "116-122 RTCNT, RXCOUNT, DSPCNR, L_CNT, DSPVNR, TEST, TEST1";

// The multi-row layouts are checked while compiling, so a row that WellFormed rejects stops the
// build.
static_assert(WellFormed(TesselLineRamRows) && WellFormed(ClassicVostrelRamRows) && WellFormed(VostrelCtdRamRows)
              && WellFormed(HeartRateRamRows));
static_assert([] {
    for (const auto &difference : TesselLineRamDifferenceRows)
        WellFormed(difference.Rows) && WellFormed(difference.Block) && WellFormed(difference.MoreRows);
    return true;
}());
// The single-string rule rows are checked the same way.
static_assert(WellFormed(OrviRows) && WellFormed(TarnelRows) && WellFormed(NewerCrcRows) && WellFormed(OlderCrcRows)
              && WellFormed(NewFirmwareRows) && WellFormed(OlderFirmwareRows)
              && WellFormed(SonicBeforeFirmware8Rows) && WellFormed(SonicFirmware8Rows));

// Literal names are padded to ten characters, the Vostrel CTD's to eleven.
constexpr int RamNameWidth = 10;
// Chosen in RamRegisterNames for the types in VostrelCtdLayoutTypes; every other layout uses
// RamNameWidth.
constexpr int VostrelCtdRamNameWidth = 11;

// A threshold of 255 is never reached, not even by firmware 255. Otherwise, e.g., firmware 12
// reaches threshold 10 and firmware 9 does not.
bool Reaches(std::uint8_t firmware, std::uint8_t threshold)
{
    return threshold != 255 && firmware >= threshold;
}

bool UsesHeartRateRam(TLoggerType type)
{
    return HeartLayoutTypes[type];
}

// A type in both TesselLineTypes and HeartLayoutTypes uses the heart-rate layout. PTQuorvanNr is
// added by name, so it uses the Tessel line even outside TesselLineTypes.
bool UsesTesselLineRam(TLoggerType type)
{
    return (TesselLineTypes[type] && !UsesHeartRateRam(type)) || type == PTQuorvanNr;
}

// Applies the Tessel-line base, then every difference entry for the type in table order, then the
// firmware rules, each set over the earlier ones. The order of these steps decides which name a
// register ends with.
void NameTesselLineRam(TRegisterNames &result, const TRegisterMapVariant &variant)
{
    const TLoggerType type = variant.Type;
    const std::uint8_t firmware = variant.FirmwareVersion;
    // Fills the caller's table, already sized to the type's RAM length plus one.
    TNameFiller names(result, RamNameWidth);
    names.Apply(TesselLineRamRows);
    // The loop does not stop at the first match: each entry with this type adds its Rows, Block
    // and MoreRows, in that order.
    for (const register_layouts::TTypeRows &difference : TesselLineRamDifferenceRows)
        if (difference.Type == type) {
            names.Apply(difference.Rows);
            names.Apply(difference.Block);
            names.Apply(difference.MoreRows);
        }

    // Below Crc16PacketVersion the four CRC registers go back to their older names, but only where
    // the name is still the one NewerCrcRows gives. Example: the Tessel GPS sets 126 to
    // "CRC/FLAG3" and 121 to "GPSCNT"; neither matches "CRC_L" or "CRC_H", so both stay. A
    // threshold of 255 is never reached, so such a type always gets this check.
    if (!Reaches(firmware, Crc16PacketVersion[type])) {
        // Scratch tables of the same size as result, so At(reg) addresses the same register in all
        // three.
        TRegisterNames newer(result.size());
        TRegisterNames older(result.size());
        TNameFiller newerNames(newer, RamNameWidth);
        TNameFiller olderNames(older, RamNameWidth);
        // NewerCrcRows repeats the base layout's names at 121, 122, 124 and 126, so a register
        // still equal to it was left alone by the type's differences. TesselSarvoRNr, whose entry
        // already holds the older names, comes out unchanged.
        newerNames.Apply(NewerCrcRows);
        olderNames.Apply(OlderCrcRows);
        for (const int reg : CrcRenamedRegisters)
            if (names.At(reg) == newerNames.At(reg))
                names.SetLiteral(reg, olderNames.At(reg));
    }
    // 255 marks a type without the start-counter rule; such types keep what the difference rows
    // put at 33-35 and 40-42. Any other value applies exactly one of the two sets.
    if (NewFirmwareVersion[type] != 255)
        names.Apply(Reaches(firmware, NewFirmwareVersion[type]) ? NewFirmwareRows : OlderFirmwareRows);
    // The sonic's rules come last, so they decide registers 32, 47, 59-60, 80-87, 112 and 116-122
    // below firmware 9, plus 100-101 at firmware 8.
    if (type == TesselSonicNr && firmware < 8)
        names.Apply(SonicBeforeFirmware8Rows);
    else if (type == TesselSonicNr && firmware == 8)
        names.Apply(SonicFirmware8Rows);
}

} // namespace

// The table has RAMLength + 1 entries, so the highest register, numbered RAMLength, has an entry;
// e.g. a RAMLength of 349 gives 350 entries.
TRegisterNames RamRegisterNames(const TRegisterMapVariant &variant)
{
    const TLoggerType type = variant.Type;
    const bool vostrelCtd = VostrelCtdLayoutTypes[type];
    TRegisterNames result(RecorderTypes[type].RAMLength + 1u);
    // The width is chosen from the Vostrel CTD test before any layout is picked.
    TNameFiller names(result, vostrelCtd ? VostrelCtdRamNameWidth : RamNameWidth);
    // When the filler reports no length, the table goes back unnamed.
    if (names.Length() == 0)
        return result;
    // The families are tested in this order and only the first match is applied, so a type in
    // several family tables takes the earliest layout; a type in none gets the table with no
    // names.
    if (ClassicVostrelTypes[type]) {
        names.Apply(ClassicVostrelRamRows);
        // The orvi and the 3D add their differences over the classic layout.
        if (type == VostrelOrviNr || type == Vostrel3DNr)
            names.Apply(OrviRows);
    } else if (vostrelCtd) {
        names.Apply(VostrelCtdRamRows);
    } else if (UsesHeartRateRam(type)) {
        names.Apply(HeartRateRamRows);
        // Tarnel types apply TarnelRows over the heart-rate layout.
        if (TarnelTypes[type])
            names.Apply(TarnelRows);
    } else if (UsesTesselLineRam(type)) {
        // The Tessel-line names are built on result by a filler of their own; the filler made here
        // goes unused in this branch.
        NameTesselLineRam(result, variant);
    }
    return result;
}

} // namespace pelagon
