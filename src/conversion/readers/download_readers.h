#pragma once

#include "conversion/readers/dad_source.h"
#include "core/model/logger_type.h"
#include "core/util/kelvara_utils.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace pelagon {

class FileWriter;

// A download value line that a reader cannot go on without ends the pass.
class EDadValueError : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};

// The value a bad line gives in the sample bytes.
inline constexpr std::uint16_t BadDadValue = 999;

// How the memory of a recorder is split into banks, and which filler values
// follow each bank's data.
enum class TBankCheck : std::uint8_t { None, Mem32K, Mem64K, Orvi, Default, Sarvo, Large, Hulma, Sonic, Tilt };

// The bank-end check that a recorder type and firmware use.
TBankCheck BankCheckFor(TLoggerType type, std::uint8_t firmware);
// The types whose .DAC has one line per measurement.
bool OneMeasurementPerDacLine(TLoggerType type);
// Measurements per .DAC line of the type (10 for an Orvi from firmware 22).
int DacMeasurementsPerLine(TLoggerType type, std::uint8_t firmware);

// The channels that a block of a multi-channel download carries.
struct TChannelSet {
    std::array<bool, 9> Present{}; // index 1..8
    int ActiveCount = 0;
    bool HeaderRead = false;
};

// Decoded samples of a 10-bit heart-rate group.
std::array<std::uint16_t, 4> DecodeTenBitQuad(std::span<const std::uint16_t, 5> b);

// A heart-rate burst: groups of four ten-bit samples.
inline constexpr int HeartBurstGroups = 150;
inline constexpr int HeartBurstSamples = 4 * HeartBurstGroups;

// Reads the records of one download for one conversion pass, echoes the raw
// values into the .DAC and steps over the filler values at each bank end.
// The echo goes to dac when one is given.
class TDownloadReader {
public:
    TDownloadReader(TDadSource &source, FileWriter *dac, TLoggerType type, std::uint8_t firmware);

    // Records. Each returns false when the download ends before the record is
    // complete; the values read so far stay in B. continues: the record goes
    // on with the current measurement instead of beginning one.
    bool ReadDadTriple(bool continues = false);
    bool ReadDadPair(bool continues = false);
    bool ReadDadQuint(bool continues = false);
    // A bad line raises EDadValueError.
    bool ReadDadQuad(bool continues = false);
    bool ReadDadSextet(bool continues = false);
    bool ReadDadDecade(bool continues = false);
    bool ReadDadSextetMarked(bool continues = false);
    bool ReadDadOctet(bool continues = false);
    // Fills bytes (n+1 values, a bad line gives 255); returns how many were
    // read. Only a complete array is echoed and counted in ValuesRead.
    int ReadDadBytes(std::span<std::uint8_t> bytes, bool continues = false);

    // Ends the measurement's echo.
    void WriteDacLine(std::int32_t measNr);
    // The bank-end check of the recorder (after each measurement).
    void CheckBankEnd(bool readRest = false);
    void CheckBankEnd(TBankCheck check, bool readRest = false);

    // One heart-rate burst of 150 groups into the two burst files; the
    // measurement's time starts the burst clock at the first burst of the
    // pass. False when the download ends inside the burst.
    struct TBurstTime {
        int Year = 2000, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
    };
    bool ReadHeartBurst(std::int32_t measNr, const std::string &rowDateTime, const TBurstTime &measurementTime,
                        FileWriter *hat, FileWriter *has);

    // The channel-set header of a data block; false (with EndOfData set) when
    // the download is at its end.
    bool ReadChannelSetHeader(std::int32_t measNr, TChannelSet &channels);

    std::array<std::uint16_t, 10> B{}; // B1..B10 at 0..9
    // The echo of the measurement so far; built only when a .DAC is attached.
    std::string RawEchoLine;
    std::int64_t ValuesRead = 0;
    std::int32_t BankNumber = 1;
    std::int32_t BankLineCount = 0;
    std::int32_t EchoLineStart = 0;
    bool ErasedRecord = true;
    bool EndOfData = false;

private:
    enum class TBad : std::uint8_t { Substitute, Raise };
    // Reads values into B[first..first+count); false at the end of the download.
    bool ReadValues(int first, int count, bool continues, TBad bad);
    template <typename T>
    void EchoValues(const T *values, int count, bool startsRecord, bool continues);
    bool AllErased(int count) const;
    void TiltCheck();
    void WriteDac(std::string_view text);
    void EndDacLine();

    TDadSource &source_;
    FileWriter *dac_;
    TLoggerType type_;
    std::uint8_t firmware_;
    int perLine_;
    bool burstClockSet_ = false;
    std::int64_t burstDay_ = 0; // days since 1899-12-30
    std::int32_t burstSecond_ = 0;
};

} // namespace pelagon
