// The option rows of each analysis and the kinds of row they are made of.
#include "app/dialogs/analysis/AnalysisOptionRows.hpp"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/dialogs/analysis/AnalysisModel.hpp"
#include "app/dialogs/analysis/SheetFrame.hpp"
#include "app/localization/L10n.hpp"
#include "app/localization/Titles.hpp"
#include "core/model/CFormat.hpp"
#include "core/numerics/Fitting.hpp"

namespace lumetrax {

namespace {

// The cast picks one QString::number overload whichever type std::int64_t names on the platform.
// The digits come out without group separators, so 100000 reads "100000" in every language.
QString integerText(std::int64_t value) {
    return QString::number(static_cast<qlonglong>(value));
}

}  // namespace

// ---- Case labels ----------------------------------------------------------------------------------

QString AnalysisOptionRows::label(SmoothMethod value) {
    // The strings of the label() overloads are look-up keys as well as English wording: picker()
    // passes each through text_, so a reworded string is a new key for the translation. The switch
    // has no default, which lets a compiler warn about an enumerator without a case; at run time
    // such a value gets the empty string.
    switch (value) {
        case SmoothMethod::savitzkyGolay:
            return QStringLiteral("Savitzky–Golay");
        case SmoothMethod::adjacentAveraging:
            return QStringLiteral("Adjacent Averaging");
    }
    return {};
}

// The overloads differ just in the enumeration they take, so picker() can call
// label(static_cast<E>(i)) and overload resolution finds the right wording. An enumeration used
// with picker() therefore needs an overload here.
QString AnalysisOptionRows::label(NormalizeMode value) {
    switch (value) {
        case NormalizeMode::maximum:
            return QStringLiteral("Divide by maximum (peak = 1)");
        case NormalizeMode::minMax:
            return QStringLiteral("Scale to [0, 1]");
    }
    return {};
}

QString AnalysisOptionRows::label(BaselineMethod value) {
    switch (value) {
        case BaselineMethod::asymmetricLeastSquares:
            return QStringLiteral("Asymmetric least squares (automatic)");
        case BaselineMethod::iterativePolynomial:
            return QStringLiteral("Iterative polynomial");
        case BaselineMethod::endpoints:
            return QStringLiteral("Straight line through end points");
        case BaselineMethod::shirley:
            return QStringLiteral("Shirley (XPS)");
        case BaselineMethod::anchors:
            return QStringLiteral("User-defined anchor points");
    }
    return {};
}

QString AnalysisOptionRows::label(PeakShape value) {
    switch (value) {
        case PeakShape::gaussian:
            return QStringLiteral("Gaussian (peak)");
        case PeakShape::lorentzian:
            return QStringLiteral("Lorentzian (peak)");
        case PeakShape::pseudoVoigt:
            return QStringLiteral("Pseudo-Voigt");
    }
    return {};
}

QString AnalysisOptionRows::label(PeakFitBaseline value) {
    switch (value) {
        case PeakFitBaseline::none:
            return QStringLiteral("None");
        case PeakFitBaseline::constant:
            return QStringLiteral("Constant");
        case PeakFitBaseline::linear:
            return QStringLiteral("Linear");
    }
    return {};
}

// The model names come from Titles rather than from a switch here, and what comes back is again a
// key that picker() still looks up.
QString AnalysisOptionRows::label(FitModelKind value) {
    return Titles::titleKey(value);
}

QString AnalysisOptionRows::label(FFTOutput value) {
    switch (value) {
        case FFTOutput::amplitude:
            return QStringLiteral("Amplitude");
        case FFTOutput::power:
            return QStringLiteral("Power spectral density");
        case FFTOutput::phase:
            return QStringLiteral("Phase (°)");
    }
    return {};
}

QString AnalysisOptionRows::label(FFTWindow value) {
    switch (value) {
        case FFTWindow::rectangular:
            return QStringLiteral("Rectangular (none)");
        case FFTWindow::hanning:
            return QStringLiteral("Hanning");
        case FFTWindow::hamming:
            return QStringLiteral("Hamming");
        case FFTWindow::blackman:
            return QStringLiteral("Blackman");
    }
    return {};
}

QString AnalysisOptionRows::label(FilterType value) {
    switch (value) {
        case FilterType::lowPass:
            return QStringLiteral("Low-pass");
        case FilterType::highPass:
            return QStringLiteral("High-pass");
        case FilterType::bandPass:
            return QStringLiteral("Band-pass");
        case FilterType::bandStop:
            return QStringLiteral("Band-stop");
    }
    return {};
}

QString AnalysisOptionRows::label(InterpolationMethod value) {
    switch (value) {
        case InterpolationMethod::linear:
            return QStringLiteral("Linear");
        case InterpolationMethod::cubicSpline:
            return QStringLiteral("Cubic spline");
        case InterpolationMethod::pchip:
            return QStringLiteral("PCHIP (shape-preserving)");
    }
    return {};
}

// ---- The rows of each operation -------------------------------------------------------------------

AnalysisOptionRows::AnalysisOptionRows(AnalysisModel& model, QFormLayout* form, QWidget* parent, Text text,
                                       std::function<void()> edited)
    : model_(model), form_(form), parent_(parent), text_(std::move(text)), edited_(std::move(edited)) {
    // Rows are appended in the order of the calls, so this switch fixes their place on the form;
    // AnalysisView adds its data picker before it and the recalculation toggle after it. The
    // lambdas made below capture this, so the object has to stay at one address while they are in
    // use. None of the steps may call edited_ directly: in AnalysisView it leads to refresh(),
    // which uses a pointer that is not set until this constructor has returned.
    switch (model_.op()) {
        case AnalysisOp::smooth:
            smoothRows();
            break;
        case AnalysisOp::normalize:
            normalizeRows();
            break;
        case AnalysisOp::derivative:
            // An analysis with nothing to choose still gets a line of text. It is bound to no
            // option, so refresh() has nothing to update for it.
            explanation(QStringLiteral("Central differences; works with uneven X spacing."));
            break;
        case AnalysisOp::integrate:
            explanation(QStringLiteral(
                "Trapezoidal rule; adds the cumulative integral as a new column and reports the total area."));
            // A range picked on the graph is integrated on its own; the rows show it and let it go.
            rangeRows();
            break;
        case AnalysisOp::baseline:
            baselineRows();
            break;
        // The two peak analyses share one method, which asks the model for the operation again to
        // decide which rows to add.
        case AnalysisOp::findPeaks:
        case AnalysisOp::multiPeakFit:
            peakRows();
            break;
        case AnalysisOp::fit:
            fitRows();
            break;
        case AnalysisOp::customFit:
            explanation(QStringLiteral("Use Analysis ▸ Nonlinear Curve Fit…"));
            break;
        case AnalysisOp::fft:
            fftRows();
            break;
        case AnalysisOp::fftFilter:
            fftFilterRows();
            break;
        case AnalysisOp::interpolate:
            interpolateRows();
            break;
    }
}

// The order row depends on the method picker above it: choosing a method writes the option and
// calls edited_, and the refresh that follows evaluates the condition given to showWhile().
void AnalysisOptionRows::smoothRows() {
    picker(QStringLiteral("Method"), &AnalysisParameters::smoothMethod, "smoothMethod");
    // Steps of 2 from 3 run through odd widths, 3, 5, 7 up to 501, so a window has a middle point
    // with equally many neighbours on both sides.
    stepper(QStringLiteral("Window (points)"), &AnalysisParameters::window, 3, 501, 2, "window");
    Stepper* order = stepper(QStringLiteral("Polynomial Order"), &AnalysisParameters::sgOrder, 0, 6, 1, "sgOrder");
    showWhile(order, [this] { return params().smoothMethod == SmoothMethod::savitzkyGolay; });
}

void AnalysisOptionRows::normalizeRows() {
    picker(QStringLiteral("Method"), &AnalysisParameters::normalizeMode, "normalizeMode");
}

void AnalysisOptionRows::baselineRows() {
    // Builds the visibility test for one method. The inner lambda copies m and this because it
    // runs at later refreshes, long after baselineRows() has returned; a reference to m would
    // dangle by then.
    const auto method = [this](BaselineMethod m) { return [this, m] { return params().baselineMethod == m; }; };
    picker(QStringLiteral("Method"), &AnalysisParameters::baselineMethod, "baselineMethod");

    // Looked up once and copied into the label maker, which runs whenever the stepper needs its
    // text.
    const QString lambdaWord = text_(QStringLiteral("Smoothness λ"));
    // The option holds the exponent, not λ itself: a stored 6 is shown as "Smoothness λ: 10^6" and
    // stands for 1,000,000. A unit step therefore changes λ tenfold, and the default "word: value"
    // label would be misleading here.
    Stepper* lambda =
        stepper(QStringLiteral("Smoothness λ"), &AnalysisParameters::lambdaExponent, 1, 10, 1, "lambdaExponent",
                [lambdaWord](double v) { return lambdaWord + QStringLiteral(": 10^") + integerText(std::llround(v)); });
    showWhile(lambda, method(BaselineMethod::asymmetricLeastSquares));
    // Only the five offered values are entries; another stored value selects none.
    std::vector<std::pair<QString, int>> entries;
    // Built by hand because the option is a double, while picker() needs an enumeration. Each
    // entry's tag is its index in asymmetryChoices, so 0.01 has tag 2.
    for (std::size_t i = 0; i < std::size(asymmetryChoices); ++i)
        entries.emplace_back(QString::fromStdString(CFormat::g(asymmetryChoices[i], 6)), static_cast<int>(i));
    // The getter turns the stored number into a tag and the setter turns a tag back into a number,
    // so both rely on the order of asymmetryChoices. Reordering that array moves the entries and
    // their tags together and leaves stored options valid, as these hold the number itself.
    QComboBox* asymmetry = bindings_.picker(
        std::move(entries),
        [this] {
            // Exact comparison of doubles works for values picked here, since the setter copies
            // them from this same array. A stored 0.02 equals no entry and yields -1.
            for (std::size_t i = 0; i < std::size(asymmetryChoices); ++i)
                if (params().asymmetry == asymmetryChoices[i]) return static_cast<int>(i);
            return -1;
        },
        [this](int index) {
            // The index has to be one of the tags 0 to 4 handed out above, as it goes straight
            // into the array.
            params().asymmetry = asymmetryChoices[static_cast<std::size_t>(index)];
            edited_();
        });
    asymmetry->setParent(parent_);
    asymmetry->setObjectName(QStringLiteral("asymmetry"));
    form_->addRow(text_(QStringLiteral("Asymmetry p")), asymmetry);
    showWhile(asymmetry, method(BaselineMethod::asymmetricLeastSquares));
    // note() returns its label so that the hint can be tied to the same condition as the rows it
    // explains; otherwise it would stay on the form for every method.
    showWhile(note(QStringLiteral("Larger λ gives a stiffer, flatter baseline; smaller p keeps the baseline further "
                                  "below the peaks. Typical: λ = 10^5–10^8, p = 0.001–0.01."),
                   "alsNote"),
              method(BaselineMethod::asymmetricLeastSquares));

    Stepper* order =
        stepper(QStringLiteral("Polynomial Order"), &AnalysisParameters::baselineOrder, 1, 8, 1, "baselineOrder");
    showWhile(order, method(BaselineMethod::iterativePolynomial));
    showWhile(note(QStringLiteral("Fits a polynomial, clips points above it, and repeats until the baseline stops "
                                  "changing."),
                   "polynomialNote"),
              method(BaselineMethod::iterativePolynomial));

    // Both end-point methods edit the one count, so it stays when the method changes.
    Stepper* ends = stepper(QStringLiteral("Points averaged at each end"), &AnalysisParameters::endpointCount, 1, 100,
                            1, "endpointCount");
    // Two methods use this row, so the condition is written out instead of coming from the
    // one-method helper above.
    showWhile(ends, [this] {
        return params().baselineMethod == BaselineMethod::endpoints ||
               params().baselineMethod == BaselineMethod::shirley;
    });
    showWhile(note(QStringLiteral("Shirley background for XPS core-level spectra: the background steps up under the "
                                  "peak in proportion to the peak area. Choose an X range that starts and ends on "
                                  "flat background."),
                   "shirleyNote"),
              method(BaselineMethod::shirley));

    // The list is kept as the text that was typed; the sample passed here is just the placeholder
    // and is not stored.
    QWidget* anchors = textField(QStringLiteral("Anchor X values"), &AnalysisParameters::baselineAnchors,
                                 QStringLiteral("400, 520, 800"), "baselineAnchors");
    showWhile(anchors, method(BaselineMethod::anchors));
    // Edits the same endpointCount as the row for the end points, with its own limits and steps of
    // 2: 1, 3, 5 up to 51. The two rows have different conditions, so after a refresh at most one
    // of them shows. The object name differs from the field's name to keep the two controls apart.
    Stepper* perAnchor = stepper(QStringLiteral("Points averaged at each anchor"), &AnalysisParameters::endpointCount,
                                 1, 51, 2, "anchorCount");
    showWhile(perAnchor, method(BaselineMethod::anchors));
    showWhile(note(QStringLiteral("Pick anchors on the graph with the anchor tool (pin icon above the graph), or type "
                                  "X values. Three or more anchors are joined with a cubic spline."),
                   "anchorsNote"),
              method(BaselineMethod::anchors));

    // From here on the rows have no condition and stay visible whichever method is chosen.
    toggle(QStringLiteral("Peaks point down (transmittance)"), &AnalysisParameters::peaksDown, "peaksDown");
    note(QStringLiteral("Adds a baseline column and a baseline-corrected column; on a graph, the baseline is drawn as "
                        "a dashed line."),
         "baselineNote");
}

void AnalysisOptionRows::peakRows() {
    // The operation is fixed before the rows are made, so a plain bool decides which rows exist at
    // all; showWhile() is for choices the user can change while the sheet is open.
    const bool multi = model_.op() == AnalysisOp::multiPeakFit;
    if (multi) {
        picker(QStringLiteral("Peak Shape"), &AnalysisParameters::peakShape, "peakShape");
        picker(QStringLiteral("Baseline"), &AnalysisParameters::peakBaseline, "peakBaseline");
        stepper(QStringLiteral("Maximum number of peaks"), &AnalysisParameters::maxPeaks, 1, 20, 1, "maxPeaks");
        // Stored as typed, like the anchors of the baseline. An empty field is a valid choice and
        // is explained in the note below.
        textField(QStringLiteral("Peak positions (optional)"), &AnalysisParameters::manualCenters,
                  QStringLiteral("284.8, 286.3, 288.7"), "manualCenters");
        note(QStringLiteral("Enter approximate positions when you know the components (e.g. XPS C–C / C–O / O–C=O); "
                            "leave empty to find peaks and shoulders automatically. For noisy data, smooth first."),
             "centresNote");
    }
    const QString word = text_(QStringLiteral("Minimum prominence"));
    // Made directly from the bindings because the option is a double with half steps. The
    // stepper() helper edits integers and would round 2.5 to 3. The label keeps one decimal, so
    // 2.5 reads "Minimum prominence: 2.5 %".
    Stepper* prominence = bindings_.stepper(
        0.5, 50, 0.5,
        [word](double v) { return word + QStringLiteral(": ") + QString::fromStdString(CFormat::f(v, 1)) + " %"; },
        [this] { return params().prominencePercent; },
        [this](double v) {
            params().prominencePercent = v;
            edited_();
        });
    prominence->setParent(parent_);
    prominence->setObjectName(QStringLiteral("prominencePercent"));
    form_->addRow(prominence);
    toggle(QStringLiteral("Peaks point down (transmittance)"), &AnalysisParameters::peaksDown, "peaksDown");
    // Offered for peak finding alone. For the multi-peak fit no row edits includeShoulders, so
    // this sheet leaves its value as it was.
    if (!multi)
        toggle(QStringLiteral("Also mark shoulders (second-derivative method)"), &AnalysisParameters::includeShoulders,
               "includeShoulders");
    rangeRows();
    // Each branch uses the object name "peaksNote"; just one of them runs for a given sheet, so
    // the name stays unique.
    if (multi)
        note(QStringLiteral("Peaks are found automatically and used as starting values; all peaks and the baseline "
                            "are then fitted together. Overlapping peaks work best with a narrow X range."),
             "peaksNote");
    else
        note(QStringLiteral("Prominence is how far a peak rises above the higher of its two neighbouring valleys, as "
                            "a percentage of the data range. Raise it to ignore noise and shoulders."),
             "peaksNote");
}

// The model picker drives three things at refresh: the equation text, the order row for
// polynomials and the extension toggle for straight lines. The bands, the residual plot and the
// range apply to every model and have no condition on it.
void AnalysisOptionRows::fitRows() {
    picker(QStringLiteral("Model"), &AnalysisParameters::fitModel, "fitModel");
    auto* equation = new QLabel(parent_);
    equation->setObjectName(QStringLiteral("equation"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed-width font can have a size of its own; taking the label's size keeps the
    // equation in line with the text around it. It is read before setFont() replaces the label's
    // font.
    mono.setPointSizeF(equation->font().pointSizeF());
    equation->setFont(mono);
    SheetFrame::useSecondaryColour(equation);
    equation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form_->addRow(equation);
    // The formula depends on two options edited in other rows, so it is worked out again at each
    // refresh instead of being set once. Raising the polynomial order from 2 to 3 changes it
    // although the model stays the same. The captured label belongs to the panel, so the panel has
    // to outlive the refreshes.
    bindings_.onRefresh([this, equation] {
        const QString formula =
            QString::fromStdString(Fitter::formula(params().fitModel, static_cast<int>(params().polyOrder)));
        // Refreshes follow every edit, also those that don't touch the model. Leaving an unchanged
        // formula alone keeps the text a user has selected for copying.
        if (equation->text() != formula) equation->setText(formula);
    });
    Stepper* order = stepper(QStringLiteral("Polynomial Order"), &AnalysisParameters::polyOrder, 1, 9, 1, "polyOrder");
    showWhile(order, [this] { return params().fitModel == FitModelKind::polynomial; });
    // Hiding this row does not clear the option: someone who ticks it for a straight line, tries
    // another model and returns finds it still ticked.
    QWidget* extend = toggle(QStringLiteral("Extend the line to the X axis (band gap from a Tauc plot, onset "
                                            "temperature)"),
                             &AnalysisParameters::extendToXAxis, "extendToXAxis");
    showWhile(extend, [this] { return params().fitModel == FitModelKind::linear; });
    toggle(QStringLiteral("95% confidence band"), &AnalysisParameters::confidenceBand, "confidenceBand");
    toggle(QStringLiteral("95% prediction band"), &AnalysisParameters::predictionBand, "predictionBand");
    toggle(QStringLiteral("Residual plot"), &AnalysisParameters::residuals, "residuals");
    rangeRows(QStringLiteral("Fit only an X range"));
    // Tied to limitRange, the toggle that rangeRows() has just added, so the hint comes and goes
    // with the "From" / "To" row.
    showWhile(note(QStringLiteral("For peak fitting, choose a range around one peak."), "rangeNote"),
              [this] { return params().limitRange; });
}

void AnalysisOptionRows::fftRows() {
    picker(QStringLiteral("Output"), &AnalysisParameters::fftOutput, "fftOutput");
    picker(QStringLiteral("Window"), &AnalysisParameters::fftWindow, "fftWindow");
    rangeRows();
    note(QStringLiteral("The frequency unit is 1 / (X unit). Unevenly spaced data are first interpolated to even "
                        "spacing; the data are zero-padded to a power of 2."),
         "fftNote");
}

void AnalysisOptionRows::fftFilterRows() {
    // Tells whether the filter has two edges. It captures this alone and reads the option when
    // called, so the copies held by the callbacks below follow the current choice.
    const auto band = [this] {
        return params().filterType == FilterType::bandPass || params().filterType == FilterType::bandStop;
    };
    picker(QStringLiteral("Filter"), &AnalysisParameters::filterType, "filterType");
    NumberField* first = number(QStringLiteral("Cutoff frequency"), &AnalysisParameters::cutoff1, "cutoff1");
    // cutoff1 has two roles: the single cutoff of a low-pass or high-pass filter, and the lower
    // edge of a band. Its title is therefore set again at each refresh, while the field and its
    // number stay. The form made the title label from the text given to addRow(), so it is found
    // through the field; the cast covers a field without such a label.
    bindings_.onRefresh([this, first, band] {
        if (auto* label = qobject_cast<QLabel*>(form_->labelForField(first)))
            label->setText(text_(band() ? QStringLiteral("Lower cutoff") : QStringLiteral("Cutoff frequency")));
    });
    NumberField* second = number(QStringLiteral("Upper cutoff"), &AnalysisParameters::cutoff2, "cutoff2");
    showWhile(second, band);

    // Starts empty because the text contains a number that has to come from the model first.
    QLabel* nyquist = note(QString(), "nyquistNote");
    // The value is the model's, worked out when the data set changes; here it is only shown.
    bindings_.onRefresh([this, nyquist] {
        const std::optional<double> value = model_.nyquist();
        // Without a value the old text stays in the label, which does no harm because the
        // condition below hides the row in that case.
        if (!value) return;
        // The number goes into the place of %@ after the look-up, so a translation can put it
        // anywhere in the sentence. Formatting before the look-up would give a key that matches no
        // entry.
        nyquist->setText(L10n::format(
            text_(QStringLiteral("Nyquist frequency of this data: %@ (1 / X unit). Run FFT first to see which "
                                 "frequencies are noise.")),
            {QString::fromStdString(CFormat::g(*value, 6))}));
    });
    showWhile(nyquist, [this] { return model_.nyquist().has_value(); });
}

void AnalysisOptionRows::interpolateRows() {
    picker(QStringLiteral("Method"), &AnalysisParameters::interpolation, "interpolation");
    // One flag selects between the next two rows: on shows the X step, off shows the number of
    // points. Their conditions are exact opposites, so one of them is visible after each refresh,
    // and both options keep their values when the flag changes.
    toggle(QStringLiteral("Fixed X step instead of number of points"), &AnalysisParameters::useStep, "useStep");
    NumberField* step = number(QStringLiteral("X step"), &AnalysisParameters::interpStep, "interpStep");
    showWhile(step, [this] { return params().useStep; });
    Stepper* points =
        stepper(QStringLiteral("Number of points"), &AnalysisParameters::interpPoints, 2, 100000, 50, "interpPoints");
    showWhile(points, [this] { return !params().useStep; });
    rangeRows();
    note(QStringLiteral("Resamples the curve onto an even X grid (e.g. to subtract or average spectra measured at "
                        "different X values)."),
         "interpolateNote");
}

// Shared by all analyses that can be limited to part of the data. The toggle comes first, outside
// the row it controls, as it has to stay reachable while the row is hidden.
void AnalysisOptionRows::rangeRows(const QString& toggleKey) {
    toggle(toggleKey, &AnalysisParameters::limitRange, "limitRange");
    // Both fields sit in one widget because the form sees a row as one unit: hiding this container
    // hides the two captions and the two fields together.
    auto* row = new QWidget(parent_);
    row->setObjectName(QStringLiteral("rangeRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    // Does the work of number() for a field inside the shared row, since number() would give each
    // field a form row and title of its own. It captures row and this, and the getter and setter
    // copy the member pointer because they outlive this call.
    const auto field = [this, row](double AnalysisParameters::*member, const char* name) {
        NumberField* f = bindings_.number([this, member] { return params().*member; },
                                          [this, member](double v) {
                                              params().*member = v;
                                              edited_();
                                          });
        f->setParent(row);
        f->setObjectName(QString::fromLatin1(name));
        // Needed by hand here; a field left out of numbers_ would be skipped by commitTyping(),
        // and a limit still being typed would be missing when the analysis starts.
        numbers_.push_back(f);
        return f;
    };
    line->addWidget(new QLabel(text_(QStringLiteral("From")), row), 0, Qt::AlignVCenter);
    // Equal stretch factors make both fields share the width left over by the captions.
    line->addWidget(field(&AnalysisParameters::rangeMin, "rangeMin"), 1, Qt::AlignVCenter);
    line->addSpacing(12);
    line->addWidget(new QLabel(text_(QStringLiteral("To")), row), 0, Qt::AlignVCenter);
    line->addWidget(field(&AnalysisParameters::rangeMax, "rangeMax"), 1, Qt::AlignVCenter);
    form_->addRow(row);
    showWhile(row, [this] { return params().limitRange; });
}

// ---- Kinds of row ---------------------------------------------------------------------------------

AnalysisParameters& AnalysisOptionRows::params() const {
    return model_.params();
}

// Binds an enumeration to a combo box, with the enumerator's integer value as the tag. The body
// can live in this file because the member functions that use it are here too; a use from
// elsewhere would find no definition.
template <class E>
void AnalysisOptionRows::picker(const QString& key, E AnalysisParameters::*field, const char* name) {
    // Entry i stands for static_cast<E>(i), so the enumerators have to count up from 0 without
    // gaps and EnumStrings<E>::names has to hold one name for each. A missing name would leave the
    // last case out of the list.
    std::vector<std::pair<QString, int>> entries;
    for (std::size_t i = 0; i < EnumStrings<E>::names.size(); ++i)
        entries.emplace_back(text_(label(static_cast<E>(i))), static_cast<int>(i));
    QComboBox* box = bindings_.picker(
        std::move(entries), [this, field] { return static_cast<int>(params().*field); },
        [this, field](int tag) {
            params().*field = static_cast<E>(tag);
            edited_();
        });
    box->setParent(parent_);
    box->setObjectName(QString::fromLatin1(name));
    form_->addRow(text_(key), box);
}

// Binds an integer option to a control that works in doubles. Limits and step are given in units
// of the option, and the value is shown inside the control's own label, so the form row has no
// separate title.
Stepper* AnalysisOptionRows::stepper(const QString& key, std::int64_t AnalysisParameters::*field, int lo, int hi,
                                     int step, const char* name, std::function<QString(double)> label) {
    if (!label) {
        const QString word = text_(key);
        // Rounding instead of truncating shows a value such as 6.9999999 as 7, the same number the
        // setter below would store. A window of 11 reads "Window (points): 11".
        label = [word](double v) { return word + QStringLiteral(": ") + integerText(std::llround(v)); };
    }
    Stepper* s = bindings_.stepper(
        lo, hi, step, std::move(label), [this, field] { return static_cast<double>(params().*field); },
        [this, field](double v) {
            // The option is written before edited_ runs, because the refresh it starts reads the
            // options again; in the other order the row would be filled with the old value. The
            // other setters keep this order as well.
            params().*field = std::llround(v);
            edited_();
        });
    s->setParent(parent_);
    s->setObjectName(QString::fromLatin1(name));
    form_->addRow(s);
    return s;
}

// Returns the check box so that a caller can pass it to showWhile(); the box carries its own text
// and takes the whole row.
QWidget* AnalysisOptionRows::toggle(const QString& key, bool AnalysisParameters::*field, const char* name) {
    QCheckBox* box = bindings_.toggle(
        text_(key), [this, field] { return params().*field; },
        [this, field](bool on) {
            params().*field = on;
            edited_();
        });
    box->setParent(parent_);
    box->setObjectName(QString::fromLatin1(name));
    form_->addRow(box);
    return box;
}

// Adds a titled row for a double and records the field in numbers_, which is what lets
// commitTyping() reach it later.
NumberField* AnalysisOptionRows::number(const QString& key, double AnalysisParameters::*field, const char* name) {
    NumberField* f = bindings_.number([this, field] { return params().*field; },
                                      [this, field](double v) {
                                          params().*field = v;
                                          edited_();
                                      });
    f->setParent(parent_);
    f->setObjectName(QString::fromLatin1(name));
    numbers_.push_back(f);
    form_->addRow(text_(key), f);
    return f;
}

QWidget* AnalysisOptionRows::textField(const QString& key, std::string AnalysisParameters::*field,
                                       const QString& prompt, const char* name) {
    QLineEdit* f = bindings_.text([this, field] { return QString::fromStdString(params().*field); },
                                  [this, field](const QString& typed) {
                                      // Converted to UTF-8 here and back in the getter, so
                                      // characters outside ASCII survive the round trip.
                                      params().*field = typed.toStdString();
                                      edited_();
                                  });
    f->setParent(parent_);
    f->setObjectName(QString::fromLatin1(name));
    // The prompts are sample values, shown as they are.
    f->setPlaceholderText(prompt);
    form_->addRow(text_(key), f);
    return f;
}

// An empty key skips the look-up and gives an empty label whose text is filled in later, as the
// Nyquist note does. The row itself is added either way and keeps its place.
QLabel* AnalysisOptionRows::note(const QString& key, const char* name) {
    QLabel* label = SheetFrame::caption(key.isEmpty() ? QString() : text_(key), parent_);
    label->setObjectName(QString::fromLatin1(name));
    form_->addRow(label);
    return label;
}

QLabel* AnalysisOptionRows::explanation(const QString& key) {
    auto* label = new QLabel(text_(key), parent_);
    label->setObjectName(QStringLiteral("explanation"));
    label->setWordWrap(true);
    SheetFrame::useSecondaryColour(label);
    form_->addRow(label);
    return label;
}

// Registers the condition without evaluating it; it takes effect through refresh(). The widget has
// to be the one given to addRow(), since the form finds the row by it, and a title next to the
// field is hidden with it. Values in the options are not touched.
void AnalysisOptionRows::showWhile(QWidget* widget, std::function<bool()> when) {
    bindings_.onRefresh([this, widget, when = std::move(when)] { form_->setRowVisible(widget, when()); });
}

void AnalysisOptionRows::commitTyping() const {
    // isModified() is true for text the user has changed since it was last set by code, so
    // untouched fields are not written back and keep their full precision. Emitting
    // editingFinished acts as if the field had lost focus. This can lead to a refresh in the
    // middle of the loop, which is fine as long as refreshing adds nothing to numbers_.
    for (NumberField* field : numbers_)
        if (field->isModified()) emit field->editingFinished();
}

}  // namespace lumetrax
