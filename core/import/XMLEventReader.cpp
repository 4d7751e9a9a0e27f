// The expat side of XMLEventReader: callbacks that track nesting depth and forward to the handler.
#include "core/import/XMLEventReader.hpp"

#include <expat.h>

#include <algorithm>
#include <memory>

namespace lumetrax {

namespace {

// One reading is driven by a loop that hands the document to expat in pieces; expat calls back
// synchronously, and each callback finds its state through the Session registered as user data.
// The callbacks turn expat's C strings into views and pass them on without copying. A stop request
// or excess depth aborts the parser, which surfaces as a failed parse call.
struct Session {
    XML_Parser parser = nullptr;
    XMLEventReader::Handler* handler = nullptr;
    int depth = 0;
    bool tooDeep = false;
    std::vector<XMLEventReader::Attribute> attributes;  // reused for every element

    void stopIfAsked() {
        // XML_FALSE makes the stop final rather than resumable, so the running XML_Parse returns
        // an error and read gives false.
        if (handler->stopRequested || tooDeep) XML_StopParser(parser, XML_FALSE);
    }
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto& s = *static_cast<Session*>(data);
    // The root counts as 1, so 256 levels are delivered and the start of a 257th is not.
    if (++s.depth > XMLEventReader::maxDepth) {
        s.tooDeep = true;
        s.stopIfAsked();
        return;
    }
    s.attributes.clear();
    // expat lists names and values alternately up to a null name; the views hold only during this
    // callback.
    for (const XML_Char** a = atts; a && a[0]; a += 2) s.attributes.push_back({a[0], a[1]});
    s.handler->didStartElement(name, s.attributes);
    s.stopIfAsked();
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto& s = *static_cast<Session*>(data);
    --s.depth;
    s.handler->didEndElement(name);
    s.stopIfAsked();
}

void XMLCALL onCharacters(void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<Session*>(data);
    // expat may split one run of text over several calls, so handlers must join the pieces.
    s.handler->foundCharacters(std::string_view(text, static_cast<std::size_t>(length)));
    s.stopIfAsked();
}

}  // namespace

bool XMLEventReader::read(std::span<const std::uint8_t> document, Handler& handler) {
    // No namespace processing: handlers see names as written and strip prefixes themselves.
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                                         &XML_ParserFree);
    if (!parser) return false;
    Session session;
    session.parser = parser.get();
    session.handler = &handler;
    XML_SetUserData(parser.get(), &session);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onCharacters);

    // expat takes lengths as int: feed large documents in pieces.
    constexpr std::size_t piece = std::size_t{1} << 24;
    std::size_t at = 0;
    // The body runs once even for an empty document, so expat gets its final call and reports the
    // missing root element.
    do {
        const std::size_t n = std::min(piece, document.size() - at);
        // With 40 MiB the pieces are 16, 16 and 8 MiB, and only the third is final.
        const bool last = at + n == document.size();
        const char* bytes = reinterpret_cast<const char*>(document.data() + at);
        if (XML_Parse(parser.get(), bytes, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            return false;
        }
        at += n;
    } while (at < document.size());
    return true;
}

std::string_view XMLEventReader::localName(std::string_view name) {
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::optional<std::string_view> XMLEventReader::attribute(Attributes attributes, std::string_view name) {
    for (const Attribute& a : attributes) {
        // The prefix counts in the comparison: "id" does not match "r:id".
        if (a.name == name) return a.value;
    }
    return std::nullopt;
}

}  // namespace lumetrax
