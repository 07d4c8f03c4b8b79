/*
 * Runs the two transceiver-program steps of a sequence start on the program's link. One builds the
 * program from the memory files, writes it into the recorder and reads it back. The other sends
 * the prebuilt loader image. File errors and stops come back as text, not exceptions.
 */
#include "telemetry/program/sequence_upload.h"

#include "core/images/transceiver_image.h"
#include "core/state/link_state.h"
#include "link/exchange/command_exchange.h"
#include "telemetry/program/artic_files.h"
#include "telemetry/transceiver/pt_quorvan.h"

namespace pelagon {

TArticUploadResult WriteArticProgramForSequence()
{
    TArticUploadResult result;
    TPtQuorvan transceiver;
    try {
        std::vector<std::uint8_t> image;
        transceiver.BuildArticProgramImage(result.Header, image);
        // high is the image's last index; an empty image gives -1, which the write refuses.
        result.Ok = transceiver.WriteAndVerifyArticProgram(image, static_cast<std::int32_t>(image.size()) - 1);
    } catch (const EArticFileError &error) {
        // A file error keeps its own message and a stop gets a fixed one; both leave Ok false.
        result.ErrorText = error.Text();
    } catch (const EPtQuorvanAbort &) {
        result.ErrorText = QStringLiteral("The transceiver program upload was stopped");
    }
    return result;
}

bool SendArticLoaderImage(QString &errorText)
{
    errorText.clear();
    // The image is read from its file only while none is held.
    if (!ArticProgramLoaded()) {
        QString why;
        if (!LoadArticProgramImage(ArticImagePath(), why)) {
            errorText = why + QStringLiteral(" (setting %1)").arg(ArticImageSetting);
            return false;
        }
    }
    // All bytes in one exchange: the count is never cut to 16 bits.
    const std::int32_t length = CopyArticProgram(Link().ReceiveBuffer);
    // A link failure returns false with errorText still empty.
    if (!SendCommandWriteAcknowledged(ArticImageCommand, static_cast<std::size_t>(length), 1))
        return false;
    return SendCommandAcknowledged(ArticImageDoneCommand);
}

} // namespace pelagon
