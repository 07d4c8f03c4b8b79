#pragma once

#include "sequences/dialogs/nms_framework.h"

class QWidget;

namespace pelagon {

class IMainFormHost;

// Edit > "New Measurement Seq. Def.": asks single or multiple intervals, runs
// DefineNmsAndReport with the answer minus 1 (0 single, 1 multiple) and, when
// a recorder is on-line, reminds how to start it. True when a sequence was
// defined.
bool NewMeasurementSequenceDefinition(const TIntervalModeView &askMode);

// "Interval Definition": 0 cancelled, 1 single, 2 multiple.
int RunIntervalModeDialog(QWidget *parent);

void ConnectNewSequenceCommand(IMainFormHost &form);

} // namespace pelagon
