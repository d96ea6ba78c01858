#pragma once
// Common ground of the list models: a table over a plain vector of rows whose sorts reorder
// the vector itself while the selection and focus follow their rows.

#include <QAbstractTableModel>
#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

namespace marl {

class RowTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Cell roles that others add to a list (the disk state icons and tooltips, greyed rows):
    // asked first for every cell and role; an invalid answer leaves the cell to the model.
    using ExtraCellData = std::function<QVariant(int row, int column, int role)>;
    void SetExtraCellData(ExtraCellData extra) { m_extra = std::move(extra); }

protected:
    QVariant ExtraData(const QModelIndex& index, int role) const {
        return m_extra ? m_extra(index.row(), index.column(), role) : QVariant();
    }

    // Stable sort of `rows` by `less`, announced to the views as a layout change.
    template <class Row, class Less>
    void SortRows(std::vector<Row>& rows, Less less) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<size_t> order(rows.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return less(rows[x], rows[y]); });
        std::vector<Row> sorted;
        sorted.reserve(rows.size());
        std::vector<int> newPosition(rows.size());
        for (size_t j = 0; j < order.size(); ++j) {
            sorted.push_back(std::move(rows[order[j]]));
            newPosition[order[j]] = static_cast<int>(j);
        }
        rows = std::move(sorted);
        MovePersistentRows(newPosition);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // Moves the views' remembered indexes (selection, focus) from row r to newPosition[r].
    void MovePersistentRows(const std::vector<int>& newPosition) {
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& i : from) {
            const bool known = i.isValid() && static_cast<size_t>(i.row()) < newPosition.size();
            to.append(known ? createIndex(newPosition[static_cast<size_t>(i.row())], i.column()) : QModelIndex());
        }
        changePersistentIndexList(from, to);
    }

private:
    ExtraCellData m_extra;
};

}  // namespace marl
