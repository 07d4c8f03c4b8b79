#include "charts/widgets/chart_window_services.h"
#include "shell/start_application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The charts sit above the shell, which opens them through the service.
    pelagon::InstallChartServices();
    return pelagon::RunMainBlock(app);
}
