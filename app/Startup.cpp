/*
 * Two pure functions with no shared state: one picks which busy notice, if any, blocks a catalogue
 * operation, and the other fits stored window bounds onto a screen.
 */
#include "app/Startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "core/Text.h"

namespace marl {

BusyVerdict CheckBusy(bool markerExists, bool indexingActive, bool searchingActive) {
    // The index checks come first, so a marker or index run together with a search yields
    // StopIndex.
    if (markerExists || indexingActive) return BusyVerdict::StopIndex;
    if (searchingActive) return BusyVerdict::StopSearch;
    return BusyVerdict::Proceed;
}

WindowBounds ClampWindowBounds(const WindowBounds& stored, const WindowBounds& screen) {
    WindowBounds fit;
    fit.Width = std::clamp(stored.Width, 1, std::max(screen.Width, 1));
    fit.Height = std::clamp(stored.Height, 1, std::max(screen.Height, 1));
    // 64-bit sums: stored values may be anything an int holds.
    const auto place = [](int wanted, int size, int origin, int extent) {
        // With origin 0, extent 1920 and size 800, last is 1120, so a wanted 5000 becomes 1120 and
        // -50 becomes 0. When the extent is 0 the size is 1 and last falls below origin; the max
        // keeps the clamp range valid.
        const std::int64_t last = std::int64_t{origin} + extent - size;
        return static_cast<int>(std::clamp<std::int64_t>(wanted, origin, std::max<std::int64_t>(origin, last)));
    };
    fit.Left = place(stored.Left, fit.Width, screen.Left, screen.Width);
    fit.Top = place(stored.Top, fit.Height, screen.Top, screen.Height);
    return fit;
}

}  // namespace marl
