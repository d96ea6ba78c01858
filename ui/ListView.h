#pragma once
// The list control of the program's four lists: a table over a row-vector model with fixed
// row and header heights, full-row selection, switchable grid lines, per-column width
// limits, columns that may or may not be clicked or dragged, and the header sort rule.
//
// Column widths: a column is at least as wide as its header text (and any cell texts it was
// told of) needs in the current language and font, unless the user gave it a width; the
// stretching columns share whatever room the others leave in the view, so a wide window shows
// no empty band. A width the user gives a column by dragging its divider (or one the settings
// bring back) is kept as it is. Tab leaves the list instead of walking its cells.

#include <QString>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <map>
#include <optional>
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

    // Columns that share the width the other columns leave free in the view. With `shrink` they
    // also give up width (down to what their header needs) to a view too narrow for every
    // column, so a narrow list never scrolls sideways for them.
    void SetStretchColumns(const std::vector<int>& columns, bool shrink = false);
    // Texts the cells of `column` may show (e.g. the status texts): the column is made wide
    // enough for the widest, as for its header. Asked again whenever the columns are fitted.
    void SetCellTexts(int column, std::function<QStringList()> texts);
    // Measures the header texts (and cell texts) again and lays the columns out; runs by itself
    // when the model's header texts or the font change.
    void FitColumns();

    // Widths and display positions of logical columns, as the settings file keeps them: the
    // width the user gave a column, else its designed width. A width other than the designed
    // one counts as the user's and is kept from then on.
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    int ColumnPosition(int column) const;
    void SetColumnPositions(const std::vector<std::pair<int, int>>& columnPositions);

    // Rows selected (in model order) and their count, from the selection ranges.
    std::vector<std::pair<int, int>> SelectedRowSpans() const;
    int SelectedRowCount() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The width a column has before any stretching; 0 while it is hidden.
    int BaseWidth(int column) const;
    int Limited(int column, int width) const;
    void ApplyWidths();
    void OnSectionResized(int column, int oldSize, int newSize);
    void OnSectionMoved(int column, int oldVisual, int newVisual);
    void ShowSortState();

    std::vector<ColumnSpec> m_columns;
    HeaderSort m_sort;
    std::function<void(int, bool)> m_sorter;
    std::function<bool()> m_guard;
    bool m_restoring = false;
    bool m_applying = false;  // the list itself is resizing sections
    std::vector<bool> m_stretch;
    bool m_shrink = false;
    std::vector<int> m_fitted;        // what header and cell texts need
    std::map<int, int> m_userWidths;  // widths the user (or the settings) gave
    std::map<int, std::function<QStringList()>> m_cellTexts;
};

}  // namespace marl
