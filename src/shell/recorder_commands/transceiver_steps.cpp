/*
 * Hands the sequence start two hooks built on the telemetry library, one writing the transceiver
 * program and one sending the loader image, and installs them together through
 * SetTransceiverUpload.
 */
#include "shell/recorder_commands/transceiver_steps.h"

#include "sequences/start/transceiver_upload.h"
#include "telemetry/program/sequence_upload.h"

namespace pelagon {

void InstallTransceiverUpload()
{
    TTransceiverUpload upload;
    upload.WriteProgram = [] {
        const TArticUploadResult written = WriteArticProgramForSequence();
        // Only Ok, Header and ErrorText carry over from the library's result into the start's own
        // type.
        TTransceiverProgramResult result;
        result.Ok = written.Ok;
        result.Header = written.Header;
        result.ErrorText = written.ErrorText;
        return result;
    };
    upload.SendLoader = [](QString &errorText) { return SendArticLoaderImage(errorText); };
    SetTransceiverUpload(std::move(upload));
}

} // namespace pelagon
