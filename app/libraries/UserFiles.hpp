// UserFiles: the per-user folder that holds the libraries the user builds up across projects
// (graph templates, fit functions, scripts), and the atomic writing of a library file there.
#pragma once

#include <optional>
#include <string>

#include <QString>

#include "core/model/Coding.hpp"

namespace lumetrax::UserFiles {

// The application's data folder (QStandardPaths::AppDataLocation, the folder "Lumetrax" of the
// installed program), worked out again at every call and created when missing. A folder that
// cannot be created is no failure here: the path is returned all the same and the writes into
// it fail and say so.
QString folder();

// The path of a file directly in the folder (creating the folder).
QString path(const QString& fileName);

// Replaces the file with `bytes` atomically: the file is either the old one or the whole new
// one. Returns none on success, otherwise the system's description of the failure.
std::optional<QString> write(const QString& fileName, const std::string& bytes);

// Encodes the value as a library file (indented JSON, keys sorted) and writes it. Returns none
// on success, otherwise what went wrong; the old file is then untouched.
template <class T>
std::optional<QString> save(const T& value, const QString& fileName) {
    std::string text;
    try {
        text = Coding::encode(value);
    } catch (const CodingError& error) {
        return QString::fromStdString(error.what());
    }
    return write(fileName, text);
}

}  // namespace lumetrax::UserFiles
