#include "sequences/sequence_services.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelagon"));
    pelagon::InstallSequenceServices();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Pelagon"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
