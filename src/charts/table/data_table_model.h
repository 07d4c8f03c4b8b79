#pragma once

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
class TDataTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int NumberColumn = 0;
    static constexpr int TimeColumn = 1;
    static constexpr int FirstValueColumn = 2;

    TDataTableModel(const TData &data, const std::vector<QString> &columnCaptions,
                    const std::vector<std::uint8_t> &decimals, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text of one cell as the table shows it.
    QString CellText(int row, int column) const;
    // Tells the views about rows appended to the table since the last call.
    void RowsAppended();

private:
    bool IsMissing(int column, int row) const;

    const TData &data_;
    const std::vector<QString> &columnCaptions_;
    const std::vector<std::uint8_t> &decimals_;
    TFormatSettings settings_;
    int shownRows_ = 0;
};

} // namespace pelagon
