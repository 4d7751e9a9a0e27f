// ScriptError: the error a native function or one of its argument readers throws; the script
// receives its description, an English sentence, as the message of a JavaScript exception.
#pragma once

#include <stdexcept>
#include <string>

namespace lumetrax {

class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const std::string& description) : std::runtime_error(description) {}
    std::string description() const { return what(); }
};

}  // namespace lumetrax
