#pragma once

#include <QString>

#include <cstdint>

namespace pelagon {

// The start window "Start New Measurement Sequence" as the start's worker
// sees it. Calls come from the worker.
class ISnmsView {
public:
    virtual ~ISnmsView() = default;
    virtual void AddLine(const QString &text) = 0;
    // Replaces the last line; adds one when there is none.
    virtual void ReplaceLastLine(const QString &text) = 0;
    virtual void SetStatusText(const QString &text, std::int32_t panel) = 0;
    virtual void EnableClose(bool flag) = 0;
    // The start succeeded: the window closes with OK.
    virtual void CloseWithOk() = 0;
};

// Posts to the start window and the main window (TNMS_GuiUpdate).
class TPostingSnmsView final : public ISnmsView {
public:
    void AddLine(const QString &text) override;
    void ReplaceLastLine(const QString &text) override;
    void SetStatusText(const QString &text, std::int32_t panel) override;
    void EnableClose(bool flag) override;
    void CloseWithOk() override;
};

} // namespace pelagon
