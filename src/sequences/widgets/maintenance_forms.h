#pragma once

#include <QDialog>

#include <cstdint>

namespace pelagon {

struct TDefSeqNrForm;

// ActivateSleepMode on a worker behind its log form. True when the recorder sleeps.
bool RunActivateSleepMode(QWidget *parent, bool clockTest, bool clearSequenceNumber, std::uint8_t stateValue,
                          std::uint16_t batteryFraction, bool writeBatteryFraction);

// RestoreRecorderBackup on a worker behind its log form; the sequence-number
// dialog is shown on the GUI thread while the worker waits for it.
bool RunRestoreRecorderBackup(QWidget *parent);

// "Set Sequence Number and battery life", modal; true on OK.
bool RunDefSeqNrForm(QWidget *parent, TDefSeqNrForm &form);

} // namespace pelagon
