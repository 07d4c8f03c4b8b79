#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pelagon {

class ICommunicationDevice;
class TData;
class TCurrentLogger;

// The transmitter's MES memory travels in pages: 256 data bytes, a sequence
// byte, and the CRC-16 of the data, high byte first.
inline constexpr std::size_t MesPageSize = 259;
inline constexpr std::size_t MesPageDataSize = 256;
inline constexpr std::size_t MesMaxPages = 341;
// Data byte 0 of this page belongs to no package.
inline constexpr std::size_t MesSkippedBytePage = 85;
inline constexpr std::size_t MesPackageSize = 6;
inline constexpr int MesPageAttempts = 5;
// Transfer bytes.
inline constexpr std::uint8_t MesStartByte = 0x2A;
inline constexpr std::uint8_t MesNextByte = 0x55;
inline constexpr std::uint8_t MesAgainByte = 0x33;
inline constexpr std::uint8_t MesEndByte = 0xCC;

using TMesPage = std::array<std::uint8_t, MesPageSize>;
using TMesPackage = std::array<std::uint8_t, MesPackageSize>;

constexpr std::uint8_t MesSequenceByte(std::size_t page)
{
    return static_cast<std::uint8_t>((page + 171) % 256);
}
// Bytes of the package stream that pages hold (the skipped byte left out).
std::size_t MesStreamBytesIn(std::size_t pages);
// Pages that hold packages whole; at most MesMaxPages.
std::size_t MesPagesFor(std::size_t packages);
// The most packages the pages of one transfer can hold: 14,549.
std::size_t MesMaxPackages();
// A page as the recorder sends it: data, sequence byte, CRC high byte first.
TMesPage MakeMesPage(std::size_t index, std::span<const std::uint8_t, MesPageDataSize> data);
bool MesPageValid(const TMesPage &page, std::size_t bytesRead, std::size_t index);
// The packages wholly inside the first acceptedPages pages, at most count.
std::vector<TMesPackage> MesPackagesFromPages(std::span<const TMesPage> pages, std::size_t acceptedPages,
                                              std::size_t count);
// The .DAM text (each byte in decimal on its own line) and the .MES text (a
// package per line, hex, last byte first).
std::string MesDamText(std::span<const TMesPackage> packages);
std::string MesHexText(std::span<const TMesPackage> packages);

// Where the packages go besides the files; the companion forward.
using TMesForward = std::function<void(const TMesPackage &)>;

// One retrieval of the transmitter's MES memory, on the GUI thread.
class TRetrieveMESData {
public:
    TRetrieveMESData(ICommunicationDevice &port, std::int32_t value, std::uint16_t packageCount);

    // Runs the transfer into the page buffer.
    void ReadAllPages();
    // Writes <base>.DAM, <base>.MES and the DMT table, hands each package to
    // forward and the table to showTable. Nothing is written when the
    // transfer never started. The text for the user: "Done", after a line on
    // what was missing when pages or packages were left out.
    QString SaveAndShow(const QString &measurementFile, const TCurrentLogger &recorder, const TMesForward &forward,
                        const std::function<void(std::unique_ptr<TData>)> &showTable);

    std::int32_t Value() const { return value_; }
    bool Started() const { return started_; }
    std::uint16_t PageCount() const { return pageCount_; }
    std::uint16_t BytesRead() const { return bytesRead_; }
    std::size_t PagesWanted() const { return pagesWanted_; }
    const std::vector<TMesPage> &PageBuffer() const { return pageBuffer_; }
    // Packages that could be formed from the accepted pages.
    std::vector<TMesPackage> Packages() const;

private:
    bool StartTransfer();
    bool ReadPage(std::size_t index);
    void Send(std::uint8_t byte);

    ICommunicationDevice &port_;
    std::int32_t value_ = 0;
    std::uint16_t packageCount_ = 0;
    std::uint16_t pageCount_ = 0;
    std::uint16_t bytesRead_ = 0;
    std::size_t pagesWanted_ = 0;
    bool started_ = false;
    std::vector<TMesPage> pageBuffer_;
};

// The whole retrieval the main window runs: the link's device, the
// connection's package count and measurement file, the companion and the
// chart window.
QString RetrieveMesData();

// The characters of text that are letters of the Latin alphabet or one of
// þ æ ö Þ Æ Ö, in their order.
QString KeepLettersOnly(const QString &text);

} // namespace pelagon
