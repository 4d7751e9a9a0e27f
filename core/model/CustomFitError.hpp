// CustomFitError: why fitting a CustomFitFunction to data failed, with the message shown to the user.
#pragma once

#include <stdexcept>
#include <string>

namespace lumetrax {

class CustomFitError : public std::runtime_error {
public:
    enum class Kind { parse, badInitial, notEnoughPoints };

    // The model formula does not parse; `message` is the parser's own message.
    static CustomFitError parse(std::string message) { return {Kind::parse, std::move(message)}; }
    // The initial value of the named parameter does not parse or is not finite for the data.
    static CustomFitError badInitial(std::string parameter) { return {Kind::badInitial, std::move(parameter)}; }
    static CustomFitError notEnoughPoints() { return {Kind::notEnoughPoints, {}}; }

    Kind kind() const { return kind_; }
    // The parse message or the parameter name; empty for notEnoughPoints.
    const std::string& payload() const { return payload_; }
    std::string description() const { return what(); }

    friend bool operator==(const CustomFitError& a, const CustomFitError& b) {
        return a.kind_ == b.kind_ && a.payload_ == b.payload_;
    }

private:
    CustomFitError(Kind kind, std::string payload)
        : std::runtime_error(messageFor(kind, payload)), kind_(kind), payload_(std::move(payload)) {}

    static std::string messageFor(Kind kind, const std::string& payload) {
        switch (kind) {
            case Kind::parse:
                return payload;
            case Kind::badInitial:
                return "The initial value of \u201C" + payload + "\u201D is not a finite number";
            case Kind::notEnoughPoints:
                break;
        }
        return "Not enough data points for this many parameters";
    }

    Kind kind_;
    std::string payload_;
};

}  // namespace lumetrax
