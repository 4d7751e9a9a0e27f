// The five failures of the zip and workbook readers.
#include "core/import/XLSXError.hpp"

#include <utility>

namespace lumetrax::XLSXReader {

namespace {

// what() names the case for logs and test output only.
std::string describe(XLSXError::Case c, const std::string& part, std::uint64_t limit) {
    switch (c) {
        case XLSXError::Case::missingPart:
            return "missingPart(" + part + ")";
        case XLSXError::Case::notAZip:
            return "notAZip";
        case XLSXError::Case::unsupportedCompression:
            return "unsupportedCompression";
        case XLSXError::Case::corrupt:
            return "corrupt";
        case XLSXError::Case::tooLarge:
            return "tooLarge(" + std::to_string(limit) + ")";
    }
    // Reached only when c holds a value that is no enumerator. The switch has no default label, so
    // compilers can warn when a new case is added without a text here.
    return "corrupt";
}

}  // namespace

// The base class is built before the members, so describe still reads the full part name; the move
// into part_ comes after it.
XLSXError::XLSXError(Case c, std::string part, std::uint64_t limit)
    : std::runtime_error(describe(c, part, limit)), case_(c), part_(std::move(part)), limit_(limit) {}

XLSXError XLSXError::missingPart(std::string part) {
    return XLSXError(Case::missingPart, std::move(part));
}
XLSXError XLSXError::notAZip() {
    return XLSXError(Case::notAZip, {});
}
XLSXError XLSXError::unsupportedCompression() {
    return XLSXError(Case::unsupportedCompression, {});
}
XLSXError XLSXError::corrupt() {
    return XLSXError(Case::corrupt, {});
}
// The bound goes into what() as well as limit_, so a bound of 1000 reads "tooLarge(1000)", and two
// such errors are equal only when their bounds match.
XLSXError XLSXError::tooLarge(std::uint64_t limit) {
    return XLSXError(Case::tooLarge, {}, limit);
}

}  // namespace lumetrax::XLSXReader
