/*
 * Pixel arithmetic for the main window's strips and columns. The strip functions turn a width into
 * one Span per panel. StretchColumnWidths hands spare width to flagged columns, and missing width
 * through ShrinkToFloor when floors are given. ArrangeColumns turns saved positions into a display
 * order. No function keeps state between calls.
 */
#include "ui/LayoutRules.h"

#include <algorithm>
#include <cmath>

namespace marl {

// Each of the first four panels gets a seventh of the inner width, with 2-pixel gaps, and Progress
// gets the rest. For clientWidth 704, p is 100, the lefts are 2, 104, 206 and 308, and Progress
// starts at 409 with width 289, ending at 698.
std::vector<Span> ResultStatusLayout(int clientWidth) {
    const int w = clientWidth - 4;
    const int p = w / 7;
    std::vector<Span> spans(5);
    spans[0] = {2, p};
    spans[1] = {spans[0].Left + p + 2, p};
    spans[2] = {spans[1].Left + p + 2, p};
    spans[3] = {spans[2].Left + p + 2, p};
    spans[4] = {spans[3].Left + p + 1, w - 4 * p - 11};
    return spans;
}

// Any other count of spans or needs returns the spans untouched. From the 704 layout with needed
// {120, 90, 100, 100, 200}, spare is 89 and Found takes 20. The lefts become 2, 124, 226 and 328,
// and Progress starts at 429 with width 269, still ending at 698.
std::vector<Span> FitResultStatusPanels(std::vector<Span> spans, const std::vector<int>& needed) {
    if (spans.size() != 5 || needed.size() != 5) return spans;
    const int right = spans[4].Left + spans[4].Width;
    int spare = std::max(spans[4].Width - needed[4], 0);
    for (size_t i = 0; i < 4 && spare > 0; ++i) {
        const int extra = std::min(std::max(needed[i] - spans[i].Width, 0), spare);
        spans[i].Width += extra;
        spare -= extra;
    }
    // The gaps of the designed layout stay: 2 pixels between the first four, 1 before Progress.
    for (size_t i = 1; i < 4; ++i) spans[i].Left = spans[i - 1].Left + spans[i - 1].Width + 2;
    spans[4].Left = spans[3].Left + spans[3].Width + 1;
    spans[4].Width = right - spans[4].Left;
    return spans;
}

// For stripWidth 800, Item gets 800 - (200 + 300) = 300 and Database gets 800 - 180 - 300 - 160 -
// 10 = 150. The lefts follow from firstLeft with 2-pixel gaps.
std::vector<Span> IndexStatusLayout(int stripWidth, int firstLeft) {
    const int w = stripWidth;
    std::vector<Span> spans(4);
    spans[0] = {firstLeft, 180};
    spans[1].Width = w - (w / 4 + 300);
    spans[2].Width = 160;
    spans[3].Width = w - spans[0].Width - spans[1].Width - spans[2].Width - 10;
    for (size_t i = 1; i < spans.size(); ++i) spans[i].Left = spans[i - 1].Left + spans[i - 1].Width + 2;
    return spans;
}

// For stripWidth 100, a is 33, the buttons start at 0, 33 and 66, and Invert is 35 wide, so it
// reaches one pixel past the strip width.
std::vector<Span> AllNoneInvertLayout(int stripWidth) {
    const int a = static_cast<int>(std::lround(stripWidth / 3.0));
    std::vector<Span> spans(3);
    spans[0] = {0, a};
    spans[1] = {spans[0].Width, a};
    spans[2].Left = a + spans[1].Left;
    spans[2].Width = stripWidth - spans[2].Left + 1;
    return spans;
}

namespace {

// Takes `deficit` pixels from the stretching columns, evenly, none below its floor.
void ShrinkToFloor(std::vector<int>& widths, const std::vector<bool>& stretch, const std::vector<int>& floor,
                   int deficit) {
    // A column gives width only while it stretches, has a floor entry and is shown; its room is
    // its width above its floor.
    auto room = [&](size_t c) {
        const bool shrinks = c < stretch.size() && stretch[c] && c < floor.size() && widths[c] > 0;
        return shrinks ? std::max(widths[c] - floor[c], 0) : 0;
    };
    // Rounds repeat because a column whose room runs out leaves part of its share unpaid. With
    // widths {100, 80}, floors {60, 70} and deficit 30, round one takes 15 and 10, and round two
    // takes the last 5 from the first column, giving {80, 70}.
    while (deficit > 0) {
        int shrinking = 0;
        for (size_t c = 0; c < widths.size(); ++c)
            if (room(c) > 0) ++shrinking;
        if (shrinking == 0) return;
        const int share = std::max(deficit / shrinking, 1);
        for (size_t c = 0; c < widths.size() && deficit > 0; ++c) {
            const int take = std::min({share, room(c), deficit});
            widths[c] -= take;
            deficit -= take;
        }
    }
}

}  // namespace

std::vector<int> StretchColumnWidths(const std::vector<int>& base, const std::vector<bool>& stretch, int available,
                                     const std::vector<int>& floor) {
    std::vector<int> widths = base;
    int used = 0;
    int stretching = 0;
    for (size_t c = 0; c < base.size(); ++c) {
        used += base[c];
        if (c < stretch.size() && stretch[c] && base[c] > 0) ++stretching;
    }
    const int spare = available - used;
    // Only a view narrower than the bases shrinks, and only when floors are given.
    if (spare < 0 && !floor.empty()) ShrinkToFloor(widths, stretch, floor, -spare);
    if (spare <= 0 || stretching == 0) return widths;
    // A stretching column needs a positive base. With base {100, 0, 50, 50}, stretch on the last
    // three and available 305, two columns stretch and spare 105 gives each 52. The leftover pixel
    // goes to the leftmost, giving {100, 0, 103, 102}.
    int remainder = spare % stretching;
    for (size_t c = 0; c < base.size(); ++c) {
        if (c >= stretch.size() || !stretch[c] || base[c] <= 0) continue;
        widths[c] += spare / stretching + (remainder > 0 ? 1 : 0);
        if (remainder > 0) --remainder;
    }
    return widths;
}

int ClampSearchPaneWidth(int requested) {
    return std::clamp(requested, kSearchPaneMinWidth, kSearchPaneMaxWidth);
}

void HeaderSort::Click(int column) {
    if (Column < 0 || column != Column) {
        Column = column;
        Ascending = true;
    } else {
        Ascending = !Ascending;
    }
}

std::vector<int> ArrangeColumns(const std::vector<int>& current, const std::vector<std::pair<int, int>>& wanted,
                                const std::vector<int>& pinned) {
    // current must hold each of 0..n-1 once, since placed is indexed by column number. Pinned
    // columns keep their slots and wishes then fill free slots in the given order. Current {0, 1,
    // 2, 3}, pinned {0} and wanted {(3, 1), (2, 1)} give {0, 3, 1, 2}: the second wish finds slot
    // 1 taken.
    const int n = static_cast<int>(current.size());
    std::vector<int> slots(current.size(), -1);
    std::vector<bool> placed(current.size(), false);
    auto isPinned = [&](int column) { return std::find(pinned.begin(), pinned.end(), column) != pinned.end(); };

    for (int pos = 0; pos < n; ++pos) {
        const int column = current[static_cast<size_t>(pos)];
        if (isPinned(column)) {
            slots[static_cast<size_t>(pos)] = column;
            placed[static_cast<size_t>(column)] = true;
        }
    }
    for (const auto& [column, pos] : wanted) {
        if (column < 0 || column >= n || pos < 0 || pos >= n) continue;
        if (placed[static_cast<size_t>(column)] || slots[static_cast<size_t>(pos)] >= 0) continue;
        slots[static_cast<size_t>(pos)] = column;
        placed[static_cast<size_t>(column)] = true;
    }
    // Free slots equal unplaced columns in number, so next stays inside the vector.
    size_t next = 0;
    for (int column : current) {
        if (placed[static_cast<size_t>(column)]) continue;
        while (slots[next] >= 0) ++next;
        slots[next] = column;
    }
    return slots;
}

}  // namespace marl
