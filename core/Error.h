#pragma once
// The one exception type the engines throw. Its message is meant for the user: it names
// the file or value at fault and, where possible, what to do about it.

#include <stdexcept>
#include <string>

#include "core/Text.h"

namespace marl {

class Error : public std::runtime_error {
public:
    // Control bytes of the message (a damaged line quoted in it, a file name) are written out
    // (EscapeControlChars), so the message reaches a dialog or a terminal whole and harmless.
    explicit Error(const std::string& message) : std::runtime_error(EscapeControlChars(message)) {}
    explicit Error(const char* message) : Error(std::string(message)) {}
};

}  // namespace marl
