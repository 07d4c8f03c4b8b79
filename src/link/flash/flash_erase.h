#pragma once

#include <QString>

#include <cstdint>

namespace pelagon {

// The erase window as the erase worker sees it. Calls come from the worker.
class IFlashEraseView {
public:
    virtual ~IFlashEraseView() = default;
    virtual void AddLine(const QString &text) = 0;
    // Replaces the last line; adds one when the log is empty.
    virtual void ReplaceLastLine(const QString &text) = 0;
    virtual void SetStatusText(const QString &text, std::int32_t panel) = 0;
};

// Posts to the erase window and the main window (TF9GuiUpdate).
class TPostingFlashEraseView final : public IFlashEraseView {
public:
    void AddLine(const QString &text) override;
    void ReplaceLastLine(const QString &text) override;
    void SetStatusText(const QString &text, std::int32_t panel) override;
};

// Sectors of the flash recorder's memory at its firmware version.
std::uint8_t FlashSectorCount(std::uint8_t firmwareVersion);

// The worker's body of the total flash erase of the flash recorder: pages 2
// to 255, then every sector, each tried up to five times in a row. Returns 1
// when all are erased, else 0; Link().FlashErase says how far it came. Runs
// to its end once started: an erase broken off would leave the flash half
// erased. Never throws.
int FlashEraseThreadBody(IFlashEraseView &view);

} // namespace pelagon
