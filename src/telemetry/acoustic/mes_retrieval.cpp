/*
 * Reads the recorder's MES pages over a communication device, turns them into packages, and writes
 * them out as files, a data table and a chart. ReadAllPages drives the byte exchange: a start byte
 * that must be echoed, then per page up to MesPageAttempts reads answered with the next or again
 * byte, and finally an end byte once started. Packages and SaveAndShow rebuild the package stream
 * from the accepted pages. That stream skips the first data byte of page MesSkippedBytePage. The
 * free functions hold the page arithmetic and text formats, with no port involved.
 */
#include "telemetry/acoustic/mes_retrieval.h"

#include "core/images/checksums.h"
#include "core/images/tarnel_package.h"
#include "core/results/data_table.h"
#include "core/services/chart_services.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/kelvara_utils.h"
#include "link/device/link_object.h"
#include "platform/file_writer.h"
#include "telemetry/acoustic/tarnel_companion.h"

#include <algorithm>

namespace pelagon {

namespace {

// The stream index where the skipped byte would fall: offset 0 of page MesSkippedBytePage.
constexpr std::size_t SkippedStreamStart = MesSkippedBytePage * MesPageDataSize;

// Page and data offset of byte i of the package stream.
std::pair<std::size_t, std::size_t> StreamPosition(std::size_t i)
{
    if (i < SkippedStreamStart)
        return {i / MesPageDataSize, i % MesPageDataSize};
    // From that page on, the stream runs one byte behind the page data. i = SkippedStreamStart
    // gives j = 1, which is offset 1 of page MesSkippedBytePage. Then i = SkippedStreamStart +
    // MesPageDataSize - 1 gives j = MesPageDataSize, which is offset 0 of the next page, so only
    // that one byte is ever skipped.
    const std::size_t j = i - SkippedStreamStart + 1;
    return {MesSkippedBytePage + j / MesPageDataSize, j % MesPageDataSize};
}

void WriteWhole(const QString &path, const std::string &text)
{
    FileWriter file;
    file.open(path);
    file.append(text);
    // A failed commit becomes an EKelvaraError carrying the writer's text.
    if (!file.commit())
        throw EKelvaraError(file.errorText());
}

} // namespace

std::size_t MesStreamBytesIn(std::size_t pages)
{
    // One byte less once page index MesSkippedBytePage is among the pages; pages are counted from
    // 0, so that needs pages > MesSkippedBytePage.
    return pages * MesPageDataSize - (pages > MesSkippedBytePage ? 1 : 0);
}

std::size_t MesPagesFor(std::size_t packages)
{
    const std::size_t bytes = packages * MesPackageSize;
    // Rounds up to whole pages, then adds a page when the skipped byte leaves the last one a byte
    // short. The result is capped at MesMaxPages, so some packages may not fit.
    std::size_t pages = (bytes + MesPageDataSize - 1) / MesPageDataSize;
    if (MesStreamBytesIn(pages) < bytes)
        ++pages;
    return std::min(pages, MesMaxPages);
}

std::size_t MesMaxPackages()
{
    // Whole packages only; a partial package at the end of the last page is not counted.
    return MesStreamBytesIn(MesMaxPages) / MesPackageSize;
}

TMesPage MakeMesPage(std::size_t index, std::span<const std::uint8_t, MesPageDataSize> data)
{
    TMesPage page{};
    std::copy(data.begin(), data.end(), page.begin());
    // The trailer is the sequence byte for the index, then the CRC-16 of the data part as
    // Crc16WireBytes lays it out.
    page[MesPageDataSize] = MesSequenceByte(index);
    const auto crc = Crc16WireBytes(Crc16(data, static_cast<std::uint16_t>(MesPageDataSize), 0));
    page[MesPageDataSize + 1] = crc[0];
    page[MesPageDataSize + 2] = crc[1];
    return page;
}

bool MesPageValid(const TMesPage &page, std::size_t bytesRead, std::size_t index)
{
    // A short read or a wrong sequence byte rejects the page before any CRC is computed.
    if (bytesRead != MesPageSize || page[MesPageDataSize] != MesSequenceByte(index))
        return false;
    const std::uint16_t crc =
        Crc16(std::span<const std::uint8_t>(page.data(), MesPageDataSize), static_cast<std::uint16_t>(MesPageDataSize), 0);
    // The two trailer bytes are read high byte first: page[MesPageDataSize + 1] is the high byte.
    return crc == page[MesPageDataSize + 1] * 256 + page[MesPageDataSize + 2];
}

std::vector<TMesPackage> MesPackagesFromPages(std::span<const TMesPage> pages, std::size_t acceptedPages,
                                              std::size_t count)
{
    // Clamps both counts: pages beyond the buffer are ignored, and count cannot exceed the whole
    // packages the accepted pages hold, so every read stays inside accepted pages.
    acceptedPages = std::min(acceptedPages, pages.size());
    count = std::min(count, MesStreamBytesIn(acceptedPages) / MesPackageSize);
    std::vector<TMesPackage> packages(count);
    std::size_t i = 0;
    for (TMesPackage &package : packages)
        for (std::uint8_t &byte : package) {
            // i runs through the stream without resetting between packages, so one package may
            // span a page boundary.
            const auto [page, offset] = StreamPosition(i++);
            byte = pages[page][offset];
        }
    return packages;
}

std::string MesDamText(std::span<const TMesPackage> packages)
{
    std::string text;
    // Five characters per byte: up to three digits plus CR LF.
    text.reserve(packages.size() * MesPackageSize * 5);
    for (const TMesPackage &package : packages)
        for (std::uint8_t byte : package) {
            text += std::to_string(byte);
            text += "\r\n";
        }
    return text;
}

std::string MesHexText(std::span<const TMesPackage> packages)
{
    std::string text;
    text.reserve(packages.size() * 14);
    for (const TMesPackage &package : packages) {
        text += TarnelPackageToHex(DecodeTarnelPackage(package));
        text += "\r\n";
    }
    return text;
}

// pageBuffer_ always holds MesMaxPages pages, so ReadPage can index every page that MesPagesFor
// allows.
TRetrieveMESData::TRetrieveMESData(ICommunicationDevice &port, std::int32_t value, std::uint16_t packageCount)
    : port_(port), value_(value), packageCount_(packageCount), pageBuffer_(MesMaxPages)
{
}

void TRetrieveMESData::Send(std::uint8_t byte)
{
    port_.WriteSmall(std::span<const std::uint8_t>(&byte, 1));
}

bool TRetrieveMESData::StartTransfer()
{
    Send(MesStartByte);
    std::uint8_t answer = 0;
    // The recorder must echo the start byte; no reply or any other reply fails the start.
    if (port_.ReadSmall(std::span<std::uint8_t>(&answer, 1)) != 1 || answer != MesStartByte)
        return false;
    Send(MesNextByte);
    return true;
}

bool TRetrieveMESData::ReadPage(std::size_t index)
{
    TMesPage &page = pageBuffer_[index];
    // Cleared first, so bytes a short read does not reach are zero and not left over from an
    // earlier attempt.
    page.fill(0);
    bytesRead_ = static_cast<std::uint16_t>(port_.ReadLarge(page));
    return MesPageValid(page, bytesRead_, index);
}

void TRetrieveMESData::ReadAllPages()
{
    // Purged first, so stale input is not taken for the echo.
    port_.Purge();
    started_ = StartTransfer();
    if (!started_)
        return;
    pagesWanted_ = MesPagesFor(packageCount_);
    for (std::size_t k = 0; k < pagesWanted_; ++k) {
        bool accepted = false;
        // After a rejected read the again byte is sent, except after the last attempt, where the
        // loop ends and the end byte follows.
        for (int attempt = 1; attempt <= MesPageAttempts && !accepted; ++attempt) {
            accepted = ReadPage(k);
            if (accepted)
                Send(MesNextByte);
            else if (attempt < MesPageAttempts)
                Send(MesAgainByte);
        }
        if (!accepted)
            break; // the end byte below tells the recorder
        // pageCount_ counts only pages accepted one after another from page 0, which is the prefix
        // MesPackagesFromPages reads.
        ++pageCount_;
    }
    Send(MesEndByte);
}

std::vector<TMesPackage> TRetrieveMESData::Packages() const
{
    return MesPackagesFromPages(pageBuffer_, pageCount_, packageCount_);
}

QString TRetrieveMESData::SaveAndShow(const QString &measurementFile, const TCurrentLogger &recorder,
                                      const TMesForward &forward,
                                      const std::function<void(std::unique_ptr<TData>)> &showTable)
{
    // Without an echoed start, nothing is written or shown.
    if (!started_)
        return QStringLiteral("The recorder did not answer the start of the MES transfer: no files were written.");
    const std::vector<TMesPackage> packages = Packages();

    auto table = std::make_unique<TData>();
    table->SetupForRecorder(recorder, QStringLiteral("DMT"), measurementFile);
    for (const TMesPackage &package : packages) {
        // Each package is forwarded before it is decoded and added to the table.
        if (forward)
            forward(package);
        const TTarnelPackage decoded = DecodeTarnelPackage(package);
        // Rows are numbered from 1, and the row time is that same number taken as a TDateTime.
        const auto number = static_cast<std::uint32_t>(table->RowCount() + 1);
        table->AddRow(number, TDateTime(number), {double(decoded.Value1), double(decoded.Value2), double(decoded.Value3)});
    }
    // .DAM is written first; a failed write throws out of SaveAndShow, leaving .MES and the table
    // unwritten and unshown.
    WriteWhole(ChangeFileExt(measurementFile, QStringLiteral(".DAM")), MesDamText(packages));
    WriteWhole(ChangeFileExt(measurementFile, QStringLiteral(".MES")), MesHexText(packages));
    const TDataFileFormatSettings &format = Core().DataFormat;
    table->SaveToFile(QString(format.DataColumnSeparator), format.DataFileFormat);
    // Ownership of the table passes to showTable; without one the table is freed at return.
    if (showTable)
        showTable(std::move(table));

    QStringList notes;
    // A short read is reported first. Otherwise the only shortfall can come from the MesMaxPages
    // cap, noted as the number of packages left out.
    if (pageCount_ < pagesWanted_)
        notes << QStringLiteral("Only %1 of %2 pages came: %3 of %4 packages were written.")
                     .arg(pageCount_)
                     .arg(pagesWanted_)
                     .arg(packages.size())
                     .arg(packageCount_);
    else if (packageCount_ > packages.size())
        notes << QStringLiteral("%1 packages do not fit into %2 pages and were left out.")
                     .arg(packageCount_ - packages.size())
                     .arg(MesMaxPages);
    // "Done" ends every result that gets this far, after any note.
    notes << QStringLiteral("Done");
    return notes.join(u'\n');
}

QString RetrieveMesData()
{
    TRetrieveMESData retrieval(ComForm().ActiveDevice(), 0, Link().MesPackageCount);
    retrieval.ReadAllPages();
    // The companion is made after the pages have been read, and lives until SaveAndShow has
    // forwarded every package.
    TTarnelCompanion companion(TarnelCompanionMesId);
    return retrieval.SaveAndShow(
        Link().MeasurementBaseName + QStringLiteral(".MID"), Core().CurrentLogger,
        [&companion](const TMesPackage &package) { companion.Forward(package); },
        [](std::unique_ptr<TData> table) { ChartServices().CreateDataChart(std::move(table), false); });
}

QString KeepLettersOnly(const QString &text)
{
    // Keeps ASCII letters plus þ, æ, ö and their capitals; digits, spaces and every other
    // character are dropped.
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz\u00FE\u00E6\u00F6"
                                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00DE\u00C6\u00D6");
    QString result;
    for (QChar c : text)
        if (letters.contains(c))
            result += c;
    return result;
}

} // namespace pelagon
