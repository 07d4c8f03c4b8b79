#pragma once

#include "core/results/data_table.h"
#include "platform/date_time.h"

#include <QPointer>

#include <initializer_list>

namespace pelagon {

class IDataChartWindow;

// The chart beside an acoustic controller. The chart window owns the table
// it shows and may be closed at any time, so it gets its own copy of the
// controller's rows, appended on the GUI thread; the controller's table
// outlives it and is saved when the controller ends.
class TAcousticChart {
public:
    // Opens a chart over an empty table of kind (Tx, Rx) for the measurement.
    TAcousticChart(const QString &kind, const QString &measurementFile);

    void AddRow(TDateTime time, std::initializer_list<TDataValue> values);

private:
    IDataChartWindow *window_ = nullptr;
    QPointer<QObject> alive_;
    TDateTime lastRefresh_;
};

} // namespace pelagon
