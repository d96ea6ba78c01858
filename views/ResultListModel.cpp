/*
 * Serves a Qt table view from the rows of a ResultList but exposes only the first m_shown of them.
 * Append stores rows silently. Flush makes them visible, resolving their theme icons first when
 * those are on, so data() only reads the cache. Sort reorders the vector through the list's own
 * sort and moves the views' persistent indexes to match. Three flags hold the icon state, and each
 * setter signals only the column or header section it affects.
 */
#include "views/ResultListModel.h"

#include "core/Format.h"
#include "settings/UiText.h"
#include "views/ChangePath.h"
#include "views/IconSets.h"
#include "views/TypeIconIndex.h"

namespace marl {

namespace {

// Header titles of columns 1..6 come from the text table, so a language change shows at once.
constexpr const char* kResultTitleKeys[] = {"vCap0500", "vCap0510", "vCap0520", "vCap0530", "vCap0540", "vCap0550"};
// The tree variant takes its titles for the same columns from a second key table.
constexpr const char* kTreeTitleKeys[] = {"vCap1400", "vCap1410", "vCap1420", "vCap1430", "vCap1440", "vCap1450"};
// Header images of columns 1..6: name, folder, extension, size, modified, database.
constexpr int kHeaderImages[] = {HeaderImage::Name, HeaderImage::Folder,   HeaderImage::Extension,
                                 HeaderImage::Size, HeaderImage::Modified, HeaderImage::Database};

}  // namespace

ResultListModel::ResultListModel(Variant variant, QObject* parent) : RowTableModel(parent), m_variant(variant) {}

// A flat table: a valid parent has no children. The count is m_shown, not the vector's size, so
// appended rows stay hidden until Flush.
int ResultListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_shown;
}

int ResultListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
    // Rows past m_shown give nothing. After that, the extra cell data takes priority for every
    // role, and the model answers only what it leaves invalid.
    if (!index.isValid() || index.row() >= m_shown) return {};
    if (QVariant extra = ExtraData(index, role); extra.isValid()) return extra;
    if (role == Qt::DecorationRole) {
        if (index.column() != 0) return {};
        const QIcon icon = RowIcon(index.row());
        if (icon.isNull()) return {};
        return icon;
    }
    if (role != Qt::DisplayRole) return {};
    const int column = index.column();
    if (column == 0) {
        if (m_variant == Variant::TreeFiles) return QString();
        // Column 0 shows the 1-based position, so row 0 shows FormatCount(1). The tree variant
        // leaves this cell empty.
        return QString::fromStdString(FormatCount(index.row() + 1));
    }
    return QString::fromStdString(ResultText(Row(index.row()), column));
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    const bool tree = m_variant == Variant::TreeFiles;
    if (role == Qt::DecorationRole) {
        // The tree variant always shows the column 0 header image; the result list shows it only
        // while m_iconHeader is set.
        if (section == 0 && (tree || m_iconHeader)) return HeaderIcon(HeaderImage::IconsColumn);
        if (section >= 1 && section <= 6) return HeaderIcon(kHeaderImages[section - 1]);
        return {};
    }
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case 0:
            return tree ? QString() : QStringLiteral(" #");
        // Columns 7 to 10 carry fixed titles that do not go through the text table.
        case 7:
            return QStringLiteral("Size (Hide)");
        case 8:
            return QStringLiteral("Extension (Hide)");
        case 9:
            return QStringLiteral("TypeFile (Hide)");
        case 10:
            return tree ? QStringLiteral("ModifiedHide") : QStringLiteral("Modified(hide)");
        default:
            break;
    }
    if (section >= 1 && section <= 6) {
        const char* key = (tree ? kTreeTitleKeys : kResultTitleKeys)[section - 1];
        return QString::fromStdString(UiText(key));
    }
    return {};
}

void ResultListModel::Clear() {
    beginResetModel();
    m_list.Clear();
    // Clear alone would keep the capacity a large result reserved; this hands it back.
    m_list.Rows.shrink_to_fit();
    m_shown = 0;
    endResetModel();
}

void ResultListModel::Append(ResultRecord row) {
    // No signal is sent here, so the row count the view sees stays the same until Flush.
    m_list.Rows.push_back(std::move(row));
}

void ResultListModel::Flush() {
    const int total = static_cast<int>(m_list.Rows.size());
    // For example, with m_shown 100 and 250 rows, icons are resolved for rows 100..249 and rows
    // 100..249 are announced as inserted. Resolving comes first, so the view's first paint already
    // finds the icons.
    if (total == m_shown) return;
    if (m_themeIcons)
        m_themeCache.Resolve(std::span<const ResultRecord>(m_list.Rows).subspan(static_cast<size_t>(m_shown)));
    beginInsertRows({}, m_shown, total - 1);
    m_shown = total;
    endInsertRows();
}

void ResultListModel::Sort(int column, bool ascending) {
    // Flushing first makes sure pending rows are sorted too, and that every one of the n rows has
    // a known view position for the mapping below.
    Flush();
    std::vector<ResultRecord>& rows = m_list.Rows;
    const size_t n = rows.size();
    if (n < 2) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The engine's sort keeps its fast comparison; the row slot Index carries each row's old
    // position through it, so that the selection and focus can follow their rows.
    std::vector<std::int64_t> savedIndex(n);
    for (size_t i = 0; i < n; ++i) {
        savedIndex[i] = rows[i].Index;
        rows[i].Index = static_cast<std::int64_t>(i);
    }
    m_list.Sort(column, ascending);
    std::vector<int> newPosition(n);
    for (size_t j = 0; j < n; ++j) {
        // Example: a sort that puts the old rows 2, 0, 1 at positions 0, 1, 2 gives newPosition
        // {1, 2, 0}. Each row's saved Index is put back as it is visited.
        const auto old = static_cast<size_t>(rows[j].Index);
        newPosition[old] = static_cast<int>(j);
        rows[j].Index = savedIndex[old];
    }
    MovePersistentRows(newPosition);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultListModel::RowsChanged() {
    // Marks every cell of every shown row changed for all roles, because a path rewrite can change
    // several columns.
    if (m_shown > 0) emit dataChanged(index(0, 0), index(m_shown - 1, kColumnCount - 1));
}

std::size_t ResultListModel::ChangeFolders(const std::vector<std::size_t>& rows, std::string_view search,
                                           std::string_view replacement) {
    const std::size_t changed = ChangePathOfRows(m_list, rows, search, replacement);
    // The view is told only when at least one row actually changed.
    if (changed > 0) RowsChanged();
    return changed;
}

void ResultListModel::SetIconSet(bool attached) {
    if (m_iconSet == attached) return;
    m_iconSet = attached;
    // Only the decoration of column 0 depends on this flag, so only that range is signalled.
    if (m_shown > 0) emit dataChanged(index(0, 0), index(m_shown - 1, 0), {Qt::DecorationRole});
}

void ResultListModel::SetIconHeader(bool shown) {
    if (m_iconHeader == shown) return;
    m_iconHeader = shown;
    // Only section 0's image depends on this flag.
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

int ResultListModel::IconIndex(int row) const {
    if (row < 0 || row >= m_shown) return -1;
    if (m_variant == Variant::TreeFiles) {
        const int icon = TypeIconIndex(Row(row), IconTable::TreeBrowser);
        // The tree variant ignores m_iconSet. Indexes at or beyond kListIconCount count as no
        // icon.
        return icon < kListIconCount ? icon : -1;
    }
    return m_iconSet ? TypeIconIndex(Row(row), IconTable::ResultList) : -1;
}

void ResultListModel::SetThemeIcons(bool on) {
    // Theme icons can only be turned on for the Results variant; for the tree variant any request
    // becomes off.
    on = on && m_variant == Variant::Results;
    if (m_themeIcons == on) return;
    m_themeIcons = on;
    // Flush resolves only newly shown rows, so switching on has to resolve the rows already shown.
    if (on) m_themeCache.Resolve(std::span<const ResultRecord>(m_list.Rows).first(static_cast<size_t>(m_shown)));
    if (m_shown > 0) emit dataChanged(index(0, 0), index(m_shown - 1, 0), {Qt::DecorationRole});
}

QIcon ResultListModel::RowIcon(int row) const {
    const int icon = IconIndex(row);
    // No icon index means no icon, even with theme icons on. Otherwise a cached theme icon wins
    // over the image set's icon.
    if (icon < 0) return {};
    if (m_themeIcons) {
        if (const QIcon* themed = m_themeCache.Find(Row(row))) return *themed;
    }
    return ListIcon(icon);
}

std::int64_t ResultListModel::SizeOfRows(const std::vector<std::pair<int, int>>& spans) const {
    std::int64_t sum = 0;
    for (const auto& [first, last] : spans)
        for (int r = first; r <= last && r < m_shown; ++r) sum += Row(r).Size;
    return sum;
}

}  // namespace marl
