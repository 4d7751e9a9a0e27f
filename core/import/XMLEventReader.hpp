// XMLEventReader: event-driven reading of one XML document on expat, delivering element starts
// (names as written, namespace prefixes included), character data and element ends in document
// order. Malformed or too deeply nested documents end the reading; the events delivered up to
// that point stand.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lumetrax {

class XMLEventReader {
public:
    struct Attribute {
        std::string_view name;  // as written, prefix included
        std::string_view value;
    };
    using Attributes = std::span<const Attribute>;

    // Receives the events of one document. Setting `stopRequested` ends the reading after the
    // current event.
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void didStartElement(std::string_view name, Attributes attributes) = 0;
        virtual void foundCharacters(std::string_view) {}
        virtual void didEndElement(std::string_view) {}

        bool stopRequested = false;
    };

    // Elements nested deeper than this end the reading as malformed XML would.
    static constexpr int maxDepth = 256;

    // Reads the whole document into the handler; false when it was malformed, too deeply nested
    // or stopped by the handler.
    static bool read(std::span<const std::uint8_t> document, Handler& handler);

    // The part of an element name after its last ":", or the whole name.
    static std::string_view localName(std::string_view name);
    // The value of the attribute of exactly that name, or none.
    static std::optional<std::string_view> attribute(Attributes attributes, std::string_view name);
};

}  // namespace lumetrax
