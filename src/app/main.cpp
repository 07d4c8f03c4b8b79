#include "charts/widgets/chart_window_services.h"
#include "platform/open_file_limit.h"
#include "shell/start_application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    pelagon::RaiseOpenFileLimit();
    QApplication app(argc, argv);
    // The charts sit above the shell, which opens them through the service.
    pelagon::InstallChartServices();
    return pelagon::RunMainBlock(app);
}
