/*
 * Keeps one installed pair of transceiver steps in a function-local static and forwards each call
 * to it. When a step is empty, the call answers failure with a fixed not-installed text.
 */
#include "sequences/start/transceiver_upload.h"

#include <utility>

namespace pelagon {

namespace {

TTransceiverUpload &Installed()
{
    static TTransceiverUpload upload;
    return upload;
}

const QString NotInstalledText = QStringLiteral("No transceiver upload is installed in this program");

} // namespace

TTransceiverUpload SetTransceiverUpload(TTransceiverUpload upload)
{
    // Moving the old steps out first hands them to the caller, so an install can be undone by
    // passing the returned value back.
    TTransceiverUpload previous = std::move(Installed());
    Installed() = std::move(upload);
    return previous;
}

TTransceiverProgramResult WriteTransceiverProgram()
{
    if (Installed().WriteProgram)
        return Installed().WriteProgram();
    TTransceiverProgramResult result;
    result.ErrorText = NotInstalledText;
    return result;
}

bool SendTransceiverLoader(QString &errorText)
{
    errorText.clear();
    if (Installed().SendLoader)
        return Installed().SendLoader(errorText);
    errorText = NotInstalledText;
    return false;
}

} // namespace pelagon
