#include "ui/ListView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>

namespace marl {

namespace {
constexpr int kRowHeight = 21;
constexpr int kHeaderHeight = 24;
}  // namespace

ListView::ListView(const QString& objectName, QWidget* parent) : QTableView(parent) {
    setObjectName(objectName);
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
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSortIndicator(-1, Qt::AscendingOrder);

    connect(header, &QHeaderView::sectionClicked, this, &ListView::ClickHeader);
    connect(header, &QHeaderView::sectionResized, this, &ListView::OnSectionResized);
    connect(header, &QHeaderView::sectionMoved, this, &ListView::OnSectionMoved);
}

void ListView::SetColumns(const std::vector<ColumnSpec>& columns) {
    m_columns = columns;
    QHeaderView* header = horizontalHeader();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const ColumnSpec& layout = columns[static_cast<size_t>(c)];
        if (layout.Width > 0) header->resizeSection(c, layout.Width);
        if (layout.MinWidth >= 0 && layout.MinWidth == layout.MaxWidth) header->setSectionResizeMode(c, QHeaderView::Fixed);
        header->setSectionHidden(c, !layout.Shown);
    }
}

void ListView::SetGridLines(bool on) {
    setShowGrid(on);
}

void ListView::SetSortState(int column, bool ascending) {
    m_sort.Column = column;
    m_sort.Ascending = ascending;
    ShowSortState();
}

void ListView::ShowSortState() {
    horizontalHeader()->setSortIndicator(m_sort.Column, m_sort.Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void ListView::ClickHeader(int column) {
    const bool clickable = column >= 0 && (column >= static_cast<int>(m_columns.size()) ||
                                           m_columns[static_cast<size_t>(column)].Clickable);
    // The header control may already have moved its glyph; the list's own state decides.
    if (!clickable || (m_guard && !m_guard())) {
        ShowSortState();
        return;
    }
    m_sort.Click(column);
    ShowSortState();
    if (m_sorter) m_sorter(m_sort.Column, m_sort.Ascending);
}

int ListView::ColumnWidth(int column) const {
    return horizontalHeader()->sectionSize(column);
}

void ListView::SetColumnWidth(int column, int width) {
    horizontalHeader()->resizeSection(column, width);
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
    for (const auto& [top, bottom] : SelectedRowSpans()) count += bottom - top + 1;
    return count;
}

void ListView::OnSectionResized(int column, int, int newSize) {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return;
    const ColumnSpec& layout = m_columns[static_cast<size_t>(column)];
    int limited = newSize;
    if (layout.MinWidth >= 0) limited = std::max(limited, layout.MinWidth);
    if (layout.MaxWidth >= 0) limited = std::min(limited, layout.MaxWidth);
    // Hidden columns report size 0; their designed limits apply only while shown.
    if (limited != newSize && !horizontalHeader()->isSectionHidden(column))
        horizontalHeader()->resizeSection(column, limited);
}

void ListView::OnSectionMoved(int column, int oldVisual, int newVisual) {
    if (m_restoring || column < 0) return;
    const bool pinnedMoved =
        column < static_cast<int>(m_columns.size()) && !m_columns[static_cast<size_t>(column)].Movable;
    // A fixed column stays where it is, and nothing may be dropped in front of it.
    bool displacedPinned = false;
    for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
        if (!m_columns[static_cast<size_t>(c)].Movable && c != column && horizontalHeader()->visualIndex(c) != c)
            displacedPinned = true;
    }
    if (pinnedMoved || displacedPinned) {
        m_restoring = true;
        horizontalHeader()->moveSection(newVisual, oldVisual);
        m_restoring = false;
    }
}

}  // namespace marl
