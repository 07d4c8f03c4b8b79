#include "core/model/logger_type.h"
#include "recorder-sim/recorder_sim.h"

#include <benchmark/benchmark.h>

// The software recorder serving a flash sarvo's whole 2 MiB download, packet
// after packet, as the PC asks for them. Reports the memory bytes per second;
// a line of 38400 baud carries 3840.
static void BM_ServeDownload(benchmark::State &state)
{
    pelagon::sim::TRecorderSim recorder(pelagon::TesselSarvoFNr, 1, 14);
    recorder.FillMemory(1, recorder.MemoryCapacity());
    const int packets = static_cast<int>(recorder.MemoryCapacity() / 256);
    for (auto _ : state) {
        recorder.Receive(0x07);
        std::size_t sent = 0;
        for (int packet = 1; packet <= packets; ++packet)
            sent += recorder.Receive(0x55).Bytes.size();
        recorder.Receive(0xCC);
        benchmark::DoNotOptimize(sent);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(recorder.MemoryCapacity()));
}
BENCHMARK(BM_ServeDownload)->Unit(benchmark::kMillisecond);
