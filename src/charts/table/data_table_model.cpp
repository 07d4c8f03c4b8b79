/*
 * Presents a TData as a Qt table model that formats cells on demand and tells views about rows in
 * chunks. tableRows_ is the row count last seen, and shownRows_ is how many rows the views know.
 * fetchMore, ShowRow and RowsAppended raise shownRows_ through ShowRows, which wraps each increase
 * in an insert notification. The model holds references to the data, captions and decimals, so
 * these must outlive it. After the table changes, RowsAppended must be called before views learn
 * of it.
 */
#include "charts/table/data_table_model.h"

#include "core/results/data_table.h"
#include "core/util/kelvara_utils.h"
#include "platform/format_float.h"

#include <algorithm>
#include <cstddef>

namespace pelagon {

TDataTableModel::TDataTableModel(const TData &data, const std::vector<QString> &columnCaptions,
                                 const std::vector<std::uint8_t> &decimals, QObject *parent)
    : QAbstractTableModel(parent), data_(data), columnCaptions_(columnCaptions), decimals_(decimals),
      settings_(DefaultFormatSettings()), tableRows_(data.RowCount()), shownRows_(std::min(tableRows_, RowsAtATime))
{
}

int TDataTableModel::rowCount(const QModelIndex &parent) const
{
    // An empty table still reports one row. CellText gives "N/A" for it because row 0 >=
    // tableRows_.
    return parent.isValid() ? 0 : std::max(shownRows_, 1);
}

int TDataTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FirstValueColumn + data_.ColumnCount();
}

bool TDataTableModel::IsMissing(int column, int row) const
{
    const std::span<const int> nulls = data_.GetNullRows(column);
    // binary_search needs each column's missing-row list sorted ascending.
    return std::binary_search(nulls.begin(), nulls.end(), row);
}

QString TDataTableModel::TimeText(TDateTime time) const
{
    return FormatDateTime(u"ddddd tt", time, settings_);
}

QString TDataTableModel::CellText(int row, int column) const
{
    // Both counts are checked, because the data may have shrunk before RowsAppended updated
    // tableRows_.
    if (row < 0 || row >= tableRows_ || row >= data_.RowCount())
        return QStringLiteral("N/A");
    if (column == NumberColumn)
        return QString::number(data_.GetRecordNumber(row));
    if (column == TimeColumn)
        return TimeText(data_.GetTimes()[static_cast<std::size_t>(row)]);
    const int valueColumn = column - FirstValueColumn;
    // Missing values show as empty text instead of the stored number.
    if (valueColumn < 0 || valueColumn >= data_.ColumnCount() || IsMissing(valueColumn, row))
        return QString();
    // Columns without a decimals entry are shown with 0 decimals.
    const int decimals =
        valueColumn < static_cast<int>(decimals_.size()) ? decimals_[static_cast<std::size_t>(valueColumn)] : 0;
    return FormatFloat(DecimalFormat(decimals), data_.GetColumnValues(valueColumn)[static_cast<std::size_t>(row)],
                       settings_);
}

QVariant TDataTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return CellText(index.row(), index.column());
    // Value columns are right-aligned, and the number and time columns left-aligned.
    if (role == Qt::TextAlignmentRole)
        return index.column() >= FirstValueColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                                  : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

QVariant TDataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (section == NumberColumn)
        return QStringLiteral("Number");
    if (section == TimeColumn)
        return QStringLiteral("Time");
    const int column = section - FirstValueColumn;
    if (column >= 0 && column < static_cast<int>(columnCaptions_.size()))
        return columnCaptions_[static_cast<std::size_t>(column)];
    return QString();
}

bool TDataTableModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && shownRows_ < tableRows_;
}

void TDataTableModel::fetchMore(const QModelIndex &parent)
{
    // Adds one chunk at most: with 100000 table rows and 65536 shown, all 100000 become shown.
    if (!parent.isValid())
        ShowRows(shownRows_ + std::min(RowsAtATime, tableRows_ - shownRows_));
}

void TDataTableModel::ShowRow(int row)
{
    // The row is clamped to the last one: ShowRow(10) shows 11 rows. On an empty table this asks
    // for 0 rows and does nothing.
    ShowRows(std::min(row, tableRows_ - 1) + 1);
}

void TDataTableModel::ShowRows(int count)
{
    // Rows are never withdrawn here; shrinking goes through the reset in RowsAppended.
    if (count <= shownRows_)
        return;
    beginInsertRows(QModelIndex(), shownRows_, count - 1);
    shownRows_ = count;
    endInsertRows();
}

void TDataTableModel::RowsAppended()
{
    const int rows = data_.RowCount();
    if (rows == tableRows_)
        return;
    // Before, an empty table was shown as one placeholder row with shownRows_ at 0, and a shrink
    // cannot be expressed as an insert. Both cases therefore reset the model to the first chunk.
    if (tableRows_ == 0 || rows < tableRows_) {
        beginResetModel();
        tableRows_ = rows;
        shownRows_ = std::min(rows, RowsAtATime);
        endResetModel();
        return;
    }
    // New rows are announced at once only when the views already knew every row. Otherwise
    // canFetchMore turns true and they come by fetchMore.
    const bool allShown = shownRows_ == tableRows_;
    tableRows_ = rows;
    if (allShown)
        ShowRows(rows);
}

} // namespace pelagon
