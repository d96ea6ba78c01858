#pragma once
// The result list's model (and, in its tree variant, the tree browser's file list): a
// virtual table over the compact result rows. Nothing is stored per cell; texts are made
// for the cells the view paints. Column 0 shows the row's position ("#,##0"), columns 1..10
// the row's fields. Column 0 also carries the row's file-type icon, chosen from the row's type
// letter and extension only, so painting never touches the file system.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "search/ResultRecord.h"
#include "views/RowTableModel.h"
#include "views/ThemeIcons.h"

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

    // Replaces `search` by `replacement` in the Folder of the given rows (trimmed texts, every
    // occurrence, left to right); the view repaints. Returns the number of rows changed.
    std::size_t ChangeFolders(const std::vector<std::size_t>& rows, std::string_view search,
                              std::string_view replacement);

    // The file-type icons of the result list: with the image set attached column 0 shows each
    // row's icon; detached, no image is painted at all. The header image of column 0 is
    // switched separately, because a search start re-attaches the set only. The tree
    // browser's variant always shows its icons and its header image.
    void SetIconSet(bool attached);
    bool IconSetAttached() const { return m_iconSet; }
    void SetIconHeader(bool shown);
    bool IconHeaderShown() const { return m_iconHeader; }
    // The ListIconSet index a row shows, or -1 when it shows none.
    int IconIndex(int row) const;
    // The result list shows the desktop icon theme's icons by the rows' MIME types where the
    // theme has one (its own icon elsewhere). Rows are resolved when they reach the view, so
    // painting reads only the cache. The tree browser's variant keeps its own icons.
    void SetThemeIcons(bool on);
    bool ThemeIconsOn() const { return m_themeIcons; }
    // The icon column 0 of a row shows; a null icon when it shows none.
    QIcon RowIcon(int row) const;
    const ThemeIconCache& ThemeIcons() const { return m_themeCache; }

private:
    Variant m_variant;
    bool m_iconSet = true;
    bool m_iconHeader = true;
    bool m_themeIcons = false;
    ThemeIconCache m_themeCache;
    ResultList m_list;
    int m_shown = 0;  // rows the view knows of; rows past it await Flush()
};

}  // namespace marl
