#pragma once

#include "core/services/message_box.h"
#include "support/logged_boxes.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string>

namespace pelagon::test {

// An error told as it should be, once: a single box with the error icon,
// text under caption, and the log line logLine and no other. A worker's box
// is queued to the GUI thread, so the program runs until one came, for at
// most maxMs (a deadline only a hang reaches). A failure names what came,
// after the wait's own end where no box came by the deadline.
inline ::testing::AssertionResult ToldOnceAsError(const LoggedBoxes &logged, const QString &text,
                                                  const QString &caption, const QString &logLine,
                                                  int maxMs = HangDeadlineMs)
{
    const ::testing::AssertionResult came =
        pelagon::testing::RunUntil([&logged] { return !logged.Boxes().empty(); }, "a box", maxMs);
    const auto boxes = logged.Boxes();
    const QStringList lines = logged.NewLogLines();
    std::string seen = came ? std::string() : std::string(came.message()) + "; ";
    seen += std::to_string(boxes.size()) + " box(es):";
    for (const LoggedBoxes::Box &box : boxes)
        seen += " \"" + box.Text.toStdString() + "\" under \"" + box.Caption.toStdString() + "\" flags " +
                std::to_string(box.Flags) + ';';
    seen += " log: \"" + lines.join(QStringLiteral("\" \"")).toStdString() + '"';
    const bool one = boxes.size() == 1 && boxes[0].Text == text && boxes[0].Caption == caption &&
                     (boxes[0].Flags & MB_ICONMASK) == MB_ICONERROR;
    if (!one || lines != QStringList{logLine})
        return ::testing::AssertionFailure() << seen;
    return ::testing::AssertionSuccess();
}

} // namespace pelagon::test
