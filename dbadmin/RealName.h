#pragma once
// The RealName of a catalogue row names the row's index files in the databases folder, so a
// value read from outside must not lead out of that folder.

#include <string_view>

namespace marl {

// True when "<databases folder>" + realName + ".prt" stays inside the databases folder: not empty,
// not ".", no "/" and no "..".
inline bool IsPlainRealName(std::string_view realName) {
    return !realName.empty() && realName != "." && realName.find('/') == std::string_view::npos &&
           realName.find("..") == std::string_view::npos;
}

}  // namespace marl
