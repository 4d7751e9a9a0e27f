// The identity text and hashing of DataSource.
#include "app/state/DataSource.hpp"

#include <string>

#include <QHashFunctions>

#include "app/state/HashCombine.hpp"

namespace lumetrax {

// The X column, error column and label are left out, so sources differing only in these share one
// id. A missing graph or plot is written as "-", which keeps four parts in the text:
// worksheet|column|-|-.
QString DataSource::id() const {
    const auto text = [](const std::optional<Uuid>& id) { return id ? id->string() : std::string("-"); };
    return QString::fromStdString(worksheetID.string() + "|" + yColumnID.string() + "|" + text(graphID) + "|" +
                                  text(plotID));
}

}  // namespace lumetrax

std::size_t std::hash<lumetrax::DataSource>::operator()(const lumetrax::DataSource& s) const noexcept {
    using lumetrax::hashCombine;
    // A missing id hashes to a fixed value, so sources lacking the same id still agree. Unlike
    // `id()`, the hash also takes in the X column, label and error column.
    const auto optionalHash = [](const std::optional<lumetrax::Uuid>& id) {
        return id ? std::hash<lumetrax::Uuid>{}(*id) : std::size_t{0x51};
    };
    std::size_t seed = std::hash<lumetrax::Uuid>{}(s.worksheetID);
    hashCombine(seed, std::hash<lumetrax::Uuid>{}(s.yColumnID));
    hashCombine(seed, optionalHash(s.xColumnID));
    hashCombine(seed, optionalHash(s.graphID));
    hashCombine(seed, optionalHash(s.plotID));
    hashCombine(seed, qHash(s.label));
    hashCombine(seed, optionalHash(s.errorColumnID));
    return seed;
}
