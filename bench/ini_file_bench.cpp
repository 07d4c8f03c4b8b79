/*
 * Times three things on an INI text of 100 sections of 50 keys each: parsing it, reading one float
 * from it, and writing it back out as bytes.
 */
#include "platform/ini_file.h"

#include <benchmark/benchmark.h>

namespace {

// About the size of the largest settings files: 100 sections of 50 keys.
QByteArray LargeIni()
{
    QByteArray bytes;
    for (int s = 0; s < 100; ++s) {
        // Each section opens with a comment line and ends with a blank line, and every line ends
        // in CRLF.
        bytes += "; section " + QByteArray::number(s) + "\r\n[Section" + QByteArray::number(s) + "]\r\n";
        // Values are written with 17 significant digits; for example, section 3, key 2 gives 3 ×
        // 0.25 + 2 = 2.75.
        for (int k = 0; k < 50; ++k)
            bytes += "Key" + QByteArray::number(k) + "=" + QByteArray::number(s * 0.25 + k, 'g', 17) + "\r\n";
        bytes += "\r\n";
    }
    return bytes;
}

void BM_IniFileLoad(benchmark::State &state)
{
    const QByteArray bytes = LargeIni();
    for (auto _ : state)
        benchmark::DoNotOptimize(pelagon::IniFile::FromBytes(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_IniFileLoad);

void BM_IniFileReadFloat(benchmark::State &state)
{
    const pelagon::IniFile ini = pelagon::IniFile::FromBytes(LargeIni());
    // These names differ in case from the generated Section73 and Key42.
    const QString section = QStringLiteral("section73");
    const QString key = QStringLiteral("KEY42");
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.ReadFloat(section, key, 0.0));
}
BENCHMARK(BM_IniFileReadFloat);

void BM_IniFileToBytes(benchmark::State &state)
{
    const pelagon::IniFile ini = pelagon::IniFile::FromBytes(LargeIni());
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.ToBytes());
}
BENCHMARK(BM_IniFileToBytes);

} // namespace
