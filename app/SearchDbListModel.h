#pragma once
// The database selection list of the "Search" tab: one row per database with indexed items,
// a check box in column 0, then "Status", "Name", "Items" and three hidden bookkeeping
// columns (RealName, raw item count, status code).

#include <vector>

#include "core/DatabaseEntry.h"
#include "views/RowTableModel.h"

namespace marl {

// Order of two rows for a sort by list column `column` (-1, 0 or 1): "Status" and "Name" as
// texts ignoring ASCII case, "Items" by the raw item count; other columns compare equal.
int CompareSearchDbRows(const SearchDbRow& a, const SearchDbRow& b, int column);

class SearchDbListModel : public RowTableModel {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 7;

    explicit SearchDbListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The rows, for the catalogue and the search run (see DatabaseListModel for the rules).
    std::vector<SearchDbRow>& Rows() { return m_rows; }
    const std::vector<SearchDbRow>& Rows() const { return m_rows; }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void RowsChanged();

    // A click on a row's check box: "Queued"/"01" when checked, an empty status (code kept)
    // when unchecked.
    void SetChecked(int row, bool checked);
    // "All", "None" and "Invert" over every row; nothing happens on an empty list.
    void CheckAll();
    void CheckNone();
    void Invert();

    // Stable sort by a list column; rows stay put while a run is active.
    void Sort(int column, bool ascending);

private:
    static void Check(SearchDbRow& row, bool checked);
    std::vector<SearchDbRow> m_rows;
};

}  // namespace marl
