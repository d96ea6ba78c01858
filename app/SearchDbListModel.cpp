/*
 * Holds the Search tab's database rows and presents them to a Qt view. data and headerData map
 * each row field to one of seven columns. setData and the All, None and Invert calls all go
 * through Check, which sets the check flag together with the status text and code, and each change
 * is announced with dataChanged. Sort reorders the rows in place with CompareSearchDbRows but
 * refuses while a search or indexing run is active, because the run's hooks address rows by
 * position.
 */
#include "app/SearchDbListModel.h"

#include <algorithm>

#include "core/RunState.h"
#include "core/Text.h"
#include "search/ResultRecord.h"
#include "settings/UiText.h"

namespace marl {

int CompareSearchDbRows(const SearchDbRow& a, const SearchDbRow& b, int column) {
    int c = 0;
    switch (column) {
        case 1:
            c = CompareTextIgnoreAsciiCase(a.Status, b.Status);
            break;
        case 2:
            c = CompareTextIgnoreAsciiCase(a.Name, b.Name);
            break;
        // The Items column shows Item but is ordered by ItemRealHide read as a number, so "9"
        // sorts before "12"; text that does not parse counts as 0.
        case 3: {
            const std::int64_t x = ParseInt64(a.ItemRealHide).value_or(0);
            const std::int64_t y = ParseInt64(b.ItemRealHide).value_or(0);
            c = x < y ? -1 : (x > y ? 1 : 0);
            break;
        }
        default:
            break;
    }
    // The result is folded to -1, 0 or 1, whatever size of number the text comparison returns.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

SearchDbListModel::SearchDbListModel(QObject* parent) : RowTableModel(parent) {}

int SearchDbListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SearchDbListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant SearchDbListModel::data(const QModelIndex& index, int role) const {
    // The row is range-checked before ExtraData is asked, and ExtraData wins over the check state
    // and the texts whenever it returns a valid value.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SearchDbRow& row = m_rows[static_cast<size_t>(index.row())];
    if (QVariant extra = ExtraData(index, role); extra.isValid()) return extra;
    if (role == Qt::CheckStateRole && index.column() == 0) return row.Checked ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole) return {};
    const std::string* text = nullptr;
    switch (index.column()) {
        case 1:
            text = &row.Status;
            break;
        case 2:
            text = &row.Name;
            break;
        case 3:
            text = &row.Item;
            break;
        case 4:
            text = &row.NameRealHide;
            break;
        case 5:
            text = &row.ItemRealHide;
            break;
        case 6:
            text = &row.TypeStatus;
            break;
        default:
            return {};
    }
    return QString::fromStdString(*text);
}

bool SearchDbListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Any value other than Qt::Checked, a partial check included, unchecks the row.
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0) return false;
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags SearchDbListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only column 0 is checkable; no cell gets an editable flag.
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant SearchDbListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case 0:
            return QString();
        case 1:
            return QString::fromStdString(UiText("vCap0410"));
        case 2:
            return QString::fromStdString(UiText("vCap0420"));
        case 3:
            return QString::fromStdString(UiText("vCap0430"));
        case 4:
            return QStringLiteral("NameRealHide");
        case 5:
            return QStringLiteral("ItemRealHide");
        case 6:
            return QStringLiteral("TypeStatus (Hide)");
        default:
            return {};
    }
}

void SearchDbListModel::RowsChanged() {
    // An empty list is skipped because index(-1, 0) would be invalid; otherwise the whole grid is
    // reported at once.
    if (!m_rows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

void SearchDbListModel::Check(SearchDbRow& row, bool checked) {
    if (checked) {
        row.Status = UiText("vCap4000");
        row.TypeStatus = StatusCode::Queued;
    } else {
        // Unchecking clears only the shown text: TypeStatus keeps its last code.
        row.Status.clear();
    }
    row.Checked = checked;
}

void SearchDbListModel::SetChecked(int row, bool checked) {
    if (row < 0 || row >= rowCount()) return;
    Check(m_rows[static_cast<size_t>(row)], checked);
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void SearchDbListModel::CheckAll() {
    for (SearchDbRow& row : m_rows) Check(row, true);
    RowsChanged();
}

void SearchDbListModel::CheckNone() {
    for (SearchDbRow& row : m_rows) Check(row, false);
    RowsChanged();
}

void SearchDbListModel::Invert() {
    for (SearchDbRow& row : m_rows) Check(row, !row.Checked);
    RowsChanged();
}

void SearchDbListModel::Sort(int column, bool ascending) {
    const RunState& run = AppRunState();
    // The search hooks reach rows by index, so the order must not change while a run is active;
    // fewer than two rows have nothing to sort.
    if (m_rows.size() < 2 || run.SearchingActive || run.IndexingActive) return;
    SortRows(m_rows, [column, ascending](const SearchDbRow& x, const SearchDbRow& y) {
        const int c = CompareSearchDbRows(x, y, column);
        // Descending uses c > 0 rather than negating the ascending test, so equal rows compare
        // false both ways and the order stays strict weak.
        return ascending ? c < 0 : c > 0;
    });
}

}  // namespace marl
