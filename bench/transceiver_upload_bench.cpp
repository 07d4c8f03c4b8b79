#include "core/model/recorder_type_change.h"
#include "core/services/main_window_services.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/device/link_object.h"
#include "link/download/packet_plan.h"
#include "recorder-sim/pty_server.h"
#include "recorder-sim/recorder_sim.h"
#include "telemetry/program/artic_files.h"
#include "telemetry/transceiver/pt_quorvan.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>

namespace {

using namespace pelagon;

constexpr int LineBaud = 38400;
constexpr std::size_t Blocks = 405;
constexpr std::size_t ImageBytes = Blocks * 256;

// The pop-up recorder on a pseudo-terminal, paced at its line speed.
class UploadRig {
public:
    UploadRig() : recorder_(PTQuorvanNr, 1000), server_(recorder_, LineBaud)
    {
        ResetCoreState();
        ResetLinkState();
        ResetTelemetryState();
        SetMainWindowServices(nullptr);
        InstallComForm(std::make_unique<TForm2>());
        ChangeRecorderType(PTQuorvanNr, false);
        Core().CurrentLogger.Model = PTQuorvanNr;
        if (!server_.Open() || !dir_.isValid()) {
            error_ = "cannot open a pseudo-terminal: " + server_.ErrorText();
            return;
        }
        Telemetry().WorkFolder = dir_.path();
        served_ = std::async(std::launch::async, [this] { return server_.Serve(); });
        LinkState &link = Link();
        link.ComPortNumber = QString::fromStdString(server_.SlavePath());
        link.LinkBaudRate = LineBaud;
        link.PowOn = 0;
        if (!OpenRecorderPort(PTQuorvanNr))
            error_ = "cannot open the recorder port";
        // The header the recorder counts the blocks by: 65535 + 38145 bytes.
        recorder_.SetArticProgram({}, {0xFF, 0xFF, 0x01, 0x95, 0x00, 0x00});
    }

    ~UploadRig()
    {
        CloseRecorderPort();
        server_.Stop();
        if (served_.valid())
            served_.get();
        InstallComForm(nullptr);
        ResetTelemetryState();
    }

    const std::string &Error() const { return error_; }

private:
    sim::TRecorderSim recorder_;
    sim::TPtyRecorderServer server_;
    std::future<bool> served_;
    QTemporaryDir dir_;
    std::string error_;
};

// Upload of a 405-block image and its read-back against the paced recorder.
// Reports the share of the protocol's byte time reached, the upload's final
// half-second pause left out: byte_time_ratio counts the bytes both ways on
// the line at 10 bits each; the pseudo-terminal paces only the recorder's
// side, so paced_ratio counts the recorder's bytes alone (echoes, block
// checksums and acknowledges, packets).
void BM_PacedTransceiverUpload(benchmark::State &state)
{
    UploadRig rig;
    if (!rig.Error().empty()) {
        state.SkipWithError(rig.Error().c_str());
        return;
    }
    std::vector<std::uint8_t> image(ImageBytes);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    // Upload: command, echo, U, then per block 256 bytes, 2 CRC bytes, U and its answer.
    const double uploadBytes = 3.0 + Blocks * 260.0;
    const TPacketPlan plan = *MakePacketPlan(std::int32_t(ImageBytes), PTQuorvanNr, Core().CurrentLogger.FirmwareVersion);
    double readBytes = 3.0;
    for (std::int32_t k = 1; k <= plan.PacketCount; ++k)
        readBytes += plan.PacketLength(k) + 1;
    const double protocolSeconds = (uploadBytes + readBytes) * 10.0 / LineBaud;
    double recorderBytes = 1.0 + Blocks * 3.0 + 1.0;
    for (std::int32_t k = 1; k <= plan.PacketCount; ++k)
        recorderBytes += plan.PacketLength(k);
    const double pacedSeconds = recorderBytes * 10.0 / LineBaud;
    double seconds = 0;
    TPtQuorvan transceiver;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!transceiver.WriteAndVerifyArticProgram(image, std::int32_t(ImageBytes) - 1)) {
            state.SkipWithError("upload or read-back failed");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() - 0.5;
    }
    const double perRun = seconds / static_cast<double>(state.iterations());
    state.counters["protocol_s"] = protocolSeconds;
    state.counters["byte_time_ratio"] = protocolSeconds / perRun;
    state.counters["paced_ratio"] = pacedSeconds / perRun;
}
BENCHMARK(BM_PacedTransceiverUpload)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
