#pragma once

#include <QStringList>

class QWidget;

namespace pelagon {

class IMainFormHost;

// The main window's commands of the sleep mode, the start of a new
// measurement sequence and the production calibration tools, connected to
// their menu items.
void ConnectRecorderCommands(IMainFormHost &form);

// "Select ARC file": the calibration-run files the user chose, in the order
// chosen; empty when cancelled.
QStringList SelectArcFiles(QWidget *parent, const QString &folder);

// The production conductivity tools over the chosen runs: each run is fitted
// anew and then checked against its old constants. A run that fails is
// reported and the next one goes on. Production mode only.
void RunConductivityTestConversions(const QStringList &runFiles);
// New backup images from each chosen run, then "OK". Production mode only.
void RunNewRbd(const QStringList &runFiles);

} // namespace pelagon
