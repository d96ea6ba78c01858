#pragma once
// Geometry and ordering rules of the main window that need no widget: the panel strips
// under the lists, the button strip, the search bar, the splitter limit, header clicks
// and restoring saved column positions. All sizes are pixels.

#include <utility>
#include <vector>

namespace marl {

// Horizontal place of one panel inside its strip.
struct Span {
    int Left = 0;
    int Width = 0;
    bool operator==(const Span&) const = default;
};

// The five panels under the result list (Found, Selected, Size, Time, Progress) for a frame
// whose client width is `clientWidth`.
std::vector<Span> ResultStatusLayout(int clientWidth);

// The same panels made wide enough for what they hold: each of Found, Selected, Size and Time
// (left to right) that is narrower than `needed` takes the missing width from the Progress
// panel, which gives up everything beyond its own `needed` width. The panels to the right move
// along; the strip keeps its right edge. `needed` holds five widths in panel order.
std::vector<Span> FitResultStatusPanels(std::vector<Span> spans, const std::vector<int>& needed);

// The four panels under the database list (Indexed, Item, Time, Database) for a strip of
// width `stripWidth`; `firstLeft` is the left edge the first panel keeps.
std::vector<Span> IndexStatusLayout(int stripWidth, int firstLeft = 0);

// "All", "None", "Invert" across a strip of width `stripWidth`.
std::vector<Span> AllNoneInvertLayout(int stripWidth);

// Width of the query box in the search bar beside the search-mode box.
inline int SearchBoxWidth(int barWidth, int modeBoxWidth) {
    return barWidth - modeBoxWidth - 18;
}

// Width limits of the search options pane left of the result list.
inline constexpr int kSearchPaneMinWidth = 336;
inline constexpr int kSearchPaneMaxWidth = 450;
int ClampSearchPaneWidth(int requested);

// Widths of a list's columns filling a view `available` pixels wide. `base` holds each
// column's own width (0 for a hidden column); the columns flagged in `stretch` share what the
// others leave free, evenly, the leftmost ones taking one pixel more while the division leaves
// a remainder. No column gets less than its base width, so a narrow view scrolls, unless
// `floor` is given: then the stretching columns also give up width to a view narrower than the
// bases, evenly, each down to its floor width at most.
std::vector<int> StretchColumnWidths(const std::vector<int>& base, const std::vector<bool>& stretch, int available,
                                     const std::vector<int>& floor = {});

// Sort state of a list header: a left click on a new column sorts it ascending, a click on
// the current sort column flips the direction.
struct HeaderSort {
    int Column = -1;  // -1: no sort column yet
    bool Ascending = true;

    void Click(int column);
};

// The display order (logical column numbers, leftmost first) that results from placing the
// columns of `wanted` (column, position) at their positions, starting from `current`. Columns
// in `pinned` keep their place; a wanted position that is out of range, already taken by an
// earlier wish or by a pinned column is ignored. The other columns keep their relative order.
std::vector<int> ArrangeColumns(const std::vector<int>& current, const std::vector<std::pair<int, int>>& wanted,
                                const std::vector<int>& pinned = {});

}  // namespace marl
