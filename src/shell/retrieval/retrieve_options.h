#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace pelagon {

// How much of the recorder's memory the next retrieval reads.
enum class TRetrieveAmount : std::uint8_t {
    UserDefined, // "User defined number of byte"
    WholeMemory, // "The whole recorder memory: "
    LastSaved,   // "Last saved number of byte: " (the recorder's memory-used count)
};

// "Retrieve Data Options", free of widgets: the figures it shows and the
// choice it stores. The user's byte count is ConnectState().UserByteCount,
// and whether it is used ConnectState().UserByteCountChosen.
struct TUplDefState {
    static constexpr std::int64_t MaxUserBytes = 99999999;

    TRetrieveAmount Amount = TRetrieveAmount::LastSaved;
    std::int64_t UserBytes = 0; // UND
    QString LastSavedBytesText = QStringLiteral("0");        // Sbyte
    QString LastSavedMeasurementsText = QStringLiteral("0"); // Smeas
    std::int32_t CapacityMeasurements = 0;                   // MNM
    std::int32_t CapacityBytes = 0;                          // MNB, MNB2

    // The byte count can be typed only with the user's own choice.
    bool UserBytesEnabled() const { return Amount == TRetrieveAmount::UserDefined; }

    // From the program-wide settings and the current recorder.
    void Load();
    // After OK: the count the choice names, never more than the memory holds.
    void Store() const;
};

// Shows the dialog over state; true on OK. Tests install their own; an empty
// one restores the dialog. Returns the previous one.
using TUplDefRunner = std::function<bool(TUplDefState &state)>;
TUplDefRunner SetUplDefRunner(TUplDefRunner runner);

// The dialog with the settings loaded; on OK the choice is stored and the
// program settings saved. 1 on OK, 0 otherwise.
int ExecuteUplDefForm(QWidget *parent = nullptr);

} // namespace pelagon
