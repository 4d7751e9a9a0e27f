// Analysis parameters: the forgiving JSON coding and the reading of typed number lists.
#include "core/model/AnalysisParameters.hpp"

#include "core/model/CSVNumber.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax {
namespace {

// The one list of fields and keys, shared by reading and writing so the two cannot drift apart.
template <class Params, class Visit>
void forEachField(Params& p, Visit&& visit) {
    // The hash walks this list too. A member added to the struct but not here would still take
    // part in ==, yet it would come back from a save as its default and not affect the hash.
    // Changing a key string makes values stored under the old key read as defaults.
    visit("smoothMethod", p.smoothMethod);
    visit("window", p.window);
    visit("sgOrder", p.sgOrder);
    visit("normalizeMode", p.normalizeMode);
    visit("fitModel", p.fitModel);
    visit("polyOrder", p.polyOrder);
    visit("limitRange", p.limitRange);
    visit("rangeMin", p.rangeMin);
    visit("rangeMax", p.rangeMax);
    visit("baselineMethod", p.baselineMethod);
    visit("lambdaExponent", p.lambdaExponent);
    visit("asymmetry", p.asymmetry);
    visit("baselineOrder", p.baselineOrder);
    visit("endpointCount", p.endpointCount);
    visit("peaksDown", p.peaksDown);
    visit("prominencePercent", p.prominencePercent);
    visit("peakShape", p.peakShape);
    visit("peakBaseline", p.peakBaseline);
    visit("maxPeaks", p.maxPeaks);
    visit("includeShoulders", p.includeShoulders);
    visit("manualCenters", p.manualCenters);
    visit("extendToXAxis", p.extendToXAxis);
    visit("confidenceBand", p.confidenceBand);
    visit("predictionBand", p.predictionBand);
    visit("customFunction", p.customFunction);
    visit("weightByErrors", p.weightByErrors);
    visit("autoRecalc", p.autoRecalc);
    visit("baselineAnchors", p.baselineAnchors);
    visit("residuals", p.residuals);
    visit("fftOutput", p.fftOutput);
    visit("fftWindow", p.fftWindow);
    visit("filterType", p.filterType);
    visit("cutoff1", p.cutoff1);
    visit("cutoff2", p.cutoff2);
    visit("interpolation", p.interpolation);
    visit("interpPoints", p.interpPoints);
    visit("interpStep", p.interpStep);
    visit("useStep", p.useStep);
}

// The assignment happens only after the read has succeeded, so a failed read leaves the field as
// it was. Exceptions other than CodingError go on to the caller.
template <class T>
void readKeepingDefault(const Json& object, std::string_view key, T& field) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return;
    try {
        field = Coding::read<T>(*it);
    } catch (const CodingError&) {
        // A value of the wrong kind or an unknown enumeration string keeps the default.
    }
}

// Overload resolution prefers this more specialised form for optional fields, so the value is read
// as the plain T inside. A missing, null or unreadable value leaves the optional as it was, which
// is empty in a fresh record.
template <class T>
void readKeepingDefault(const Json& object, std::string_view key, std::optional<T>& field) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return;
    try {
        field = Coding::read<T>(*it);
    } catch (const CodingError&) {
    }
}

// Because white space and commas separate, a number typed with grouping or a decimal comma falls
// apart: "1 200" gives 1 and 200, "1,5" gives 1 and 5.
bool separates(char32_t c) {
    return c == U',' || c == U';' || c == U'\uFF0C' || c == U'\u3001' || UnicodeText::isWhiteSpace(c);
}

}  // namespace

AnalysisParameters AnalysisParameters::fromJSON(const Json& json) {
    Coding::requireObject(json);
    // Starts from the member defaults, which stay wherever the JSON offers nothing usable.
    AnalysisParameters p;
    forEachField(p, [&](std::string_view key, auto& field) { readKeepingDefault(json, key, field); });
    return p;
}

Json AnalysisParameters::toJSON() const {
    Json json = Json::object();
    forEachField(*this, [&](std::string_view key, const auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        // Has to be decided at compile time: the lambda is instantiated once per field type, and
        // an empty optional must leave its key out.
        if constexpr (Coding::IsOptional<T>::value)
            Coding::putOptional(json, key, field);
        else
            Coding::put(json, key, field);
    });
    return json;
}

std::vector<double> AnalysisParameters::parseNumbers(std::string_view text) {
    // The full-width and ideographic commas of CJK input methods separate like ",", which is the
    // same as replacing them by "," first.
    std::vector<double> numbers;
    std::size_t at = 0;
    std::size_t pieceStart = 0;
    // Takes the bytes from pieceStart up to end. Neighbouring separators leave an empty piece,
    // which is dropped here.
    auto takePiece = [&](std::size_t end) {
        if (end > pieceStart)
            if (auto value = CSVParser::number(text.substr(pieceStart, end - pieceStart), false))
                numbers.push_back(*value);
    };
    while (at < text.size()) {
        // Decoding moves "at" past the whole character, so its first byte is remembered as the end
        // of the piece. In "1200, 1350" the comma ends bytes 0 to 4, the blank at 5 ends an empty
        // piece, and the next piece starts at 6.
        const std::size_t start = at;
        const char32_t c = UnicodeText::decodeUtf8(text, at);
        if (separates(c)) {
            takePiece(start);
            pieceStart = at;
        }
    }
    // The last number usually has no separator after it.
    takePiece(text.size());
    return numbers;
}

}  // namespace lumetrax

// Each step depends on the seed so far, so equal values in different fields, such as cutoff1 and
// cutoff2, count by position.
std::size_t std::hash<lumetrax::AnalysisParameters>::operator()(const lumetrax::AnalysisParameters& p) const noexcept {
    std::size_t seed = 0;
    lumetrax::forEachField(p, [&](std::string_view, const auto& field) {
        seed = seed * 1000003u ^ std::hash<std::remove_cvref_t<decltype(field)>>{}(field);
    });
    return seed;
}
