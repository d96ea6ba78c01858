#pragma once
// The one exception type the engines throw. Its message is meant for the user: it names
// the file or value at fault and, where possible, what to do about it.

#include <stdexcept>
#include <string>

namespace marl {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace marl
