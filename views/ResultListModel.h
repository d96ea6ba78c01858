#pragma once
// The result list's model (and, in its tree variant, the tree browser's file list): a
// virtual table over the compact result rows. Nothing is stored per cell; texts are made
// for the cells the view paints. Column 0 shows the row's position ("#,##0"), columns 1..10
// the row's fields.

#include <cstdint>
#include <vector>

#include "search/ResultRecord.h"
#include "views/RowTableModel.h"

namespace marl {

class ResultListModel : public RowTableModel {
    Q_OBJECT
public:
    enum class Variant { Results, TreeFiles };
    static constexpr int kColumnCount = ResultField::Count;

    explicit ResultListModel(Variant variant, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Removes every row.
    void Clear();
    // Adds a row at the end. Added rows reach the view at the next Flush() (a filler calls it
    // when it lets the window repaint, and once at the end), so a large fill costs few updates.
    void Append(ResultRecord row);
    void Flush();

    // Stable sort of all rows by a list column; the selection follows its rows.
    void Sort(int column, bool ascending);

    const ResultRecord& Row(int row) const { return m_list.Rows[static_cast<size_t>(row)]; }
    const std::vector<ResultRecord>& Rows() const { return m_list.Rows; }
    // Rows for a path rewrite; call RowsChanged() afterwards.
    std::vector<ResultRecord>& MutableRows() { return m_list.Rows; }
    void RowsChanged();

    // Sum of the sizes of the rows in the given [first, last] spans.
    std::int64_t SizeOfRows(const std::vector<std::pair<int, int>>& spans) const;

private:
    Variant m_variant;
    ResultList m_list;
    int m_shown = 0;  // rows the view knows of; rows past it await Flush()
};

}  // namespace marl
