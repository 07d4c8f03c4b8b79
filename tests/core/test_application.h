#pragma once

#include <QApplication>
#include <QCoreApplication>

#include <memory>

namespace pelagon::test {

// An application object for one test; the tests run with
// QT_QPA_PLATFORM=offscreen, so widgets need no screen.
template <class Application>
class ScopedApplication {
public:
    ScopedApplication()
    {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<Application>(argc_, argv_);
    }

    Application &app() { return *app_; }
    void reset() { app_.reset(); }

private:
    int argc_ = 1;
    char name_[14] = "pelagon_tests";
    char *argv_[2] = {name_, nullptr};
    std::unique_ptr<Application> app_;
};

using ScopedCoreApplication = ScopedApplication<QCoreApplication>;
using ScopedWidgetApplication = ScopedApplication<QApplication>;

} // namespace pelagon::test
