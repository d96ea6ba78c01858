#pragma once
// The marker file "semaphore" of a databases folder: present exactly while an index run writes
// there. It names its holder (process id, boot, start time of the process, host, program), so
// that the marker of a run that was killed can be told from the marker of a live run: the first
// is cleared, the second is never touched.
//
// File content, one "key=value" per line, each ended by a line feed:
//   pid=4711  boot=<kernel boot id>  start=<field 22 of /proc/PID/stat>  host=<host name>
//   program=<executable name>
// A marker without these lines (the one empty line older programs write, or a marker caught
// while it is being written) names no holder: it counts as held unless it is older than the
// machine's last boot.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marl {

struct MarkerHolder {
    std::int64_t Pid = 0;
    std::string BootId;
    std::uint64_t StartTicks = 0;  // clock ticks after boot at which the process started
    std::string Host;
    std::string Program;

    bool operator==(const MarkerHolder&) const = default;
};

// This process as a marker names it; `program` defaults to the executable's name.
MarkerHolder CurrentProcessHolder(std::string_view program = {});
std::string FormatMarker(const MarkerHolder& holder);
// The holder a marker's content names; nothing when a line is missing or malformed.
std::optional<MarkerHolder> ParseMarker(std::string_view content);

enum class MarkerState {
    Absent,  // no marker: nobody writes
    Held,    // a live run holds it, or whether its holder lives cannot be told
    Stale,   // its holder has ended (or the machine restarted since it was made)
};

struct MarkerInfo {
    MarkerState State = MarkerState::Absent;
    std::optional<MarkerHolder> Holder;  // when the content names one
    bool Own = false;                    // held by this very process
    std::string Holds;                   // who holds it, for messages: "marlfind-cli (process 4711)"
    std::string StaleBecause;            // for Stale: "process 4711 has ended"
};

// Reads and judges the marker of `dbFolder` (ends with "/") without changing anything.
MarkerInfo InspectMarker(const std::string& dbFolder);

// What a check of the marker found. A stale marker is removed on the way; `Cleared` then says so
// in one sentence that names the marker and its former holder.
struct MarkerCheck {
    bool Held = false;
    std::string Holds;    // who holds it, when Held
    std::string Cleared;  // empty unless a stale marker was removed
};
MarkerCheck CheckMarker(const std::string& dbFolder);

// Creates the marker for this process. When one exists, a stale one is cleared and the creation
// retried; a held one refuses (Taken false, Holds naming the holder). Throws marl::Error when
// the marker cannot be written.
struct MarkerClaim {
    bool Taken = false;
    std::string Holds;    // when refused
    std::string Cleared;  // a stale marker removed on the way
};
MarkerClaim CreateRunMarker(const std::string& dbFolder, std::string_view program = {});

// Removes the marker when this process holds it or its holder is gone; a live run's marker stays.
void ReleaseRunMarker(const std::string& dbFolder);

// The refusal text of a held marker: "Please, Stop Index" and who holds which marker file.
std::string HeldMarkerText(const std::string& dbFolder, const std::string& holds);

}  // namespace marl
