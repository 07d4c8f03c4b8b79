#pragma once

#include <QApplication>

namespace pelagon {

// Widgets need one application object; it stays for the rest of the test run.
inline void EnsureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "core_tests";
    static char *argv[] = {name, nullptr};
    static QApplication *application = new QApplication(argc, argv);
    (void)application;
}

} // namespace pelagon
