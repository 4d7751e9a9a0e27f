// The four failures of the zip and workbook readers.
#include "core/import/XLSXError.hpp"

#include <utility>

namespace lumetrax::XLSXReader {

namespace {

// what() names the case for logs and test output only.
std::string describe(XLSXError::Case c, const std::string& part) {
    switch (c) {
        case XLSXError::Case::missingPart:
            return "missingPart(" + part + ")";
        case XLSXError::Case::notAZip:
            return "notAZip";
        case XLSXError::Case::unsupportedCompression:
            return "unsupportedCompression";
        case XLSXError::Case::corrupt:
            return "corrupt";
    }
    return "corrupt";
}

}  // namespace

XLSXError::XLSXError(Case c, std::string part)
    : std::runtime_error(describe(c, part)), case_(c), part_(std::move(part)) {}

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

}  // namespace lumetrax::XLSXReader
