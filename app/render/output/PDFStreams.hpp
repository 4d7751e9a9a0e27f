// PDFStreams: the content streams and other objects of a PDF document as cairo writes it (objects
// listed in one classic cross-reference table, streams compressed with Flate), rewritten: each
// stream read inflated (or each object without a stream read as it is), given back changed or left
// as it is, and the document written again with the changed streams compressed, their lengths and
// the cross-reference table made to fit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetrax::PDFStreams {

// The inflated content of a stream: what it becomes, or nothing to leave it as it is.
using Edit = std::function<std::optional<std::string>(std::string_view content)>;

// The document with every Flate stream that is no image or font passed through `edit`; nothing
// where the document is not laid out as expected (another cross-reference form, a stream that
// does not inflate, a length that does not fit), so that the caller can write it another way.
std::optional<std::vector<std::uint8_t>> rewrite(const std::vector<std::uint8_t>& pdf, const Edit& edit);

// The text of an object that holds no stream, from after "obj" to "endobj": what it becomes, or
// nothing to leave it as it is.
using ObjectEdit = std::function<std::optional<std::string>(std::string_view object)>;

// The document with every object that holds no stream passed through `edit`; nothing where the
// document is not laid out as expected.
std::optional<std::vector<std::uint8_t>> rewriteObjects(const std::vector<std::uint8_t>& pdf, const ObjectEdit& edit);

}  // namespace lumetrax::PDFStreams
