#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace pelagon {

// The page-and-sector erase of the flash recorder, shared by the link's own
// total erase and the erase before a new sequence starts. Each caller brings
// its texts and its rule for retrying a page or sector that failed.

// Where the progress lines go.
struct TEraseLines {
    std::function<void(const QString &)> AddLine;
    // Replaces the last line; adds one when there is none.
    std::function<void(const QString &)> ReplaceLastLine;
};

// One phase: pages (command 0x0E) or sectors (0x12).
struct TPageSectorPhase {
    std::uint8_t Command = 0;
    QString Caption;   // "Erasing page:\t"
    QString FirstLine; // the line a run of the phase opens with
    int FailureCode = 0;
    QString FailureText; // the box after a wrong echo
    QString FailureCaption;
};

// How a unit that failed is tried again.
struct TEraseRetryRule {
    // Retries one unit gets; renewed after every erased unit.
    int Retries = 0;
    // Retries of the first unit of the run; -1: Retries.
    int FirstUnitRetries = -1;
    // Pause before each unit is sent.
    int PauseBeforeEachMs = 0;
    // Shows the retry and waits before it; left is the count of retries left
    // before this one is used.
    std::function<void(const TEraseLines &lines, const TPageSectorPhase &phase, std::uint16_t unit, int left)>
        BeforeRetry = {};
};

enum class TEraseOutcome {
    Done,
    EchoFault, // the recorder echoed wrongly: its box was shown
    LinkFault, // any other link fault: the caller ends the link and shows it
};

// Erases units current..last (current holds the unit being erased, and after
// the phase the last one erased), each by its command with the unit number as
// the one data byte, write mode 2. A unit out of retries ends the phase with
// the "Fault" line and the failure report of its code; after a wrong echo the
// link's fault box and the phase's box follow.
TEraseOutcome ErasePageSectorPhase(const TEraseLines &lines, const TPageSectorPhase &phase,
                                   const TEraseRetryRule &rule, std::uint16_t last, std::uint16_t &current,
                                   bool &done);

} // namespace pelagon
