#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelagon"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Pelagon"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
