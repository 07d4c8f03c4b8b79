#pragma once

#include "platform/date_time.h"
#include "platform/format_settings.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <vector>

namespace pelagon {

class TData;

// The rows of a table as an item model, read from the table's own arrays
// (nothing is copied). Column 0 is the record number, 1 the time, then one
// column per table column. An empty table shows one row of "N/A".
//
// A view keeps a header section for every row it is told of, and setting up
// millions of them cost more than drawing the chart: the views are told of
// the first RowsAtATime rows, and of more as they scroll to the end of
// those (fetchMore) or a row further on is shown (ShowRow).
class TDataTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int NumberColumn = 0;
    static constexpr int TimeColumn = 1;
    static constexpr int FirstValueColumn = 2;
    static constexpr int RowsAtATime = 65536;

    TDataTableModel(const TData &data, const std::vector<QString> &columnCaptions,
                    const std::vector<std::uint8_t> &decimals, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The text of one cell as the table shows it.
    QString CellText(int row, int column) const;
    // A time as the Time column shows it.
    QString TimeText(TDateTime time) const;
    // Tells the views about rows appended to the table since the last call
    // (when they were told of every row before).
    void RowsAppended();
    // The table's rows as of the last RowsAppended.
    int TableRows() const { return tableRows_; }
    // Tells the views of every row up to row.
    void ShowRow(int row);

private:
    bool IsMissing(int column, int row) const;
    void ShowRows(int count);

    const TData &data_;
    const std::vector<QString> &columnCaptions_;
    const std::vector<std::uint8_t> &decimals_;
    TFormatSettings settings_;
    int tableRows_ = 0;
    // The rows the views were told of: the first of tableRows_.
    int shownRows_ = 0;
};

} // namespace pelagon
