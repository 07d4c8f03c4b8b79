#include "shell/start_application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return pelagon::RunMainBlock(app);
}
