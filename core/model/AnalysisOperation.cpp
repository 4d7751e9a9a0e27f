// JSON coding of stored analyses and their input columns.
#include "core/model/AnalysisOperation.hpp"

namespace lumetrax {

// Translates a stored analysis and the columns it reads to and from JSON, and hashes both. An
// operation nests its source and parameters under their own keys, so reading one reads all three.
// The key strings in each fromJSON must match those in the toJSON below it, since nothing else
// ties the two together. The hashes cover the same members that the defaulted comparisons look at,
// so equal values hash alike.
std::vector<Uuid> AnalysisSource::columnIDs() const {
    std::vector<Uuid> ids;
    if (xColumnID) ids.push_back(*xColumnID);
    ids.push_back(yColumnID);
    if (errorColumnID) ids.push_back(*errorColumnID);
    return ids;
}

AnalysisSource AnalysisSource::fromJSON(const Json& json) {
    using namespace Coding;
    return AnalysisSource(required<Uuid>(json, "worksheetID"), optional<Uuid>(json, "xColumnID"),
                          required<Uuid>(json, "yColumnID"), optional<Uuid>(json, "errorColumnID"));
}

Json AnalysisSource::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "worksheetID", worksheetID);
    putOptional(json, "xColumnID", xColumnID);
    put(json, "yColumnID", yColumnID);
    putOptional(json, "errorColumnID", errorColumnID);
    return json;
}

AnalysisOperation AnalysisOperation::fromJSON(const Json& json) {
    using namespace Coding;
    return AnalysisOperation(required<Uuid>(json, "id"), required<AnalysisOp>(json, "op"),
                             required<AnalysisSource>(json, "source"), required<AnalysisParameters>(json, "params"),
                             required<Uuid>(json, "outputWorksheetID"),
                             required<std::vector<Uuid>>(json, "outputColumnIDs"), required<bool>(json, "auto"));
}

Json AnalysisOperation::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "id", id);
    put(json, "op", op);
    put(json, "source", source);
    put(json, "params", params);
    put(json, "outputWorksheetID", outputWorksheetID);
    put(json, "outputColumnIDs", outputColumnIDs);
    put(json, "auto", isAuto);
    return json;
}

}  // namespace lumetrax

std::size_t std::hash<lumetrax::AnalysisSource>::operator()(const lumetrax::AnalysisSource& s) const noexcept {
    const std::hash<lumetrax::Uuid> h;
    std::size_t out = h(s.worksheetID);
    // An absent id mixes in a fixed constant instead of being skipped, so that each id keeps its
    // place. With skipping, X = A, Y = B without an error column would feed the same sequence as Y
    // = A, error = B without X.
    out = out * 31 + (s.xColumnID ? h(*s.xColumnID) : 0x9e3779b9u);
    out = out * 31 + h(s.yColumnID);
    return out * 31 + (s.errorColumnID ? h(*s.errorColumnID) : 0x9e3779b9u);
}

std::size_t std::hash<lumetrax::AnalysisOperation>::operator()(const lumetrax::AnalysisOperation& op) const noexcept {
    const std::hash<lumetrax::Uuid> h;
    std::size_t seed = h(op.id);
    seed = seed * 1000003u ^ std::hash<lumetrax::AnalysisOp>{}(op.op);
    seed = seed * 1000003u ^ std::hash<lumetrax::AnalysisSource>{}(op.source);
    seed = seed * 1000003u ^ std::hash<lumetrax::AnalysisParameters>{}(op.params);
    seed = seed * 1000003u ^ h(op.outputWorksheetID);
    // Multiplying before each xor makes the order of the output ids count, as it does when the
    // vectors are compared.
    for (const auto& id : op.outputColumnIDs) seed = seed * 1000003u ^ h(id);
    seed = seed * 1000003u ^ op.outputColumnIDs.size();
    return seed * 1000003u ^ std::hash<bool>{}(op.isAuto);
}
