#pragma once
// The list control of the program's four lists: a table over a row-vector model with fixed
// row and header heights, full-row selection, switchable grid lines, per-column width
// limits, columns that may or may not be clicked or dragged, and the header sort rule.

#include <QString>
#include <QTableView>
#include <functional>
#include <vector>

#include "ui/LayoutRules.h"

namespace marl {

struct ColumnSpec {
    int Width = 100;    // designed width; <= 0 keeps the control's default
    int MinWidth = -1;  // -1: no limit
    int MaxWidth = -1;
    bool Shown = true;
    bool Clickable = true;  // answers header clicks
    bool Movable = true;    // may be dragged to another position
};

class ListView : public QTableView {
    Q_OBJECT
public:
    explicit ListView(const QString& objectName, QWidget* parent = nullptr);

    // Configures the columns of the model already set; call once after setModel().
    void SetColumns(const std::vector<ColumnSpec>& columns);
    void SetGridLines(bool on);

    // Sorting: called with the new sort column and direction after a header click the
    // guard allowed. The guard (optional) may refuse a click, e.g. during an index run.
    void SetSorter(std::function<void(int column, bool ascending)> sorter) { m_sorter = std::move(sorter); }
    void SetClickGuard(std::function<bool()> guard) { m_guard = std::move(guard); }
    // The header's sort column and direction (shown by the sort glyph).
    const HeaderSort& Sort() const { return m_sort; }
    void SetSortState(int column, bool ascending);
    // A header click as the user makes it (left button) on logical column `column`.
    void ClickHeader(int column);

    // Widths and display positions of logical columns, as the settings file keeps them.
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    int ColumnPosition(int column) const;
    void SetColumnPositions(const std::vector<std::pair<int, int>>& columnPositions);

    // Rows selected (in model order) and their count, from the selection ranges.
    std::vector<std::pair<int, int>> SelectedRowSpans() const;
    int SelectedRowCount() const;

private:
    void OnSectionResized(int column, int oldSize, int newSize);
    void OnSectionMoved(int column, int oldVisual, int newVisual);
    void ShowSortState();

    std::vector<ColumnSpec> m_columns;
    HeaderSort m_sort;
    std::function<void(int, bool)> m_sorter;
    std::function<bool()> m_guard;
    bool m_restoring = false;
};

}  // namespace marl
