#pragma once

namespace pelagon {

// Gives the start of a measurement sequence the telemetry library's writing
// of the pop-up recorder's transceiver program and its loader image.
void InstallTransceiverUpload();

} // namespace pelagon
