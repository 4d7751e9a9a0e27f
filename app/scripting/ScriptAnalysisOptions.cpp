// ScriptAnalysisOptions: reading a script's analysis options into AnalysisParameters and turning
// an analysis run into the script's result object.
#include "app/scripting/ScriptAnalysisOptions.hpp"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include <QString>

#include "app/scripting/ScriptError.hpp"
#include "app/scripting/ScriptOptionReaders.hpp"
#include "app/state/AnalysisRun.hpp"
#include "app/state/AppState.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax::ScriptAnalysisOptions {

namespace {

namespace Read = ScriptOptionReaders;

// Searching backwards from position 0 can only match at the very start, so the rest of the text is
// never scanned. An empty prefix matches every text.
bool startsWith(const std::string& text, std::string_view prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The finite numbers of a list in their shortest decimal form, joined by ", "; other elements skipped.
std::string numberList(const ScriptList& list) {
    // The list [1.5, NaN, "a", 2] gives "1.5, 2", and a list without usable numbers gives an empty
    // string.
    std::string joined;
    for (const ScriptValue& element : list) {
        const double* n = element.number();
        if (!n || !std::isfinite(*n)) continue;
        // The separator depends on what has been written, not on the element's index, so skipped
        // elements leave no stray commas.
        if (!joined.empty()) joined += ", ";
        joined += CFormat::shortest(*n);
    }
    return joined;
}

// Reads the options that do not depend on the operation. An option that is absent leaves the
// default of AnalysisParameters in place, so each line assigns only when its reader found
// something.
void readCommon(AnalysisParameters& p, const ScriptDict& o) {
    // Setting the lowest bit makes the width odd, and the lower limit is 3: 10 becomes 11, 11
    // stays, and 0 becomes 1 and then 3. The fft operation reads the same key as text, for its
    // window function.
    if (const auto n = Read::integer(o, "window")) p.window = std::max<std::int64_t>(3, *n | 1);
    const auto from = Read::number(o, "from");
    const auto to = Read::number(o, "to");
    // The range needs both ends; with only "from" or only "to" the analysis is not limited.
    if (from && to) {
        p.limitRange = true;
        p.rangeMin = *from;
        p.rangeMax = *to;
    }
    if (const auto v = Read::boolean(o, "peaksDown")) p.peaksDown = *v;
    if (const auto v = Read::number(o, "prominence")) p.prominencePercent = *v;
    if (const auto v = Read::boolean(o, "shoulders")) p.includeShoulders = *v;
    if (const auto v = Read::integer(o, "maxPeaks")) p.maxPeaks = *v;
    if (const auto v = Read::boolean(o, "auto")) p.autoRecalc = *v;
    if (const auto v = Read::boolean(o, "confidence")) p.confidenceBand = *v;
    if (const auto v = Read::boolean(o, "prediction")) p.predictionBand = *v;
    if (const auto v = Read::boolean(o, "extend")) p.extendToXAxis = *v;
    if (const auto v = Read::boolean(o, "weight")) p.weightByErrors = *v;
    if (const auto v = Read::boolean(o, "residuals")) p.residuals = *v;
    // Peak centers may come as a list or as ready-made text, and both end up as text. The list
    // form is tried first.
    if (const ScriptList* centers = Read::list(o, "centers"))
        p.manualCenters = numberList(*centers);
    else if (const auto text = Read::text(o, "centers"))
        p.manualCenters = *text;
}

// Reads the baseline options. The method is chosen by name first, but a list of anchors at the end
// overrides that choice.
void readBaseline(AnalysisParameters& p, const ScriptDict& o) {
    // The method is always assigned: a missing or unknown name selects asymmetric least squares
    // whatever the default was.
    const std::string method = UnicodeText::lowercased(Read::text(o, "method").value_or(""));
    if (method == "poly" || method == "polynomial" || method == "iterativepolynomial" || method == "modpoly")
        p.baselineMethod = BaselineMethod::iterativePolynomial;
    else if (method == "endpoints" || method == "linear" || method == "ends")
        p.baselineMethod = BaselineMethod::endpoints;
    else if (method == "shirley")
        p.baselineMethod = BaselineMethod::shirley;
    else
        p.baselineMethod = BaselineMethod::asymmetricLeastSquares;
    // Above 20 the value is λ itself, else its base-10 exponent.
    if (const auto lambda = Read::number(o, "lambda")) {
        // Values over 20 are rounded to the nearest power of ten: 100000 gives exponent 5, and
        // 50000, with a logarithm of about 4.7, gives 5 too. A value of 6 is taken as the exponent
        // 6. Being above 20 also keeps the logarithm defined.
        if (*lambda > 20)
            p.lambdaExponent = static_cast<std::int64_t>(std::round(std::log10(*lambda)));
        else if (const auto exponent = Read::integer(o, "lambda"))
            p.lambdaExponent = *exponent;
    }
    if (const auto v = Read::number(o, "p")) p.asymmetry = *v;
    if (const auto v = Read::integer(o, "order")) p.baselineOrder = *v;
    if (const auto v = Read::integer(o, "points")) p.endpointCount = *v;
    // This has to come after the choice by name, because giving anchors is enough to select the
    // anchor method, even next to a "method" of "shirley".
    if (const ScriptList* anchors = Read::list(o, "anchors")) {
        p.baselineAnchors = numberList(*anchors);
        p.baselineMethod = BaselineMethod::anchors;
    }
}

// A number in its shortest decimal form, or a text unchanged; nothing for any other value.
std::optional<std::string> initialText(const ScriptValue& value) {
    // Initial values are stored as text in the parameter, which is why a number is formatted here.
    // NaN and infinities give nothing, so the caller keeps the value it had.
    if (const double* n = value.number()) {
        if (!std::isfinite(*n)) return std::nullopt;
        return CFormat::shortest(*n);
    }
    if (const std::string* text = value.text()) return *text;
    return std::nullopt;
}

// Finds an entry in a nested object, such as the 5 in {fixed: {A: 5}} for key "fixed" and
// parameter "A". The result is null when the group is missing, is not an object or has no such
// entry, so callers need a single test.
const ScriptValue* parameterEntry(const ScriptDict& options, const char* key, const std::string& parameter) {
    const ScriptValue* group = Read::value(options, key);
    const ScriptDict* entries = group ? group->dict() : nullptr;
    return entries ? Read::value(*entries, parameter) : nullptr;
}

// Applies the script's settings to the function's parameters. The loop runs over the parameters
// the function has, so entries for names it does not know are ignored without an error.
void editParameters(CustomFitFunction& function, const ScriptDict& o) {
    for (FitParameter& parameter : function.parameters) {
        if (const ScriptValue* v = parameterEntry(o, "initial", parameter.name))
            if (const auto text = initialText(*v)) parameter.initial = *text;
        // An entry here both fixes the parameter and supplies its value. It is read after
        // "initial" so that it wins: initial 2 with fixed 5 gives 5. An entry that is neither
        // number nor text still fixes the parameter, at the value it already has.
        if (const ScriptValue* v = parameterEntry(o, "fixed", parameter.name)) {
            parameter.fixed = true;
            if (const auto text = initialText(*v)) parameter.initial = *text;
        }
        // A bound must be a finite number; text is not accepted here, unlike for initial values,
        // and the function's own bound then stays.
        if (const ScriptValue* v = parameterEntry(o, "lower", parameter.name))
            if (const double* n = v->number(); n && std::isfinite(*n)) parameter.lower = *n;
        if (const ScriptValue* v = parameterEntry(o, "upper", parameter.name))
            if (const double* n = v->number(); n && std::isfinite(*n)) parameter.upper = *n;
    }
}

// Maps a model name to a built-in kind, with several spellings for some kinds. The name must
// already be in lower case, as the comparison is exact. No match is not an error yet: readModel
// then asks the fit library.
std::optional<FitModelKind> builtInModel(const std::string& lowered) {
    // The array size must equal the number of entries. A spare slot would hold an empty name and
    // so match an empty model text.
    static const std::array<std::pair<std::string_view, FitModelKind>, 10> table{{
        {"line", FitModelKind::linear},
        {"linear", FitModelKind::linear},
        {"poly", FitModelKind::polynomial},
        {"polynomial", FitModelKind::polynomial},
        {"exp", FitModelKind::exponentialDecay},
        {"exponentialdecay", FitModelKind::exponentialDecay},
        {"expassociation", FitModelKind::expAssociation},
        {"boxlucas", FitModelKind::expAssociation},
        {"gaussian", FitModelKind::gaussian},
        {"lorentzian", FitModelKind::lorentzian},
    }};
    for (const auto& [name, kind] : table)
        if (name == lowered) return kind;
    return std::nullopt;
}

// Settles which kind of fit runs and sets `op` to match, whichever of the two fit operations it
// held before. Built-in names are tried first, so a library function whose name equals one of them
// in any case cannot be reached by that name.
void readModel(AnalysisOp& op, AnalysisParameters& p, const ScriptDict& o, AppState& state) {
    // Without a "model" option the fit is a straight line.
    const std::string model = Read::text(o, "model").value_or("linear");
    if (const auto kind = builtInModel(UnicodeText::lowercased(model))) {
        p.fitModel = *kind;
        op = AnalysisOp::fit;
        // The "order" option lands in a different field for each operation: polyOrder here,
        // sgOrder for smoothing and baselineOrder for baselines.
        if (const auto v = Read::integer(o, "order")) p.polyOrder = *v;
        return;
    }
    // The library is asked with the name as the script wrote it, not with the lower-case form used
    // for the built-in names.
    if (auto function = state.fitLibrary().functionNamed(model)) {
        // The edits must be made before the function is moved into the parameters on the next
        // line.
        editParameters(*function, o);
        p.customFunction = std::move(*function);
        op = AnalysisOp::customFit;
        return;
    }
    throw ScriptError("Unknown fit model “" + model +
                      "”. Use linear, poly, exp, gaussian, lorentzian, or a function name such as ExpDec1, Boltzmann, "
                      "Langmuir (see fitFunctions()).");
}

// Compares only the first four letters in lower case, so "Hann" and "Hanning" read the same, while
// "hann" and "hamm" still differ. A text that matches no window name gives hanning.
FFTWindow fftWindow(const std::string& text) {
    const std::string prefix = QString::fromStdString(text).toLower().left(4).toStdString();
    for (const FFTWindow window : {FFTWindow::rectangular, FFTWindow::hanning, FFTWindow::hamming, FFTWindow::blackman})
        if (startsWith(std::string(enumString(window)), prefix)) return window;
    return FFTWindow::hanning;
}

// Reads the options that belong to one operation. `op` is a reference because the fit cases may
// switch it between fit and customFit; the other cases leave it alone.
void readOperation(AnalysisOp& op, AnalysisParameters& p, const ScriptDict& o, AppState& state) {
    switch (op) {
    case AnalysisOp::smooth:
        // One letter decides: a method starting with "a" means adjacent averaging and any other
        // text Savitzky-Golay. Without the option the default stays.
        if (const auto method = Read::text(o, "method"))
            p.smoothMethod =
                startsWith(UnicodeText::lowercased(*method), "a") ? SmoothMethod::adjacentAveraging : SmoothMethod::savitzkyGolay;
        if (const auto v = Read::integer(o, "order")) p.sgOrder = *v;
        break;
    case AnalysisOp::normalize:
        // Any mode containing "min" selects the min-max form, so "minmax" and "Min-Max" both work;
        // any other text means the maximum.
        if (const auto mode = Read::text(o, "mode"))
            p.normalizeMode = UnicodeText::lowercased(*mode).find("min") != std::string::npos ? NormalizeMode::minMax
                                                                                   : NormalizeMode::maximum;
        break;
    case AnalysisOp::baseline:
        readBaseline(p, o);
        break;
    case AnalysisOp::multiPeakFit: {
        // Shape and baseline are assigned even when their options are missing, giving a Gaussian
        // on a linear baseline instead of the defaults of AnalysisParameters.
        const std::string shape = UnicodeText::lowercased(Read::text(o, "shape").value_or(""));
        p.peakShape = shape == "lorentzian" || shape == "lorentz" ? PeakShape::lorentzian
                      : shape == "voigt" || shape == "pseudovoigt" || shape == "psdvoigt" ? PeakShape::pseudoVoigt
                                                                                           : PeakShape::gaussian;
        const std::string base = UnicodeText::lowercased(Read::text(o, "baselineType").value_or(""));
        p.peakBaseline = base == "none"       ? PeakFitBaseline::none
                         : base == "constant" ? PeakFitBaseline::constant
                                              : PeakFitBaseline::linear;
        break;
    }
    case AnalysisOp::fit:
    case AnalysisOp::customFit:
        readModel(op, p, o, state);
        break;
    case AnalysisOp::fft:
        if (const auto output = Read::text(o, "output")) {
            const std::string lowered = UnicodeText::lowercased(*output);
            // "phase" has to be tested before the prefix, since it starts with "p" as well; after
            // that, "power" and "psd" both mean the power spectrum. Other text gives the
            // amplitude.
            p.fftOutput = lowered == "phase"            ? FFTOutput::phase
                          : startsWith(lowered, "p") ? FFTOutput::power
                                                     : FFTOutput::amplitude;
        }
        if (const auto window = Read::text(o, "window")) p.fftWindow = fftWindow(*window);
        break;
    case AnalysisOp::fftFilter: {
        // An unknown or missing type means a low-pass filter, and a missing cutoff is set to 0.
        const std::string type = UnicodeText::lowercased(Read::text(o, "type").value_or(""));
        p.filterType = type == "highpass" || type == "high"   ? FilterType::highPass
                       : type == "bandpass" || type == "band" ? FilterType::bandPass
                       : type == "bandstop" || type == "notch" ? FilterType::bandStop
                                                               : FilterType::lowPass;
        p.cutoff1 = Read::number(o, "cutoff").value_or(0);
        p.cutoff2 = Read::number(o, "cutoff2").value_or(0);
        break;
    }
    case AnalysisOp::interpolate: {
        const std::string method = UnicodeText::lowercased(Read::text(o, "method").value_or(""));
        p.interpolation = method == "linear" ? InterpolationMethod::linear
                          : method == "pchip" ? InterpolationMethod::pchip
                                              : InterpolationMethod::cubicSpline;
        if (const auto v = Read::integer(o, "points")) p.interpPoints = *v;
        // Giving a step switches the spacing over to it, even when "points" was given too; both
        // values are stored.
        if (const auto v = Read::number(o, "step")) {
            p.useStep = true;
            p.interpStep = *v;
        }
        break;
    }
    // The remaining operations have no options of their own and use only what readCommon has set.
    default:
        break;
    }
}

std::string withoutFixedSuffix(std::string name) {
    static constexpr std::string_view suffix = " (fixed)";
    // The length test comes first because the subtraction is unsigned and would wrap around for a
    // shorter name. "A (fixed)" becomes "A", and a name without the suffix is returned unchanged.
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    return name;
}

// Copies a fit into the script's result. Values and errors become objects keyed by parameter name,
// so a script can write params.A without knowing the order.
void addFit(ScriptDict& result, const FitResult& fit) {
    ScriptDict params;
    ScriptDict errors;
    for (std::size_t i = 0; i < fit.parameterNames.size(); ++i) {
        // Dropping the suffix gives a fixed parameter the same key as a free one, so scripts need
        // not know which were fixed.
        const std::string name = withoutFixedSuffix(fit.parameterNames[i]);
        // The lists of values and errors may be shorter than the list of names; a name without a
        // counterpart is left out of that object.
        if (i < fit.values.size()) params[name] = fit.values[i];
        if (i < fit.errors.size()) errors[name] = fit.errors[i];
    }
    ScriptDict derived;
    for (const NamedValue& value : fit.derived) derived[value.name] = value.value;
    result["params"] = std::move(params);
    result["errors"] = std::move(errors);
    result["derived"] = std::move(derived);
    result["r2"] = fit.rSquared;
    result["adjR2"] = fit.adjustedRSquared;
    result["rss"] = fit.residualSumOfSquares;
    result["n"] = static_cast<double>(fit.pointCount);
    result["formula"] = fit.formula;
    result["table"] = fit.tableText();
}

}  // namespace

AnalysisParameters analysisParams(AnalysisOp& op, const ScriptDict& options, AppState& state) {
    AnalysisParameters params;
    // The common options go first, then those of the operation, which may change `op` and may
    // throw for an unknown model; in that case no settings are returned.
    readCommon(params, options);
    readOperation(op, params, options, state);
    return params;
}

ScriptDict analysisResult(const AnalysisRun& run, const AppState& state) {
    ScriptDict result;
    result["sheetId"] = run.worksheetID.string();
    const Project& project = state.project();
    // The run holds only ids, so names are looked up in the project as it is now. If the worksheet
    // is not there, "sheet" is left out and every column reads as null.
    const auto sheetIndex = project.worksheetIndex(run.worksheetID);
    if (sheetIndex) result["sheet"] = project.worksheets[*sheetIndex].name;
    ScriptList columns;
    for (const Uuid& id : run.columnIDs) {
        const Worksheet* sheet = sheetIndex ? &project.worksheets[*sheetIndex] : nullptr;
        const auto index = sheet ? sheet->columnIndex(id) : std::nullopt;
        // A column that cannot be found becomes null instead of being skipped, so the list keeps
        // the length and order of the run's columns.
        columns.push_back(index ? ScriptValue(sheet->columns[*index].shortName) : ScriptValue(ScriptNull{}));
    }
    result["columns"] = std::move(columns);
    if (run.graphID) result["graphId"] = run.graphID->string();
    const AnalysisOutput& output = run.output;
    if (output.fit) addFit(result, *output.fit);
    // "peaks" is left out when none were found, so a script has to test for the key before reading
    // it.
    if (!output.peaks.empty()) {
        ScriptList peaks;
        for (const Peak& peak : output.peaks)
            peaks.emplace_back(
                ScriptDict{{"x", peak.x}, {"y", peak.y}, {"prominence", peak.prominence}, {"fwhm", peak.fwhm}});
        result["peaks"] = std::move(peaks);
    }
    // Fitted peaks use the same key as found peaks and replace them if a run has both. Their
    // position is called "center" and not "x", and they carry height, area and eta.
    if (output.multi) {
        ScriptList peaks;
        for (const FittedPeak& peak : output.multi->peaks)
            peaks.emplace_back(ScriptDict{{"center", peak.center},
                                          {"fwhm", peak.fwhm},
                                          {"height", peak.height},
                                          {"area", peak.area},
                                          {"eta", peak.eta}});
        result["peaks"] = std::move(peaks);
    }
    if (output.total) result["area"] = *output.total;
    return result;
}

}  // namespace lumetrax::ScriptAnalysisOptions
