#pragma once

#include "core/util/application_title.h"

#include <QString>

namespace pelagon::test {

// The program's title for a test's life: the caption of a box that has none
// of its own, written out by the test.
class ScopedApplicationTitle {
public:
    explicit ScopedApplicationTitle(const QString &title) : saved_(ApplicationTitle()) { SetApplicationTitle(title); }
    ~ScopedApplicationTitle() { SetApplicationTitle(saved_); }
    ScopedApplicationTitle(const ScopedApplicationTitle &) = delete;
    ScopedApplicationTitle &operator=(const ScopedApplicationTitle &) = delete;

private:
    QString saved_;
};

} // namespace pelagon::test
