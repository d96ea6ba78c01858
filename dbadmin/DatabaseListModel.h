#pragma once
// The database list of the "Index Menu" tab: one row per catalogue entry, a check box in
// column 0 and field c-1 in column c (1..24). The rows are the catalogue in display order:
// a sort reorders the vector itself, and the catalogue writer stores that order.

#include <vector>

#include "core/DatabaseEntry.h"
#include "views/RowTableModel.h"

namespace marl {

// Order of two catalogue rows for a sort by list column `column` (-1, 0 or 1): text compare
// (ASCII case ignored) of the shown texts, number compare of the raw Items, size and last
// update values, seconds of the last index duration; other columns compare equal. A raw
// value that is not a whole number counts as 0.
int CompareDatabaseRows(const DatabaseEntry& a, const DatabaseEntry& b, int column);

class DatabaseListModel : public RowTableModel {
    Q_OBJECT
public:
    static constexpr int kColumnCount = DatabaseEntry::kFieldCount + 1;

    explicit DatabaseListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The rows, for the engines (catalogue reader and writer, index run). Changes to the
    // number of rows go between BeginReset() and EndReset(); changes to texts are followed
    // by RowsChanged().
    std::vector<DatabaseEntry>& Rows() { return m_rows; }
    const std::vector<DatabaseEntry>& Rows() const { return m_rows; }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void RowsChanged();
    // Adds a row at the end / removes one (a new or imported database, a deleted one).
    void AppendRow(DatabaseEntry row);
    void RemoveRow(int row);

    // Checks or unchecks a row as a click on its check box does: "Queued" and code "01" when
    // checked; an empty status (code kept) when unchecked.
    void SetChecked(int row, bool checked);
    int CheckedCount() const;

    // Stable sort by a list column. While an index run is active every row compares equal,
    // so nothing moves. The selection and focus follow their rows.
    void Sort(int column, bool ascending);

private:
    std::vector<DatabaseEntry> m_rows;
};

}  // namespace marl
