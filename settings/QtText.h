#pragma once
// The current text of a UiText ("vCap…") or HelpText ("vHlp…") key as a QString, for the
// windows that write captions, labels and headers.

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <string_view>

#include "settings/UiText.h"

namespace marl {

inline QString TextOf(std::string_view key) {
    return QString::fromStdString(key.starts_with("vHlp") ? HelpText(key) : UiText(key));
}

// The current texts of the given status codes (those a list can show), for sizing its column.
inline QStringList StatusTextsOf(std::initializer_list<const char*> codes) {
    QStringList texts;
    for (const char* code : codes)
        if (const std::string* text = StatusText(code)) texts << QString::fromStdString(*text);
    return texts;
}

}  // namespace marl
