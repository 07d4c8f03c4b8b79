/*
 * Writes text listings of a recorder's register files and a comparison of two of them. Each writer
 * first fills the shared RegisterNames table, then loads the source file through the main window's
 * loader, into ListingImage or, for the .MRD, the receive buffer. It lists registers 1 to
 * LoadedRegisterCount and commits the FileWriter, deleting the target file when the commit fails.
 * The writers release the name table once their listing is written. WriteDmdComparison loads two
 * files in a set order: the .MDD is copied into CompareImage before the .MED load overwrites
 * ListingImage, and the two are then compared over the type's ranges.
 */
#include "link/registers/register_listings.h"

#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "core/state/link_state.h"
#include "core/services/main_window_services.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "link/registers/register_map.h"
#include "platform/file_writer.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <vector>

namespace pelagon {

namespace {

// DmdRule is longer than Rule because it spans the extra MDD column. The bank headers and
// RamSeparator appear only in the banked RAM listing, and FormFeed closes a listing.
const QString Rule = QStringLiteral("   ---------------------------");
const QString DmdRule = QStringLiteral("   ----------------------------------");
const QString RamSeparator = QStringLiteral("   - - - - - - - - - - - - - -");
const QString RamBank1 = QStringLiteral("   - - - - - BANK 1 - - - - - - - - -");
const QString RamBank2 = QStringLiteral("   - - - - - BANK 2 - - - - - - - - -");
const QString FormFeed = QStringLiteral("\f");

// The registers a loaded file put into an image: what the file held, as far
// as the image, the type's length and the name table reach. The loaders accept
// the older, shorter images of some types, and a type whose length does not
// follow its old-image flag would otherwise list the stale rest of the image.
int LoadedRegisterCount(const QString &file, std::size_t imageSize, int typeLength)
{
    // Worked example: a 200-byte file, a 1025-entry image, a type length of 160 and a 161-entry
    // name table give min(200, 1025) = 200, then 160, then 160. The name table holds length + 1
    // entries because entry 0 is unused, hence the - 1. An empty table yields 0, so nothing is
    // listed.
    const qint64 fileSize = QFileInfo(file).size();
    const std::size_t nameCount = RegisterListings().RegisterNames.size();
    qint64 count = std::min<qint64>(fileSize, static_cast<qint64>(imageSize));
    count = std::min<qint64>(count, typeLength);
    count = std::min<qint64>(count, nameCount == 0 ? 0 : static_cast<qint64>(nameCount) - 1);
    return static_cast<int>(std::max<qint64>(count, 0));
}

const QString &NameOf(int reg)
{
    // Registers outside the table, including every register once the table is released, get this
    // empty name, so their lines carry only number and value.
    static const QString none;
    const TRegisterNames &names = RegisterListings().RegisterNames;
    if (reg < 1 || static_cast<std::size_t>(reg) >= names.size())
        return none;
    return names[static_cast<std::size_t>(reg)];
}

// "   <reg>" and the blanks that put the name after it.
QString RegisterColumn(int reg)
{
    // Register 5 gives "   5    " and register 42 gives "   42   ", so names line up for one- and
    // two-digit registers. Three-digit registers push the name one column to the right.
    return QStringLiteral("   ") + QString::number(reg) + (reg < 10 ? QStringLiteral("    ") : QStringLiteral("   "));
}

void AppendHead(FileWriter &writer)
{
    // Must follow writer.open, because the filename line reads the writer's path.
    writer.appendLine("");
    writer.appendLine("");
    writer.appendLine(QStringLiteral("   Filename: ") + writer.path());
}

// An older listing no longer matches the register file: when the new one
// cannot be written, none is left rather than a stale one.
bool Commit(FileWriter &writer)
{
    if (writer.commit())
        return true;
    // Removes the file at the listing's path, so the stale older listing goes as well.
    QFile::remove(writer.path());
    return false;
}

void ReleaseRegisterNames()
{
    RegisterListings().RegisterNames.clear();
}

// Only the .RDR writer passes this header. With StartMarker set, SeqNumber is the sequence's
// number; otherwise it is the last one known.
struct TRdrHeader {
    std::uint16_t SeqNumber = 0;
    bool StartMarker = false;
    TDateTime Now;
};

// NotLoaded is kept apart from NotWritten so that callers can tell "nothing was attempted" from a
// failed write.
enum class TListingResult { NotLoaded, NotWritten, Written };

// The .MET, .MDR and .RDR (the one with a header): the register file loaded
// into ListingImage and listed under the information image's names.
TListingResult WriteRegisterListing(const QString &fileName, const QString &sourceExtension,
                                    const QString &listingExtension, const std::optional<TRdrHeader> &header)
{
    // The names are built before loading because LoadedRegisterCount also caps the count by the
    // name table's size.
    BuildRegisterNames();
    const QString source = ChangeFileExt(fileName, sourceExtension);
    const QString listing = ChangeFileExt(fileName, listingExtension);
    CoreState &core = Core();
    // On a failed load the writer is never opened, so an existing listing is left as it is.
    if (!MainWindow().LoadListingImage(source))
        return TListingResult::NotLoaded;
    const int count = LoadedRegisterCount(source, core.ListingImage.size(), core.CurrentLogger.GetRIDLength());

    FileWriter writer;
    writer.open(listing);
    AppendHead(writer);
    // A header adds its two lines plus two blank lines; listings without a header get three blank
    // lines before the column heading.
    if (header) {
        const QString now = FormatDateTime(u"ddddd tt", header->Now);
        if (header->StartMarker) {
            writer.appendLine(QStringLiteral("   Sequence number: ") + QString::number(header->SeqNumber));
            writer.appendLine(QStringLiteral("   SNMS Time: ") + now);
        } else {
            // A sequence number of 0 is not written at all.
            if (header->SeqNumber > 0)
                writer.appendLine(QStringLiteral("   Last known sequence number: ")
                                  + QString::number(header->SeqNumber));
            writer.appendLine(QStringLiteral("   Creation Time: ") + now);
        }
        writer.appendLine("");
        writer.appendLine("");
    } else {
        writer.appendLine("");
        writer.appendLine("");
        writer.appendLine("");
    }
    writer.appendLine(QStringLiteral("   Reg.   Function    Value"));
    writer.appendLine(Rule);
    // ListingImage is indexed by register number, so its entry 0 is never listed.
    for (int reg = 1; reg <= count; ++reg)
        writer.appendLine(RegisterColumn(reg) + NameOf(reg) + QStringLiteral("    ")
                          + QString::number(core.ListingImage[reg]));
    writer.appendLine(Rule);
    writer.appendLine(FormFeed);
    return Commit(writer) ? TListingResult::Written : TListingResult::NotWritten;
}

// Both bounds are inclusive. A range whose First exceeds its Last, such as {1, 0}, covers no
// register.
struct TRange {
    int First;
    int Last;
};

// Evaluated at compile time: the listed types are set true and every other type keeps the table's
// default.
consteval TypeTable<bool> TypesOf(std::initializer_list<TLoggerType> types)
{
    TypeTable<bool> table;
    for (const TLoggerType type : types)
        table[type] = true;
    return table;
}

// The settings range of each type compared after the fixed ranges; the
// older images and the QV's firmware 1 are handled in SettingsRange.
struct TSettingsRangeRow {
    TypeTable<bool> Types;
    TRange Range;
};

// Each type appears in at most one row, so the order of the rows does not change the result.
constexpr TSettingsRangeRow SettingsRangeRows[] = {
    {TypesOf({VostrelOrviNr, Vostrel3DNr}), {90, 149}},
    {TypesOf({VostrelQVnr, VostrelJXnr, VostrelLCnr}), {90, 475}},
    {TypesOf({TesselSarvoNr, TesselSarvoRNr, TesselHulmaNr, TesselZervaNr, TesselSonicNr, TesselSarvoFNr,
              TesselIrvaNr, TesselKovraNr, TesselBirdNr}),
     {140, 319}},
    {TypesOf({TesselCTDNr}), {140, 731}},
    {TypesOf({TesselGPSNr}), {194, 399}},
    {TypesOf({TesselLogicNr, TesselLogicPRNr}), {140, 349}},
    {TypesOf({TesselLogicCTDNr}), {140, 731}},
    {TypesOf({TesselPRNr, TesselCompassNr, TesselTiltNr, TesselCompTiltNr}), {140, 575}},
    {TypesOf({TesselMagneticNr}), {140, 831}},
    {TypesOf({TesselGeoMagNr}), {140, 1022}},
    {TypesOf({VostrelCTDnr, VostrelTDNr}), {140, 1156}},
    {TypesOf({PTQuorvanNr}), {140, 1024}},
    {TypesOf({TesselHeartNr, TesselHulmaRFNr, TesselHeartRFnr, TesselIrvaRFnr, ltHalvane, TesselSarvoHRTnr,
              TarnelTxNr, TarnelRxNr}),
     {90, 149}},
};

// The special cases are checked before the table because they override the range of their type's
// row. A type in no row gets {1, 0}, and nothing of its settings is compared.
TRange SettingsRange(TLoggerType type, std::uint8_t firmware, const CoreState &core)
{
    if (type == VostrelQVnr && firmware == 1)
        return {90, 397};
    if (type == TesselCTDNr && core.OldImageCTD)
        return {140, 475};
    if (type == TesselMagneticNr && core.OldImageMagnetic)
        return {140, 575};
    for (const TSettingsRangeRow &row : SettingsRangeRows)
        if (row.Types[type])
            return row.Range;
    return {1, 0};
}

// The ranges the comparison covers, in the order their differences are listed.
std::vector<TRange> ComparedRanges(TLoggerType type, std::uint8_t firmware, const CoreState &core)
{
    // Every type compares registers 1 to 15 and the interval range from 61. A Tessel-line GPS
    // recorder, for example, gets {1, 15}, {61, 160}, {165, 171} and {194, 399}.
    std::vector<TRange> ranges{{1, 15}};
    if (ClassicVostrelTypes[type])
        ranges.push_back({54, 56});
    int intervalEnd = 80;
    if (TesselLineTypes[type])
        intervalEnd = type == TesselGPSNr ? 160 : SoundTypes[type] ? 139 : 132;
    else if (UsbTypes[type])
        intervalEnd = 132;
    ranges.push_back({61, intervalEnd});
    if (type == TesselGPSNr)
        ranges.push_back({165, 171});
    ranges.push_back(SettingsRange(type, firmware, core));
    return ranges;
}

} // namespace

bool WriteMetListing(const QString &fileName)
{
    const TListingResult result =
        WriteRegisterListing(fileName, QStringLiteral(".MED"), QStringLiteral(".MET"), std::nullopt);
    // When the .MED could not be loaded, the name table is left as it is. Once it has loaded, the
    // table is released whether or not the write succeeded.
    if (result == TListingResult::NotLoaded)
        return false;
    ReleaseRegisterNames();
    return result == TListingResult::Written;
}

void WriteMdrListing(const QString &fileName)
{
    // The .MDR writer releases the name table only after a successful write.
    if (WriteRegisterListing(fileName, QStringLiteral(".MDD"), QStringLiteral(".MDR"), std::nullopt)
        == TListingResult::Written)
        ReleaseRegisterNames();
}

void WriteRdrListing(const QString &fileName, std::uint16_t seqNumber, bool startMarker)
{
    // Stamps the header with the current time; the four-argument form lets a caller supply the
    // time.
    WriteRdrListing(fileName, seqNumber, startMarker, Now());
}

void WriteRdrListing(const QString &fileName, std::uint16_t seqNumber, bool startMarker, TDateTime now)
{
    if (WriteRegisterListing(fileName, QStringLiteral(".RDD"), QStringLiteral(".RDR"),
                             TRdrHeader{seqNumber, startMarker, now})
        == TListingResult::Written)
        ReleaseRegisterNames();
}

void WriteDmdComparison(const QString &fileName)
{
    RegisterListingState &listings = RegisterListings();
    // Cleared first, so a load failure below leaves the count at 0 rather than a previous result.
    listings.MedMddMismatchCount = 0;
    BuildRegisterNames();
    CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.GetLoggerType();

    const QString mdd = ChangeFileExt(fileName, QStringLiteral(".MDD"));
    if (!MainWindow().LoadListingImage(mdd))
        return;
    const int mddCount = LoadedRegisterCount(mdd, core.ListingImage.size(), core.CurrentLogger.GetRIDLength());
    // The .MDD registers must be copied out now, because loading the .MED next reuses
    // ListingImage.
    if (core.CompareImage.size() < static_cast<std::size_t>(mddCount))
        core.CompareImage.resize(static_cast<std::size_t>(mddCount));
    std::copy_n(core.ListingImage.data(), mddCount, core.CompareImage.data());

    const QString med = ChangeFileExt(fileName, QStringLiteral(".MED"));
    if (!MainWindow().LoadListingImage(med))
        return;
    const int medCount = LoadedRegisterCount(med, core.ListingImage.size(), core.CurrentLogger.GetRIDLength());
    // Only registers both files held are compared.
    const int count = std::min(mddCount, medCount);

    struct TDifference {
        int Reg;
        std::uint8_t Med;
        std::uint8_t Mdd;
    };
    std::vector<TDifference> differences;
    // Indexed by register number, hence count + 1 entries.
    std::vector<bool> compared(static_cast<std::size_t>(count) + 1, false);
    // The ranges are walked in ComparedRanges order, so the differences are listed in that order
    // rather than strictly by register number.
    for (const TRange &range : ComparedRanges(type, core.CurrentLogger.FirmwareVersion, core)) {
        for (int reg = std::max(range.First, 1); reg <= std::min(range.Last, count); ++reg) {
            // Ranges can overlap (the heart-rate types); a register counts once.
            if (compared[static_cast<std::size_t>(reg)])
                continue;
            compared[static_cast<std::size_t>(reg)] = true;
            if (core.ListingImage[reg] != core.CompareImage[reg])
                differences.push_back({reg, core.ListingImage[reg], core.CompareImage[reg]});
        }
    }
    listings.MedMddMismatchCount = static_cast<std::uint16_t>(differences.size());
    // With no differences, no .DMD is written and the function returns here.
    if (differences.empty())
        return;

    FileWriter writer;
    writer.open(ChangeFileExt(fileName, QStringLiteral(".DMD")));
    AppendHead(writer);
    writer.appendLine("");
    writer.appendLine("");
    writer.appendLine("");
    writer.appendLine(QStringLiteral("   Error Reg.   Function    MED   MDD"));
    writer.appendLine(DmdRule);
    // Each line gives the register, its name, the .MED value and then the .MDD value.
    for (const TDifference &difference : differences)
        writer.appendLine(RegisterColumn(difference.Reg) + NameOf(difference.Reg) + QStringLiteral("    ")
                          + QString::number(difference.Med) + QStringLiteral("    ")
                          + QString::number(difference.Mdd));
    writer.appendLine(Rule);
    // The footer repeats the count stored in MedMddMismatchCount.
    writer.appendLine(QStringLiteral("   Number of Errors: ") + QString::number(differences.size()));
    writer.appendLine(FormFeed);
    if (Commit(writer))
        ReleaseRegisterNames();
}

bool WriteMrtListing(const QString &fileName)
{
    BuildRamRegisterNames();
    const QString mrd = ChangeFileExt(fileName, QStringLiteral(".MRD"));
    if (!MainWindow().LoadMrdFile(mrd))
        return false;
    const TLoggerType type = Core().CurrentLogger.GetLoggerType();
    const RegisterImage &ram = Link().ReceiveBuffer;
    const int count = LoadedRegisterCount(mrd, ram.size(), RecorderTypes[type].RAMLength);

    // Every type except the heart-layout and Vostrel CTD layout types gets bank headers before
    // registers 128 and 239, and separators after registers 31, 67, 158 and 269.
    const bool banked = !HeartLayoutTypes[type] && !VostrelCtdLayoutTypes[type];

    FileWriter writer;
    writer.open(ChangeFileExt(fileName, QStringLiteral(".MRT")));
    AppendHead(writer);
    writer.appendLine("");
    writer.appendLine("");
    writer.appendLine("");
    writer.appendLine(QStringLiteral("   Reg.   Function    Value"));
    writer.appendLine(Rule);
    for (int reg = 1; reg <= count; ++reg) {
        if (banked && reg == 128)
            writer.appendLine(RamBank1);
        if (banked && reg == 239)
            writer.appendLine(RamBank2);
        // The gap narrows as the number grows, so every name starts at the same column. Register 7
        // gives "   7      ", register 42 gives "   42     " and register 128 gives "   128    ",
        // each 10 characters wide.
        const QString gap = reg < 10 ? QStringLiteral("      ") : reg < 100 ? QStringLiteral("     ")
                                                                           : QStringLiteral("    ");
        writer.appendLine(QStringLiteral("   ") + QString::number(reg) + gap + NameOf(reg) + QStringLiteral("    ")
                          + QString::number(ram[reg]));
        if (banked && (reg == 31 || reg == 67 || reg == 158 || reg == 269))
            writer.appendLine(RamSeparator);
    }
    writer.appendLine(Rule);
    const bool written = Commit(writer);
    // The RAM names are released whether or not the commit succeeded.
    ReleaseRegisterNames();
    return written;
}

} // namespace pelagon
