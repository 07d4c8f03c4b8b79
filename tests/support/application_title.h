#pragma once

#include "core/util/application_title.h"

#include <QString>

namespace pelagon::test {

// The program's title for a test's life, "Pelagon 4.00": the caption of a
// box that has none of its own.
class ScopedApplicationTitle {
public:
    ScopedApplicationTitle() : saved_(ApplicationTitle()) { SetApplicationTitle(QStringLiteral("Pelagon 4.00")); }
    ~ScopedApplicationTitle() { SetApplicationTitle(saved_); }
    ScopedApplicationTitle(const ScopedApplicationTitle &) = delete;
    ScopedApplicationTitle &operator=(const ScopedApplicationTitle &) = delete;

private:
    QString saved_;
};

} // namespace pelagon::test
