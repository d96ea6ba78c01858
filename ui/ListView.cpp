/*
 * A table view that sizes, orders and sorts its own columns from per-column specs. FitColumns
 * measures texts into m_fitted, and ApplyWidths turns fitted, designed and user widths into
 * section sizes through StretchColumnWidths. ApplyWidths runs again on resize, font or style
 * change and header-text change. m_applying and m_restoring mark the list's own resizes and moves
 * so the header signals are not taken for user actions. SetColumns clears the stretch flags, so
 * SetStretchColumns must come after it.
 */
#include "ui/ListView.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <algorithm>

namespace marl {

namespace {
constexpr int kRowHeight = 21;
constexpr int kHeaderHeight = 24;

// Measures a section as the style draws it: text, header image and sort glyph.
class ListHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;
    // sectionSizeFromContents is protected, hence the subclass; FitColumns casts the header back
    // to this type, so the header set in the constructor must stay in place.
    int NeededWidth(int logical) const { return sectionSizeFromContents(logical).width(); }
};
}  // namespace

ListView::ListView(const QString& objectName, QWidget* parent) : QTableView(parent) {
    setObjectName(objectName);
    setHorizontalHeader(new ListHeader(Qt::Horizontal, this));
    // Tab and Shift+Tab move to the next control; the arrow keys move within the list.
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAlternatingRowColors(false);
    setSortingEnabled(false);  // rows are never sorted on their own, only by a header click

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(kRowHeight);
    rows->setDefaultSectionSize(kRowHeight);

    QHeaderView* header = horizontalHeader();
    header->setFixedHeight(kHeaderHeight);
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    // Stretching is done by ApplyWidths over the chosen columns, not by the header's last section.
    header->setStretchLastSection(false);
    // A zero minimum leaves width limits to the ColumnSpec values that Limited applies.
    header->setMinimumSectionSize(0);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSortIndicator(-1, Qt::AscendingOrder);

    connect(header, &QHeaderView::sectionClicked, this, &ListView::ClickHeader);
    connect(header, &QHeaderView::sectionResized, this, &ListView::OnSectionResized);
    connect(header, &QHeaderView::sectionMoved, this, &ListView::OnSectionMoved);
}

void ListView::SetColumns(const std::vector<ColumnSpec>& columns) {
    m_columns = columns;
    // Every stretch flag is cleared and the fitted widths are zeroed; user widths stay.
    m_stretch.assign(columns.size(), false);
    m_fitted.assign(columns.size(), 0);
    QHeaderView* header = horizontalHeader();
    // The designed widths set here must not be recorded as user drags by OnSectionResized.
    m_applying = true;
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const ColumnSpec& layout = columns[static_cast<size_t>(c)];
        if (layout.Width > 0) header->resizeSection(c, layout.Width);
        // A column whose minimum equals its maximum cannot be resized by dragging.
        if (layout.MinWidth >= 0 && layout.MinWidth == layout.MaxWidth) header->setSectionResizeMode(c, QHeaderView::Fixed);
        header->setSectionHidden(c, !layout.Shown);
    }
    m_applying = false;
    // UniqueConnection keeps repeated calls from connecting twice; without a model, header-text
    // changes trigger no refit.
    if (model())
        connect(model(), &QAbstractItemModel::headerDataChanged, this, &ListView::FitColumns, Qt::UniqueConnection);
    FitColumns();
}

void ListView::SetStretchColumns(const std::vector<int>& columns, bool shrink) {
    m_shrink = shrink;
    // Out-of-range columns are ignored, and flags are only added here; SetColumns is what clears
    // them.
    for (int c : columns)
        if (c >= 0 && c < static_cast<int>(m_stretch.size())) m_stretch[static_cast<size_t>(c)] = true;
    ApplyWidths();
}

void ListView::SetCellTexts(int column, std::function<QStringList()> texts) {
    m_cellTexts[column] = std::move(texts);
    FitColumns();
}

void ListView::FitColumns() {
    const auto* header = static_cast<const ListHeader*>(horizontalHeader());
    // Columns beyond the specs are neither measured nor stretched.
    const int count = std::min(header->count(), static_cast<int>(m_columns.size()));
    // The item delegate keeps a focus-frame margin and a pixel on each side of a cell's text;
    // one more pixel for the grid line.
    const int cellMargin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
    // With a focus-frame margin of 2, cellMargin is 2 * 3 + 1 = 7, so a 60-pixel text needs 67
    // pixels.
    for (int c = 0; c < count; ++c) {
        int needed = 0;
        // A column hidden by its spec needs 0, whatever its texts.
        if (m_columns[static_cast<size_t>(c)].Shown) {
            needed = header->NeededWidth(c);
            auto texts = m_cellTexts.find(c);
            if (texts != m_cellTexts.end() && texts->second)
                for (const QString& text : texts->second())
                    needed = std::max(needed, fontMetrics().horizontalAdvance(text) + cellMargin);
        }
        m_fitted[static_cast<size_t>(c)] = needed;
    }
    ApplyWidths();
}

int ListView::Limited(int column, int width) const {
    // -1 on either side means no limit; the minimum is applied first, so the maximum wins if the
    // two cross.
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return width;
    const ColumnSpec& layout = m_columns[static_cast<size_t>(column)];
    if (layout.MinWidth >= 0) width = std::max(width, layout.MinWidth);
    if (layout.MaxWidth >= 0) width = std::min(width, layout.MaxWidth);
    return width;
}

int ListView::BaseWidth(int column) const {
    // A hidden column counts as 0, which StretchColumnWidths neither sums nor stretches.
    if (horizontalHeader()->isSectionHidden(column)) return 0;
    // A user width was already limited when stored and ignores the fitted width.
    if (auto user = m_userWidths.find(column); user != m_userWidths.end()) return user->second;
    if (column >= static_cast<int>(m_columns.size())) return horizontalHeader()->sectionSize(column);
    const int designed = m_columns[static_cast<size_t>(column)].Width;
    const int width = designed > 0 ? designed : horizontalHeader()->defaultSectionSize();
    // With designed 100, fitted 130 and MaxWidth 120, the base is 120; a designed width of 0 or
    // less starts from the header's default size.
    return Limited(column, std::max(width, m_fitted[static_cast<size_t>(column)]));
}

void ListView::ApplyWidths() {
    QHeaderView* header = horizontalHeader();
    const int count = std::min(header->count(), static_cast<int>(m_columns.size()));
    std::vector<int> base(static_cast<size_t>(count));
    std::vector<bool> stretch(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c) {
        base[static_cast<size_t>(c)] = BaseWidth(c);
        // A column the user sized keeps that width instead of stretching.
        stretch[static_cast<size_t>(c)] = m_stretch[static_cast<size_t>(c)] && m_userWidths.count(c) == 0;
    }
    std::vector<int> floor;
    if (m_shrink)
        for (int c = 0; c < count; ++c) floor.push_back(Limited(c, m_fitted[static_cast<size_t>(c)]));
    const std::vector<int> widths = StretchColumnWidths(base, stretch, viewport()->width(), floor);
    m_applying = true;
    for (int c = 0; c < count; ++c) {
        const int width = widths[static_cast<size_t>(c)];
        if (!header->isSectionHidden(c) && header->sectionSize(c) != width) header->resizeSection(c, width);
    }
    m_applying = false;
}

void ListView::resizeEvent(QResizeEvent* event) {
    // The base call runs first so that viewport() reports the new width ApplyWidths reads.
    QTableView::resizeEvent(event);
    ApplyWidths();
}

void ListView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // The header has its new font by now: children take a font before their parent hears of it.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) FitColumns();
}

void ListView::SetGridLines(bool on) {
    setShowGrid(on);
}

// Sets the state and glyph without calling the sorter, unlike ClickHeader.
void ListView::SetSortState(int column, bool ascending) {
    m_sort.Column = column;
    m_sort.Ascending = ascending;
    ShowSortState();
}

void ListView::ShowSortState() {
    horizontalHeader()->setSortIndicator(m_sort.Column, m_sort.Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void ListView::ClickHeader(int column) {
    // Columns beyond the specs always answer clicks; negative columns never do.
    const bool clickable = column >= 0 && (column >= static_cast<int>(m_columns.size()) ||
                                           m_columns[static_cast<size_t>(column)].Clickable);
    // The header control may already have moved its glyph; the list's own state decides.
    if (!clickable || (m_guard && !m_guard())) {
        ShowSortState();
        return;
    }
    m_sort.Click(column);
    ShowSortState();
    // The sorter is called only after the glyph shows the new state.
    if (m_sorter) m_sorter(m_sort.Column, m_sort.Ascending);
}

int ListView::ColumnWidth(int column) const {
    // A column with a positive designed width reports that width rather than its stretched size;
    // other columns report the header's current size.
    if (auto user = m_userWidths.find(column); user != m_userWidths.end()) return user->second;
    if (column < 0 || column >= static_cast<int>(m_columns.size()) || m_columns[static_cast<size_t>(column)].Width <= 0)
        return horizontalHeader()->sectionSize(column);
    return m_columns[static_cast<size_t>(column)].Width;
}

void ListView::SetColumnWidth(int column, int width) {
    // A width equal to the designed one clears the user width, returning the column to fitting and
    // stretching; any other width is stored within its limits. With designed 100, restoring 100
    // clears the user width and restoring 140 keeps 140.
    const bool designed = column >= 0 && column < static_cast<int>(m_columns.size()) &&
                          m_columns[static_cast<size_t>(column)].Width == width;
    if (designed)
        m_userWidths.erase(column);
    else
        m_userWidths[column] = Limited(column, width);
    // ApplyWidths covers only columns with specs, so a column beyond them is resized here
    // directly.
    if (column >= static_cast<int>(m_columns.size())) horizontalHeader()->resizeSection(column, width);
    ApplyWidths();
}

int ListView::ColumnPosition(int column) const {
    return horizontalHeader()->visualIndex(column);
}

void ListView::SetColumnPositions(const std::vector<std::pair<int, int>>& columnPositions) {
    QHeaderView* header = horizontalHeader();
    const int n = header->count();
    std::vector<int> current(static_cast<size_t>(n));
    for (int v = 0; v < n; ++v) current[static_cast<size_t>(v)] = header->logicalIndex(v);
    std::vector<int> pinned;
    for (int c = 0; c < static_cast<int>(m_columns.size()); ++c)
        if (!m_columns[static_cast<size_t>(c)].Movable) pinned.push_back(c);
    const std::vector<int> order = ArrangeColumns(current, columnPositions, pinned);
    // Keeps OnSectionMoved from undoing these moves.
    m_restoring = true;
    // Placing left to right never disturbs the places already made.
    for (int v = 0; v < n; ++v) {
        const int from = header->visualIndex(order[static_cast<size_t>(v)]);
        if (from != v) header->moveSection(from, v);
    }
    m_restoring = false;
}

std::vector<std::pair<int, int>> ListView::SelectedRowSpans() const {
    std::vector<std::pair<int, int>> spans;
    if (!selectionModel()) return spans;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        spans.emplace_back(range.top(), range.bottom());
    // Ranges can overlap or touch, so they are sorted and merged: (5, 7), (2, 3) and (4, 4) become
    // (2, 7).
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& span : spans) {
        if (!merged.empty() && span.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    return merged;
}

int ListView::SelectedRowCount() const {
    int count = 0;
    // Spans (2, 7) and (10, 10) count 7 rows.
    for (const auto& [top, bottom] : SelectedRowSpans()) count += bottom - top + 1;
    return count;
}

void ListView::OnSectionResized(int column, int, int newSize) {
    // Resizes made by the list itself and columns without specs are not recorded.
    if (m_applying || column < 0 || column >= static_cast<int>(m_columns.size())) return;
    // Hidden columns report size 0; their designed limits apply only while shown.
    if (horizontalHeader()->isSectionHidden(column)) return;
    // The user dragged a divider (or double-clicked it): that width is the user's from now on,
    // and the stretching columns give or take the difference.
    const int limited = Limited(column, newSize);
    m_userWidths[column] = limited;
    // A drag past the limits is pushed back inside them under m_applying, so this handler does not
    // record that resize again.
    if (limited != newSize) {
        m_applying = true;
        horizontalHeader()->resizeSection(column, limited);
        m_applying = false;
    }
    // The stretching columns then take up the difference.
    ApplyWidths();
}

void ListView::OnSectionMoved(int column, int oldVisual, int newVisual) {
    // Moves made by the list itself are not checked.
    if (m_restoring || column < 0) return;
    const bool pinnedMoved =
        column < static_cast<int>(m_columns.size()) && !m_columns[static_cast<size_t>(column)].Movable;
    // A fixed column stays where it is, and nothing may be dropped in front of it.
    bool displacedPinned = false;
    // A fixed column must sit at the display position equal to its logical number, so a drop in
    // front of it that shifts it counts as displacing it.
    for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
        if (!m_columns[static_cast<size_t>(c)].Movable && c != column && horizontalHeader()->visualIndex(c) != c)
            displacedPinned = true;
    }
    if (pinnedMoved || displacedPinned) {
        m_restoring = true;
        // The move is undone from its new position back to the old one, under m_restoring so the
        // undo is not checked again.
        horizontalHeader()->moveSection(newVisual, oldVisual);
        m_restoring = false;
    }
}

}  // namespace marl
