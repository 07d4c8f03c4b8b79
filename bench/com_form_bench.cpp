// "Communication Definition" from the command to the shown dialog and back,
// with 32 ports that open among the system's list, drawn offscreen. The
// probe answers at once here: the figure is the dialog's own cost.
#include "shell/settings_dialogs/communication_dialogs.h"

#include "bench_app.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace pelagon;

QApplication &App()
{
    return bench::BenchApplication();
}

void BM_ExecuteComForm32Ports(benchmark::State &state)
{
    App();
    QStringList system;
    for (int i = 0; i < 64; ++i)
        system.append(QStringLiteral("/dev/ttyS%1").arg(i));
    SetComPortSource([system] { return system; },
                     [](const QString &port) { return port.mid(9).toInt() % 2 == 0; });
    for (auto _ : state) {
        QTimer::singleShot(0, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        bool powered = true;
        QString port = QStringLiteral("/dev/ttyS0");
        benchmark::DoNotOptimize(ExecuteComForm(powered, port));
    }
    SetComPortSource({}, {});
}
BENCHMARK(BM_ExecuteComForm32Ports)->Unit(benchmark::kMillisecond);

} // namespace
