// Writes a page as PNG, PDF and SVG, with its project file, into the review folder, so that the
// cases of a page test can be looked at side by side.
#pragma once

#include <QFile>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/render/export/ExportPage.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/PageFixtures.hpp"
#include "core/model/ProjectFile.hpp"

namespace lumetrax::testing {

// False when an export gave no bytes or a file could not be written.
inline bool writeReviewExports(const ExportPage& page, const Project& project, const QString& name, int dpi) {
    for (const auto& [format, suffix] : {std::pair{ExportFormat::png, ".png"}, std::pair{ExportFormat::pdf, ".pdf"},
                                         std::pair{ExportFormat::svg, ".svg"}}) {
        const std::vector<std::uint8_t> bytes = GraphExporter::fileData(page, project, format, dpi);
        QFile file(reviewFolder() + "/" + name + suffix);
        if (bytes.empty() || !file.open(QIODevice::WriteOnly)) return false;
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    ProjectFile::write(project, (reviewFolder() + "/" + name + ".lumetrax").toStdString());
    return true;
}

}  // namespace lumetrax::testing
