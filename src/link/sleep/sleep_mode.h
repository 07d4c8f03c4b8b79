#pragma once

#include "platform/register_image.h"

#include <QString>

#include <cstdint>
#include <utility>

namespace pelagon {

// The "Sleep Mode" window as the sleep sequence sees it: a log whose lines
// are added and overwritten by index, and the main window's status bar.
class ISleepModeView {
public:
    virtual ~ISleepModeView() = default;
    virtual void Show() = 0;
    virtual void ClearLog() = 0;
    // Returns the new line's index.
    virtual int AddLine(const QString &text) = 0;
    virtual void ReplaceLine(int index, const QString &text) = 0;
    virtual void Close() = 0;
    virtual void SetStatusText(const QString &text, std::int32_t panel) = 0;
};

// One step's line: added with its caption, overwritten with the outcome.
class TStepLine {
public:
    TStepLine(ISleepModeView &view, QString caption) : view_(view), caption_(std::move(caption))
    {
        index_ = view_.AddLine(caption_);
    }
    void Done(const QString &text) { view_.ReplaceLine(index_, text); }
    void Fault() { view_.ReplaceLine(index_, caption_ + QStringLiteral("..\tFault")); }

private:
    ISleepModeView &view_;
    QString caption_;
    int index_ = 0;
};

// Whether the recorder is one of the oldest, which this sequence puts to
// sleep (all others are put to sleep by the sequence programming).
bool UsesOldSleepSequence();

// The registers of a sleeping recorder, set in image for the current type.
void SetSleepRegisters(RegisterImage &image);

// Puts the oldest recorders into their power-saving sleep: the settings
// image with the sleep registers and the PC clock are written and read back
// for comparison, then the recorder is told to sleep. True on success; the
// port is closed then, and after every failure except a wrong echo of the
// settings and a failed comparison, which leave the recorder in
// communication mode (the comparison sets Link().TestFailedFlag).
bool RunSleepModeSequence(ISleepModeView &view);

} // namespace pelagon
