#pragma once

#include "core/util/application_lifetime.h"
#include "support/modal_watch.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>
#include <type_traits>

namespace pelagon::test {

// An application object for one test; the tests run with
// QT_QPA_PLATFORM=offscreen, so widgets need no screen. With widgets, a
// modal window the test leaves unanswered is closed and fails the test
// (TModalWatch) rather than hang it.
template <class Application>
class ScopedApplication {
public:
    ScopedApplication()
    {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<Application>(argc_, argv_);
        if constexpr (std::is_base_of_v<QApplication, Application>)
            watch_ = std::make_unique<testing::TModalWatch>();
    }
    ~ScopedApplication() { reset(); }

    Application &app() { return *app_; }
    // The watch over the modal windows; widget applications only.
    testing::TModalWatch &watch() { return *watch_; }
    // Ends the application as the program ends its own: the windows kept
    // for its life go first, so none made under it reaches the next test's.
    void reset()
    {
        watch_.reset();
        if (app_)
            EndApplicationLifetime();
        app_.reset();
    }

private:
    int argc_ = 1;
    char name_[14] = "pelagon_tests";
    char *argv_[2] = {name_, nullptr};
    std::unique_ptr<Application> app_;
    std::unique_ptr<testing::TModalWatch> watch_;
};

using ScopedCoreApplication = ScopedApplication<QCoreApplication>;
using ScopedWidgetApplication = ScopedApplication<QApplication>;

} // namespace pelagon::test
