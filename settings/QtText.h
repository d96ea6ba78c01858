#pragma once
// The current text of a UiText ("vCap…") or HelpText ("vHlp…") key as a QString, for the
// windows that write captions, labels and headers.

#include <QString>
#include <string_view>

#include "settings/UiText.h"

namespace marl {

inline QString TextOf(std::string_view key) {
    return QString::fromStdString(key.starts_with("vHlp") ? HelpText(key) : UiText(key));
}

}  // namespace marl
