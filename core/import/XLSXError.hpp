// XLSXReader::XLSXError: the failures of the zip container reader and of the workbook reader.
// The cases carry no text meant for users; the importer reports a failed workbook as one that
// gave no data.
#pragma once

#include <stdexcept>
#include <string>

namespace lumetrax::XLSXReader {

class XLSXError : public std::runtime_error {
public:
    enum class Case { missingPart, notAZip, unsupportedCompression, corrupt };

    static XLSXError missingPart(std::string part);
    static XLSXError notAZip();
    static XLSXError unsupportedCompression();
    static XLSXError corrupt();

    Case errorCase() const { return case_; }
    // The name of the missing part; empty for the other cases.
    const std::string& part() const { return part_; }

    friend bool operator==(const XLSXError& a, const XLSXError& b) { return a.case_ == b.case_ && a.part_ == b.part_; }

private:
    XLSXError(Case c, std::string part);

    Case case_;
    std::string part_;
};

}  // namespace lumetrax::XLSXReader
