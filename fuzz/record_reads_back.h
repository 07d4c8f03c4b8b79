#pragma once

// The check every fuzz target of a step record makes first: what its parser
// takes, its writer writes back to bytes that read the same; what it refuses,
// it says why. A failed check aborts, so that libFuzzer keeps the input.
#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace pelagon::fuzz {

inline void CheckRecord(bool condition, const char *target, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "%s fuzz check failed: %s\n", target, what);
        std::abort();
    }
}

template <typename Parse, typename Write>
void CheckRecordReadsBack(const char *target, const QByteArray &bytes, Parse parse, Write write)
{
    QString reason;
    if (const auto record = parse(bytes, &reason)) {
        QString again;
        const auto back = parse(write(*record), &again);
        CheckRecord(back.has_value(), target, "a record written reads back");
        CheckRecord(*back == *record, target, "a record written reads back the same");
    } else {
        CheckRecord(!reason.isEmpty(), target, "a refused record says why");
    }
}

} // namespace pelagon::fuzz
