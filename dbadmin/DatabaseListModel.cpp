/*
 * Presents the catalogue's DatabaseEntry rows as a Qt table. Column 0 is a check box bound to each
 * row's Active flag, and every later column c displays the row's Field(c - 1). Header icons and
 * titles come from lookups by column: UiText keys for the shown columns and fixed texts for the
 * bookkeeping ones. Rows are added, removed and checked through methods that emit the matching
 * model signals. Sort orders the rows by CompareDatabaseRows unless an index run is active.
 */
#include "dbadmin/DatabaseListModel.h"

#include <algorithm>

#include "core/Format.h"
#include "core/RunState.h"
#include "core/Text.h"
#include "search/ResultRecord.h"
#include "settings/UiText.h"
#include "views/IconSets.h"

namespace marl {

namespace {

int CompareNumbers(std::int64_t a, std::int64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Text that does not parse, an empty field included, counts as 0 and sorts among the real zeros.
std::int64_t NumberOr0(const std::string& text) {
    return ParseInt64(text).value_or(0);
}

// Reduces the result to -1, 0 or 1 so that callers can test the sign alone.
int CompareTexts(const std::string& a, const std::string& b) {
    const int c = CompareTextIgnoreAsciiCase(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Header images of the shown columns that have one; -1 for none.
int HeaderImageOf(int column) {
    switch (column) {
        case 3:
            return HeaderImage::Database;
        case 4:
            return HeaderImage::IncludeFolder;
        case 5:
            return HeaderImage::ExcludeFolder;
        case 6:
            return HeaderImage::Name;  // items
        case 7:
            return HeaderImage::Size;
        case 8:
            return HeaderImage::IndexDuration;
        case 9:
            return HeaderImage::Modified;  // last update
        case 10:
            return HeaderImage::Scheduled;
        case 20:
            return HeaderImage::DiskId;
        default:
            return -1;
    }
}

// Header titles: UiText keys for the shown columns, fixed texts for the bookkeeping ones.
const char* TitleKey(int column) {
    // Column 2 has a title but no header image; column 20 is the only shown column outside 2 to
    // 10.
    switch (column) {
        case 2:
            return "vCap1100";
        case 3:
            return "vCap1110";
        case 4:
            return "vCap1120";
        case 5:
            return "vCap1130";
        case 6:
            return "vCap1140";
        case 7:
            return "vCap1150";
        case 8:
            return "vCap1160";
        case 9:
            return "vCap1170";
        case 10:
            return "vCap1180";
        case 20:
            return "vCap1190";
        default:
            return nullptr;
    }
}

// Indexed by column without a check, since headerData first keeps section within 0 to kColumnCount
// - 1. The empty entries belong to columns that TitleKey titles.
const char* FixedTitle(int column) {
    static const char* const kTitles[DatabaseListModel::kColumnCount] = {"\u2713",
                                                                         "#",
                                                                         "",
                                                                         "",
                                                                         "",
                                                                         "",
                                                                         "",
                                                                         "",
                                                                         "",
                                                                         "",
                                                                         "",
                                                                         "Every (Hide)",
                                                                         "TimeEvery (Hide)",
                                                                         "StarDate (Hide)",
                                                                         "StartTime (Hide)",
                                                                         "RealName (Hide)",
                                                                         "SizeBytes (Hide)",
                                                                         "Included Folder (Hide)",
                                                                         "Excluded Folder (Hide)",
                                                                         "Last Update (Hide)",
                                                                         "",
                                                                         "Items (Hide)",
                                                                         "SheduledRun (Hide)",
                                                                         "TypeStatus (Hide)",
                                                                         "TypeSheduled (Hide)"};
    return kTitles[column];
}

}  // namespace

// Returns -1, 0 or 1. Texts compare ignoring ASCII case; items, size and last update compare as
// parsed integers, and durations through ElapsedTextToSeconds. Any other column reports every pair
// as equal.
int CompareDatabaseRows(const DatabaseEntry& a, const DatabaseEntry& b, int column) {
    switch (column) {
        case 2:
            return CompareTexts(a.Status, b.Status);
        case 3:
            return CompareTexts(a.NameDatabase, b.NameDatabase);
        case 4:
            return CompareTexts(a.IncludeText, b.IncludeText);
        case 5:
            return CompareTexts(a.ExcludeText, b.ExcludeText);
        case 6:
            return CompareNumbers(NumberOr0(a.TotalItems), NumberOr0(b.TotalItems));
        case 7:
            return CompareNumbers(NumberOr0(a.SizeDatabase), NumberOr0(b.SizeDatabase));
        case 8:
            return CompareNumbers(ElapsedTextToSeconds(a.TimeIndex), ElapsedTextToSeconds(b.TimeIndex));
        case 9:
            return CompareNumbers(NumberOr0(a.LastUpdate), NumberOr0(b.LastUpdate));
        case 10:
            return CompareTexts(a.ScheduledText, b.ScheduledText);
        case 20:
            return CompareTexts(a.ID, b.ID);
        default:
            return 0;
    }
}

DatabaseListModel::DatabaseListModel(QObject* parent) : RowTableModel(parent) {}

int DatabaseListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DatabaseListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant DatabaseListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const DatabaseEntry& row = m_rows[static_cast<size_t>(index.row())];
    // A valid value from ExtraData overrides everything below, for any role and column.
    if (QVariant extra = ExtraData(index, role); extra.isValid()) return extra;
    // Column 0 shows only its check state and no text.
    if (role == Qt::CheckStateRole && index.column() == 0) return row.Active ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole || index.column() == 0) return {};
    // Column c reads Field(c - 1), so column 3 shows Field(2).
    return QString::fromStdString(row.Field(index.column() - 1));
}

bool DatabaseListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the check box in column 0 can be changed from the view; SetChecked ignores rows out of
    // range.
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0) return false;
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags DatabaseListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // No edit flag is set, so the text cells stay read-only.
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant DatabaseListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == Qt::DecorationRole) {
        const int image = HeaderImageOf(section);
        // Columns without an image give an empty variant and so no icon.
        return image < 0 ? QVariant() : QVariant(HeaderIcon(image));
    }
    if (role != Qt::DisplayRole) return {};
    // A UiText key wins; the fixed table supplies titles only for columns without one.
    if (const char* key = TitleKey(section)) return QString::fromStdString(UiText(key));
    return QString::fromUtf8(FixedTitle(section));
}

void DatabaseListModel::RowsChanged() {
    // Refreshes every cell after rows were changed in place. An empty table has no valid range, so
    // nothing is sent.
    if (!m_rows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

void DatabaseListModel::AppendRow(DatabaseEntry row) {
    const int at = rowCount();
    // Appends at the end, announcing the single new row before and after the push.
    beginInsertRows({}, at, at);
    m_rows.push_back(std::move(row));
    endInsertRows();
}

void DatabaseListModel::RemoveRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void DatabaseListModel::SetChecked(int row, bool checked) {
    if (row < 0 || row >= rowCount()) return;
    DatabaseEntry& entry = m_rows[static_cast<size_t>(row)];
    // Checking queues the row by setting its status text and code. Unchecking clears only the text
    // and leaves TypeStatus as it was.
    if (checked) {
        entry.Status = UiText("vCap4000");
        entry.TypeStatus = StatusCode::Queued;
    } else {
        entry.Status.clear();
    }
    entry.Active = checked;
    // The whole row is refreshed because the status column changes together with the check box.
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

int DatabaseListModel::CheckedCount() const {
    return static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const DatabaseEntry& e) { return e.Active; }));
}

void DatabaseListModel::Sort(int column, bool ascending) {
    // Rows are never reordered while an index run is active, and fewer than two rows need no sort.
    if (m_rows.size() < 2 || AppRunState().IndexingActive) return;
    SortRows(m_rows, [column, ascending](const DatabaseEntry& x, const DatabaseEntry& y) {
        const int c = CompareDatabaseRows(x, y, column);
        // Descending uses c > 0 rather than negating, so equal rows stay equivalent in both
        // directions and the comparison remains a strict ordering.
        return ascending ? c < 0 : c > 0;
    });
}

}  // namespace marl
