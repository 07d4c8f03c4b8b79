/*
 * Reads the decimal values of a .DAD download in record-sized groups into B, echoes them as .DAC
 * text and steps over the filler values that end each memory bank. Each ReadDad* call goes through
 * ReadValues, which takes plain lines through TDadSource's in-block fast path and other lines
 * through Next, then appends the record's echo to RawEchoLine. WriteDacLine moves that echo into
 * the .DAC behind a position column, and CheckBankEnd compares BankLineCount with the layout that
 * BankCheckFor and LayoutFor give for the type, firmware and bank. The public counters ValuesRead,
 * BankLineCount, BankNumber and EchoLineStart are state shared by all these steps.
 */
#include "conversion/readers/download_readers.h"

#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"
#include "platform/date_time.h"
#include "platform/file_writer.h"
#include "platform/short_copy.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace pelagon {

namespace {

// Right-aligned in width characters, as Pascal's Str(value:width).
void AppendPadded(std::string &out, std::int64_t value, int width)
{
    // 24 bytes hold any int64 in decimal, sign included, so to_chars cannot fail here; a width of
    // 0 or less means no padding.
    char digits[24];
    // The length is the distance from the buffer start to the end pointer that to_chars returns.
    const auto length = static_cast<int>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    if (length < width)
        out.append(static_cast<std::size_t>(width - length), ' ');
    out.append(digits, static_cast<std::size_t>(length));
}

// The same at p; gives the end. Two lines of the listing take it for every
// measurement: the digits go straight to their places, written backwards
// from the last two at a time (put together elsewhere and copied, they
// would be read back before the stores that made them are done).
char *PutPadded(char *p, std::int64_t value, int width)
{
    // Two-digit decimal strings for 0 to 99; the pair for n starts at offset 2*n.
    static constexpr char Pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
    // The magnitude is taken in unsigned arithmetic, so INT64_MIN is negated without signed
    // overflow.
    std::uint64_t u = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // A negative value starts one character longer to leave room for the minus sign.
    int length = value < 0 ? 2 : 1;
    // The cap at 20 stops the loop before power can overflow past 10^19. Example: -42 gives length
    // 2, then 42 >= 10 makes it 3, and 42 < 100 ends the loop.
    for (std::uint64_t power = 10; length < 20 && u >= power; power *= 10)
        ++length;
    // Continuing -42 with width 5: 3 < 5, so two blanks go first, giving "  -42".
    if (length < width)
        p = std::fill_n(p, width - length, ' ');
    char *const end = p + length;
    char *d = end;
    // Digits are written right to left in pairs, so no reversal is needed; d steps back two places
    // for each pair.
    for (; u >= 100; u /= 100) {
        d -= 2;
        std::memcpy(d, Pairs + 2 * (u % 100), 2);
    }
    // One or two digits remain: two go in as one pair, one goes in as a single character.
    if (u >= 10)
        std::memcpy(d - 2, Pairs + 2 * u, 2);
    else
        d[-1] = static_cast<char>('0' + u);
    // The sign goes at the first place after the padding, which the digits never reach because
    // length counted it.
    if (value < 0)
        *p = '-';
    return end;
}

// The most a line's position takes: a tab, two numbers and a blank.
constexpr std::size_t PositionBound = 1 + 24 + 1 + 24;

// Only the last two decimal digits are written, with a leading zero, so 7 gives "07" and 2024
// gives "24".
void AppendTwoDigits(std::string &out, int value)
{
    out.push_back(static_cast<char>('0' + (value / 10) % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

// QChar::toLatin1 gives 0 for a character outside Latin-1, so such a separator is written as a NUL
// byte.
char Latin1(QChar c)
{
    return static_cast<char>(c.toLatin1());
}

// The type's entry in LargeMemoryMinVersion is the lowest firmware with the large memory.
bool LargeMemory(TLoggerType type, std::uint8_t firmware)
{
    return firmware >= LargeMemoryMinVersion[type];
}

std::string BankLine(std::int32_t bank)
{
    return "------------  " + std::to_string(bank) + "  -----------------------------------";
}

// Where a bank's data ends and what follows it.
struct TBankLayout {
    // The bank line count at which the bank's data ends, compared according to MoreThan.
    std::int32_t End = 0;
    bool MoreThan = false; // the data ends when the count exceeds End, else when it reaches it
    // How many values after the data CheckBankEnd reads and echoes on the closing line.
    int Fillers = 0;
    // Set when the bank has no end to check, so CheckBankEnd returns before comparing counts.
    bool Never = false;
};

// Picks the end count and filler count for the bank being read: firstBank selects the layout of
// bank 1, and every later bank shares the second layout.
TBankLayout LayoutFor(TBankCheck check, TLoggerType type, std::uint8_t firmware, bool firstBank)
{
    const std::int32_t oldEnd = RecorderTypes[type].OldDataEnd;
    const std::int32_t dataEnd = DataEndAddress[type];
    const CoreState &core = Core();
    switch (check) {
    case TBankCheck::Mem32K:
        return firstBank ? TBankLayout{oldEnd - 2, false, 2} : TBankLayout{32765, false, 2};
    case TBankCheck::Mem64K:
        return firstBank ? TBankLayout{dataEnd - 2, false, 2} : TBankLayout{65533, false, 2};
    case TBankCheck::Orvi:
        return firstBank ? TBankLayout{32557, true, 0} : TBankLayout{32765, true, 1};
    case TBankCheck::Default: {
        // Every bank after the first ends once its count exceeds 32765, followed by one filler.
        if (!firstBank)
            return {32765, true, 1};
        std::int32_t end = oldEnd;
        // Older images of two types end bank 1 at fixed counts instead of the type's OldDataEnd.
        if (type == VostrelQVnr && core.OldImageQV)
            end = 32370;
        else if (type == TesselCTDNr && core.OldImageCTD)
            end = 32292;
        const bool fillers = type == VostrelOrviNr || (type == TesselCTDNr && !core.OldImageCTD)
                             || type == TesselPRNr || type == TesselCompassNr;
        return {end, false, fillers ? 2 : 0};
    }
    case TBankCheck::Sarvo:
        return firstBank ? TBankLayout{dataEnd - 2, false, 2} : TBankLayout{65533, true, 0};
    case TBankCheck::Large:
        return firstBank ? TBankLayout{dataEnd - 2, false, 1} : TBankLayout{65533, true, 0};
    case TBankCheck::Hulma:
        // A Hulma memory's second bank is marked Never, so no bank ends after bank 1.
        return firstBank ? TBankLayout{65213, true, 2} : TBankLayout{0, false, 0, true};
    case TBankCheck::Tilt: {
        if (!firstBank)
            return {65533, false, 2};
        const std::int32_t end = type == TesselMagneticNr && core.OldImageMagnetic ? 64960 : oldEnd;
        return {end - 2, false, 2};
    }
    case TBankCheck::Sonic: {
        const bool large = LargeMemory(type, firmware);
        if (firstBank)
            return {large ? dataEnd : oldEnd, false, 0};
        return {large ? 65533 : 32765, false, 0};
    }
    case TBankCheck::None:
        break;
    }
    // None, and any value not handled above, gives a layout that never ends a bank.
    return {0, false, 0, true};
}

} // namespace

bool OneMeasurementPerDacLine(TLoggerType type)
{
    return type == VostrelQVnr || type == VostrelCTDnr || type == VostrelJXnr || type == VostrelTDNr;
}

TBankCheck BankCheckFor(TLoggerType type, std::uint8_t firmware)
{
    // The checks are tried in order, and the first that matches wins: the logic, tilt and sound
    // type tables, then the Orvi firmware test, then the types without banks, and only after that
    // memory size.
    const bool large = LargeMemory(type, firmware);
    if (LogicTypes[type])
        return large ? TBankCheck::Mem64K : TBankCheck::Mem32K;
    if (TiltTypes[type])
        return TBankCheck::Tilt;
    if (SoundTypes[type])
        return TBankCheck::Sonic;
    if (type == VostrelOrviNr && firmware >= 22)
        return TBankCheck::Orvi;
    switch (type) {
    case TesselSarvoFNr:
    case TesselHeartNr:
    case VostrelCTDnr:
    case TesselHeartRFnr:
    case TesselSarvoHRTnr:
    case VostrelTDNr:
    // The USB recorders' memory has no bank starts: every value is data.
    case PTQuorvanNr:
        return TBankCheck::None;
    case TesselIrvaNr:
        if (large)
            return TBankCheck::None;
        break;
    default:
        break;
    }
    // Small-memory types that reach here share the Default layout; the large-memory ones are
    // sorted below.
    if (!large)
        return TBankCheck::Default;
    switch (type) {
    case TesselSarvoNr:
    case TesselZervaNr:
        return TBankCheck::Sarvo;
    case VostrelOrviNr:
    case TesselCTDNr:
    case TesselPRNr:
    case TesselCompassNr:
        return TBankCheck::Large;
    case TesselHulmaNr:
        return TBankCheck::Hulma;
    default:
        return TBankCheck::None;
    }
}

int DacMeasurementsPerLine(TLoggerType type, std::uint8_t firmware)
{
    // The max with 1 keeps perLine_ nonzero, since WriteDacLine divides by it.
    if (type == VostrelOrviNr && firmware >= 22)
        return 10;
    return std::max<int>(1, DacLineLength[type]);
}

std::array<std::uint16_t, 4> DecodeTenBitQuad(std::span<const std::uint16_t, 5> b)
{
    // The fifth byte holds the top two bits of each of the four samples, those of b[0] highest.
    // Example: b = {10,20,30,40,228} gives 10+3*256=778, 20+2*256=532, 30+1*256=286 and 40.
    const unsigned high = b[4];
    return {static_cast<std::uint16_t>(b[0] + 256 * ((high >> 6) & 3)),
            static_cast<std::uint16_t>(b[1] + 256 * ((high >> 4) & 3)),
            static_cast<std::uint16_t>(b[2] + 256 * ((high >> 2) & 3)),
            static_cast<std::uint16_t>(b[3] + 256 * (high & 3))};
}

TDownloadReader::TDownloadReader(TDadSource &source, FileWriter *dac, TLoggerType type, std::uint8_t firmware)
    : source_(source), dac_(dac), type_(type), firmware_(firmware), perLine_(DacMeasurementsPerLine(type, firmware))
{
}

void TDownloadReader::WriteDac(std::string_view text)
{
    // With no .DAC attached the echo calls do nothing; the reads and counters still run.
    if (dac_)
        dac_->append(text);
}

void TDownloadReader::EndDacLine()
{
    if (dac_)
        dac_->endLine();
}

namespace {

// A blank and the value right-aligned in three places, for every value
// below 1000: the echo of almost every value is one copy of four bytes.
struct TEchoTable {
    // Four characters per value with no terminator: a blank, then the value right-aligned in three
    // places.
    char Text[1000][4];
    constexpr TEchoTable() : Text{}
    {
        for (unsigned v = 0; v < 1000; ++v) {
            Text[v][0] = ' ';
            Text[v][1] = v >= 100 ? static_cast<char>('0' + v / 100) : ' ';
            Text[v][2] = v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ';
            Text[v][3] = static_cast<char>('0' + v % 10);
        }
    }
};
// Built at compile time by the constexpr constructor, so it costs nothing at run time.
constexpr TEchoTable EchoTable;

} // namespace

// The echo of a run of values: four blanks before the first value of a
// record, one before the others, each value right-aligned in three places.
// Built in one go on the stack; nothing is built when no .DAC is attached.
template <typename T>
void TDownloadReader::EchoValues(const T *values, int count, bool startsRecord, bool continues)
{
    // Returning early also skips clearing RawEchoLine, which is why the echo is built only when a
    // .DAC is attached.
    if (!dac_ || count <= 0)
        return;
    // A new record drops the previous record's echo; a continued record appends to it.
    if (startsRecord && !continues)
        RawEchoLine.clear();
    // Written straight into the line: put together beside it and appended,
    // the text would be read back before the stores that made it are done.
    const std::size_t from = RawEchoLine.size();
    // Space for the worst case: three leading blanks, plus a blank and up to ten digits of a
    // 32-bit value for each value. The string is cut back to the used length afterwards.
    RawEchoLine.resize(from + 3 + static_cast<std::size_t>(count) * 11);
    char *const start = RawEchoLine.data() + from;
    char *p = start;
    if (startsRecord) {
        // Three blanks plus the blank that leads each value give the four before a record's first
        // value.
        std::memcpy(p, "   ", 3);
        p += 3;
    }
    for (int i = 0; i < count; ++i) {
        // The value is echoed as unsigned 32-bit, so the table covers 0 to 999 and to_chars prints
        // the rest.
        const auto value = static_cast<std::uint32_t>(values[i]);
        if (value < 1000) {
            std::memcpy(p, EchoTable.Text[value], 4);
            p += 4;
        } else {
            *p++ = ' ';
            p = std::to_chars(p, p + 10, value).ptr;
        }
    }
    RawEchoLine.resize(from + static_cast<std::size_t>(p - start));
}

bool TDownloadReader::ReadValues(int first, int count, bool continues, TBad bad)
{
    std::uint16_t *out = B.data() + first;
    int i = 0;
    for (;;) {
        // NextPlain fills as many plain lines as the block holds and stops at the first line it
        // does not take, so the loop alternates with Next only at those lines.
        i += source_.NextPlain(out + i, count - i);
        if (i == count)
            break;
        // A line the plain parse does not take: another form, a bad line, a
        // block end or the end of the download.
        std::int32_t value = 0;
        const TDadLine line = source_.Next(value);
        if (line != TDadLine::Value) {
            // With Raise, or at the end of the download, the values read so far are echoed and
            // BankLineCount also counts the line that stopped the read.
            if (line == TDadLine::End || bad == TBad::Raise) {
                BankLineCount += i + 1;
                EchoValues(out, i, first == 0, continues);
                if (line == TDadLine::End)
                    return false;
                // The value number is 1-based within the pass; ValuesRead itself is only raised by
                // the callers once a record is complete.
                throw EDadValueError(QStringLiteral("Not a valid value in the download (value %1 of the pass)")
                                         .arg(ValuesRead + i + 1));
            }
            // With Substitute, a bad line stores 999 and the read goes on.
            value = BadDadValue;
        }
        // Values are narrowed to 16 bits, as NextPlain's cast to T does.
        out[i++] = static_cast<std::uint16_t>(value);
    }
    BankLineCount += count;
    EchoValues(out, count, first == 0, continues);
    return true;
}

bool TDownloadReader::AllErased(int count) const
{
    // 255 is the value erased memory reads as; only the first count entries of B are tested.
    return std::all_of(B.begin(), B.begin() + count, [](std::uint16_t b) { return b == 255; });
}

bool TDownloadReader::ReadDadTriple(bool continues)
{
    if (!ReadValues(0, 3, continues, TBad::Substitute))
        return false;
    ValuesRead += 3;
    return true;
}

bool TDownloadReader::ReadDadPair(bool continues)
{
    if (!ReadValues(0, 2, continues, TBad::Substitute))
        return false;
    ValuesRead += 2;
    return true;
}

bool TDownloadReader::ReadDadQuint(bool continues)
{
    if (!ReadValues(0, 5, continues, TBad::Substitute))
        return false;
    ValuesRead += 5;
    return true;
}

// A tilt record may straddle a bank end: the fillers lie between its values.
void TDownloadReader::TiltCheck()
{
    CheckBankEnd(TBankCheck::Tilt);
}

bool TDownloadReader::ReadDadQuad(bool continues)
{
    if (!ReadValues(0, 3, continues, TBad::Raise))
        return false;
    // Tilt records take the Tilt bank check between their values, since bank fillers may fall
    // inside a record.
    TiltCheck();
    if (!ReadValues(3, 1, continues, TBad::Raise))
        return false;
    TiltCheck();
    ValuesRead += 4;
    return true;
}

bool TDownloadReader::ReadDadSextet(bool continues)
{
    if (!ReadValues(0, 3, continues, TBad::Raise))
        return false;
    TiltCheck();
    if (!ReadValues(3, 3, continues, TBad::Raise))
        return false;
    TiltCheck();
    ValuesRead += 6;
    return true;
}

bool TDownloadReader::ReadDadDecade(bool continues)
{
    if (!ReadValues(0, 10, continues, TBad::Substitute))
        return false;
    if (AllErased(10))
        ErasedRecord = false;
    ValuesRead += 10;
    return true;
}

// A record cut short by the end of the download is not converted, whichever
// value it ends at.
bool TDownloadReader::ReadDadSextetMarked(bool continues)
{
    if (!ReadValues(0, 6, continues, TBad::Substitute))
        return false;
    if (AllErased(6))
        ErasedRecord = false;
    ValuesRead += 6;
    return true;
}

bool TDownloadReader::ReadDadOctet(bool continues)
{
    if (!ReadValues(0, 8, continues, TBad::Substitute))
        return false;
    // B[8] and B[9] are zeroed so an octet does not leave values from an earlier decade record in
    // B.
    B[8] = 0;
    B[9] = 0;
    if (AllErased(8))
        ErasedRecord = false;
    ValuesRead += 8;
    return true;
}

int TDownloadReader::ReadDadBytes(std::span<std::uint8_t> bytes, bool continues)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The bank line count is raised before each read, so the line that meets the end of the
        // download is counted too.
        ++BankLineCount;
        std::int32_t value = 0;
        const TDadLine line = source_.Next(value);
        if (line == TDadLine::End)
            return static_cast<int>(i);
        // A bad line gives 255, and a value is cut to its low eight bits.
        bytes[i] = line == TDadLine::Bad ? std::uint8_t{255} : static_cast<std::uint8_t>(value);
    }
    EchoValues(bytes.data(), static_cast<int>(bytes.size()), true, continues);
    ValuesRead += static_cast<std::int64_t>(bytes.size());
    return static_cast<int>(bytes.size());
}

void TDownloadReader::WriteDacLine(std::int32_t measNr)
{
    // The position lambda is used only when a multi-measurement line wraps.
    const bool wholeLines = OneMeasurementPerDacLine(type_);
    auto appendPosition = [&](std::string &out) {
        out.push_back('\t');
        AppendPadded(out, measNr, 5);
        out.push_back(' ');
        AppendPadded(out, ValuesRead, 7);
    };
    // The first measurement and every measurement of a one-per-line type open a new .DAC line.
    if (measNr == 1 || wholeLines) {
        // A line that starts here: its position, four blanks and the echo go
        // straight into the file's buffer, ended unless more echo follows.
        if (dac_) {
            // Logic types keep the line open so that the echo of later measurements joins it.
            const bool endsHere = wholeLines && !LogicTypes[type_];
            const std::string &lineEnd = dac_->lineEnd();
            // Room is reserved for the largest possible line; rowEnd then commits only up to p.
            char *p = dac_->rowSpace(PositionBound + 4 + RawEchoLine.size() + lineEnd.size());
            *p++ = '\t';
            p = PutPadded(p, measNr, 5);
            *p++ = ' ';
            p = PutPadded(p, ValuesRead, 7);
            p = std::fill_n(p, 4, ' ');
            p = std::copy(RawEchoLine.begin(), RawEchoLine.end(), p);
            if (endsHere)
                p = std::copy(lineEnd.begin(), lineEnd.end(), p);
            dac_->rowEnd(p);
        }
        // Later measurements count their place on the line from here.
        EchoLineStart = measNr;
        RawEchoLine.clear();
        return;
    }
    if (LogicTypes[type_]) {
        WriteDac(RawEchoLine);
    } else {
        // Other types wrap every perLine_ measurements. Example: with perLine_ 10 and
        // EchoLineStart 1, measurement 11 gives past 10, which ends the line and starts a new one
        // headed by 11's position, while measurement 5 gives past 4 and is appended.
        const std::int32_t past = measNr - EchoLineStart;
        if (past > 0 && past % perLine_ == 0) {
            EndDacLine();
            std::string head;
            appendPosition(head);
            WriteDac(head);
            WriteDac(RawEchoLine);
            EchoLineStart = measNr;
        } else {
            WriteDac(RawEchoLine);
        }
    }
    RawEchoLine.clear();
}

void TDownloadReader::CheckBankEnd(bool readRest)
{
    // Uses the type's own check; record readers can pass another check, as the tilt records do.
    CheckBankEnd(BankCheckFor(type_, firmware_), readRest);
}

void TDownloadReader::CheckBankEnd(TBankCheck check, bool readRest)
{
    if (check == TBankCheck::None)
        return;
    // Bank 1 has its own layout, and every later bank shares the second one.
    const TBankLayout layout = LayoutFor(check, type_, firmware_, BankNumber == 1);
    if (layout.Never)
        return;
    // Example: a Mem32K bank 2 has End 32765 without MoreThan, so it ends once BankLineCount
    // reaches 32765, whereas Orvi's 32765 with MoreThan ends it at 32766.
    if (layout.MoreThan ? BankLineCount <= layout.End : BankLineCount < layout.End)
        return;

    std::string text;
    if (check == TBankCheck::Sonic) {
        // The measurement's echo first; the rest of the bank follows the bank line.
        std::string rest;
        if (readRest) {
            const bool large = LargeMemory(type_, firmware_);
            // The line count at which the current Sonic bank's remaining values stop.
            const std::int32_t last = BankNumber == 1 ? (large ? 64722 : 31936) : (large ? 65535 : 32767);
            // Reading stops early at the end of the download. ValuesRead counts these lines, but
            // BankLineCount does not, since it is reset below.
            for (std::int32_t n = BankLineCount; n < last && !source_.AtEnd(); ++n) {
                std::int32_t value = 0;
                const TDadLine line = source_.Next(value);
                rest += "    ";
                // A bad line is echoed as 999.
                AppendPadded(rest, line == TDadLine::Value ? value : BadDadValue, 3);
                ++ValuesRead;
            }
        }
        EndDacLine();
        BankLineCount = 0;
        ++BankNumber;
        // The bank line shows the number of the bank that now starts, for example 2 after bank 1
        // ends.
        WriteDac(BankLine(BankNumber));
        if (!rest.empty()) {
            WriteDac("\t");
            WriteDac(rest);
        }
        EndDacLine();
        return;
    }

    if (check == TBankCheck::Hulma) {
        EndDacLine();
        // After Hulma's bank 1 the dividing text is written, and bank 2 is then marked Never in
        // LayoutFor.
        WriteDac("----- Not used ------------");
        EndDacLine();
    }
    // Filler values are read and echoed but not stored in B; fewer are read if the download ends.
    for (int i = 0; i < layout.Fillers && !source_.AtEnd(); ++i) {
        std::int32_t value = 0;
        const TDadLine line = source_.Next(value);
        const std::int32_t shown = line == TDadLine::Value ? value : BadDadValue;
        // Large memories mark each filler with "-- ", and the others indent it with four blanks.
        text += check == TBankCheck::Large ? "-- " : "    ";
        AppendPadded(text, shown, 3);
        ++ValuesRead;
    }
    text += " ------------";
    WriteDac(text);
    EndDacLine();
    BankLineCount = 0;
    ++BankNumber;
    WriteDac(BankLine(BankNumber));
    EndDacLine();
}

bool TDownloadReader::ReadHeartBurst(std::int32_t measNr, const std::string &rowDateTime,
                                     const TBurstTime &measurementTime, FileWriter *hat, FileWriter *has)
{
    WriteDac("  Burst-" + std::to_string(measNr) + " ---------------");
    EndDacLine();
    // The clock is set once per reader from the first burst's time, and later bursts go on from
    // where the previous one stopped.
    if (!burstClockSet_) {
        TDateTime day;
        // A date that cannot be encoded falls back to 1 January 2000.
        if (!TryEncodeDate(measurementTime.Year, measurementTime.Month, measurementTime.Day, day))
            day = EncodeDate(2000, 1, 1);
        burstDay_ = static_cast<std::int64_t>(day.value);
        burstSecond_ = measurementTime.Hour * 3600 + measurementTime.Minute * 60 + measurementTime.Second;
        burstClockSet_ = true;
    }

    const CoreState &core = Core();
    const char sep = Latin1(core.DataFormat.DataColumnSeparator);
    const char decimal = core.DataFilePrefs.DecimalPointPref == 1 ? '.' : ',';
    const char dateSep = Latin1(core.DataFormat.DataDateSeparator);
    const char timeSep = Latin1(core.DataFormat.DataTimeSeparator);
    const bool monthFirst = core.DataFilePrefs.DateOrderPref == 1;
    const char joiner = core.DataFormat.JoinedDateTime ? ' ' : sep;

    std::string hatLine;
    std::string hasLine;
    int k = 0;
    for (int group = 0; group < HeartBurstGroups; ++group) {
        // Every fifth group begins a new echo line, and the others continue it.
        if (!ReadDadQuint(group % 5 != 0))
            return false;
        const auto samples = DecodeTenBitQuad(std::span<const std::uint16_t, 5>(B.data(), 5));
        // The echo of five groups, 25 values, is written as one .DAC line.
        if (group % 5 == 4) {
            WriteDac(RawEchoLine);
            EndDacLine();
            RawEchoLine.clear();
        }
        // The four samples of a group are emitted last first, while k rises across the whole
        // burst.
        for (int s = 3; s >= 0; --s, ++k) {
            const std::uint16_t sample = samples[static_cast<std::size_t>(s)];
            if (hat) {
                hatLine.clear();
                AppendPadded(hatLine, measNr, 0);
                hatLine.push_back(sep);
                hatLine += rowDateTime;
                hatLine.push_back(decimal);
                // k is written as three digits after the decimal sign: 5 gives "005" and 123 gives
                // "123".
                AppendPadded(hatLine, k / 100, 0);
                AppendTwoDigits(hatLine, k % 100);
                hatLine.push_back(sep);
                AppendPadded(hatLine, sample, 0);
                hat->appendLine(hatLine);
            }
            if (has) {
                int year = 0, month = 0, day = 0;
                // The date is decoded again for each sample because the day can roll over inside a
                // burst.
                DecodeDate(TDateTime(static_cast<double>(burstDay_)), year, month, day);
                hasLine.clear();
                AppendPadded(hasLine, measNr, 0);
                hasLine.push_back(sep);
                AppendTwoDigits(hasLine, monthFirst ? month : day);
                hasLine.push_back(dateSep);
                AppendTwoDigits(hasLine, monthFirst ? day : month);
                hasLine.push_back(dateSep);
                AppendTwoDigits(hasLine, year % 100);
                hasLine.push_back(joiner);
                AppendTwoDigits(hasLine, burstSecond_ / 3600);
                hasLine.push_back(timeSep);
                AppendTwoDigits(hasLine, burstSecond_ / 60 % 60);
                hasLine.push_back(timeSep);
                AppendTwoDigits(hasLine, burstSecond_ % 60);
                hasLine.push_back(sep);
                AppendPadded(hasLine, sample, 0);
                has->appendLine(hasLine);
            }
            // Each sample moves the clock on one second, and at 86400 the second wraps to 0 and
            // the day advances.
            if (++burstSecond_ == 86400) {
                burstSecond_ = 0;
                ++burstDay_;
            }
        }
    }
    WriteDac("----------------------");
    EndDacLine();
    return true;
}

bool TDownloadReader::ReadChannelSetHeader(std::int32_t measNr, TChannelSet &channels)
{
    // The header line is counted before the end test, so a download ending here still raises
    // BankLineCount.
    ++BankLineCount;
    if (source_.AtEnd()) {
        EndOfData = true;
        return false;
    }
    std::int32_t flags = 0;
    // A missing or bad header cannot be skipped, because it decides how the block is read, so it
    // throws.
    if (source_.Next(flags) != TDadLine::Value)
        throw EDadValueError(QStringLiteral("Not a valid channel header in the download (value %1 of the pass)")
                                 .arg(ValuesRead + 1));
    ++ValuesRead;
    // Ends the previous measurement's line; the header's flags and position start the next one.
    EndDacLine();
    std::string text = "\t    ";
    AppendPadded(text, flags, 3);
    text.push_back('\t');
    AppendPadded(text, measNr, 5);
    text.push_back(' ');
    AppendPadded(text, ValuesRead, 7);
    WriteDac(text);
    RawEchoLine.clear();
    EchoLineStart = measNr;

    channels = TChannelSet{};
    // Bits 0 to 7 of the flags mark channels 1 to 8. Example: flags 5 sets channels 1 and 3,
    // giving ActiveCount 2.
    for (int bit = 0; bit < 8; ++bit) {
        if ((flags >> bit) & 1) {
            channels.Present[static_cast<std::size_t>(bit + 1)] = true;
            ++channels.ActiveCount;
        }
    }
    channels.HeaderRead = true;
    return true;
}

} // namespace pelagon
