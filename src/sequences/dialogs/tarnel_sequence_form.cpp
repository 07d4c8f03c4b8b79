/*
 * Loads and saves the acoustic transmitter's sequence dialog. Loading shows the blink box and
 * moves the transmission time up to the sequence start. Storing copies the pulse, blink, test flag
 * and time after the base form stores.
 */
#include "sequences/dialogs/tarnel_sequence_form.h"

#include "sequences/sequence_state.h"

namespace pelagon {

void TDefNMSTarnelForm::LoadFromGlobals()
{
    TDefNMSForm::LoadFromGlobals();
    BlinkShown = true;
    // Transmitting before the sequence starts makes no sense.
    if (FrameStart > TransmissionTime)
        TransmissionTime = FrameStart;
}

void TDefNMSTarnelForm::StoreToGlobals(TDateTime &start)
{
    TDefNMSForm::StoreToGlobals(start);
    TTarnelTxSequenceSettings &tarnel = Sequences().TarnelTx;
    tarnel.Pulse = Pulse;
    // Only the low byte of the package interval is stored, so 300 is kept as 44.
    tarnel.Pulse.PackageInterval = static_cast<std::uint16_t>(Pulse.PackageInterval & 0xFF);
    tarnel.Blink = Blink;
    tarnel.TestTP = TestTP;
    tarnel.TransmissionTime = TransmissionTime;
}

} // namespace pelagon
