#pragma once
// Start-up and shutdown steps that touch only the disk, and the busy rule that guards the
// operations on the catalogue. No widgets here: the windows call these.

#include <string>

// EmptyTmpFolder and RemoveFileIfPresent are shared with the export and import engines.
#include "dbadmin/FileOps.h"

namespace marl {

// What the busy rule allows: an operation proceeds, or one of the two notices is shown.
enum class BusyVerdict { Proceed, StopIndex, StopSearch };

// The marker file of an index run refuses first, then an active index run, then a search.
BusyVerdict CheckBusy(bool markerExists, bool indexingActive, bool searchingActive);

// A window's place and size in screen pixels.
struct WindowBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const WindowBounds&) const = default;
};

// Stored bounds fitted into the screen's free area: no larger than it (at least 1 × 1), and moved
// so that the whole window lies on it. Settings from another screen, or damaged ones, would
// otherwise open a window nobody can reach, or one whose picture does not fit in memory.
WindowBounds ClampWindowBounds(const WindowBounds& stored, const WindowBounds& screen);

}  // namespace marl
