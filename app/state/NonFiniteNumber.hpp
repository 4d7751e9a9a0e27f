// NonFiniteNumber: finds where a project holds a number that the project file cannot take (NaN or
// infinity), so that a refused save can tell the user which item and field to mend.
#pragma once

#include <optional>
#include <string>

#include "core/model/Project.hpp"

namespace lumetrax::NonFiniteNumber {

// The place of the first such number, as the user knows it: the item by its kind and name, then
// the part and field as far as they are known ("worksheet “Book1”, column “B”, row 4";
// "graph “Graph1”, yAxis.min"; "graph “Graph1”, plot 2, lineWidth"). None when the project
// holds no such number.
std::optional<std::string> locate(const Project& project);

}  // namespace lumetrax::NonFiniteNumber
