// XLSXReader::XLSXError: the failures of the zip container reader and of the workbook reader.
// The cases carry no text meant for users; the importer reports a workbook that unpacks beyond the
// reader's bound as refused with that bound, and any other failed one as one that gave no data.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace lumetrax::XLSXReader {

class XLSXError : public std::runtime_error {
public:
    enum class Case { missingPart, notAZip, unsupportedCompression, corrupt, tooLarge };

    static XLSXError missingPart(std::string part);
    static XLSXError notAZip();
    static XLSXError unsupportedCompression();
    static XLSXError corrupt();
    // The parts unpack (or say they unpack) to more than `limit` bytes, which the reader refuses.
    static XLSXError tooLarge(std::uint64_t limit);

    Case errorCase() const { return case_; }
    // The name of the missing part; empty for the other cases.
    const std::string& part() const { return part_; }
    // The bound in bytes that a tooLarge workbook's parts go beyond; 0 for the other cases.
    std::uint64_t limit() const { return limit_; }

    friend bool operator==(const XLSXError& a, const XLSXError& b) {
        return a.case_ == b.case_ && a.part_ == b.part_ && a.limit_ == b.limit_;
    }

private:
    XLSXError(Case c, std::string part, std::uint64_t limit = 0);

    Case case_;
    std::string part_;
    std::uint64_t limit_;
};

}  // namespace lumetrax::XLSXReader
