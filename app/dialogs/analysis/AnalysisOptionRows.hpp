// AnalysisOptionRows: the rows of the analysis sheet that depend on the operation, between its
// "Data" picker and its "Recalculate automatically" toggle: pickers over the option enumerations,
// steppers whose value sits in their label, toggles, number fields in the user's locale, text
// fields with prompts, notes and explanations, the X-range rows, the live equation of the curve
// fit and the Nyquist note of the FFT filter. Each row edits one field of the model's options in
// place; rows that follow a choice are hidden while it is off and keep their values.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "app/inspectors/InspectorControls.hpp"
#include "core/model/AnalysisParameters.hpp"

class QFormLayout;
class QLabel;
class QWidget;

namespace lumetrax {

class AnalysisModel;

class AnalysisOptionRows {
public:
    // The look-up of a fixed text in the sheet's language.
    using Text = std::function<QString(const QString& key)>;

    // Adds the rows of the model's operation to `form`, whose panel is `parent`. `edited` runs
    // after every edit, so the sheet can bring every row up to date through refresh().
    AnalysisOptionRows(AnalysisModel& model, QFormLayout* form, QWidget* parent, Text text,
                       std::function<void()> edited);

    // Fills every row from the options and shows the rows whose choice is on.
    void refresh() const { bindings_.refresh(); }
    // Number fields hand over typed text only when they lose focus or take Return; "OK" commits
    // what is still being typed through this first.
    void commitTyping() const;

    // The labels of the option enumerations' cases (English keys), in case order.
    static QString label(SmoothMethod value);
    static QString label(NormalizeMode value);
    static QString label(BaselineMethod value);
    static QString label(PeakShape value);
    static QString label(PeakFitBaseline value);
    static QString label(FitModelKind value);
    static QString label(FFTOutput value);
    static QString label(FFTWindow value);
    static QString label(FilterType value);
    static QString label(InterpolationMethod value);
    // The entries of the "Asymmetry p" picker.
    static constexpr double asymmetryChoices[] = {0.001, 0.005, 0.01, 0.05, 0.1};

private:
    void smoothRows();
    void normalizeRows();
    void baselineRows();
    void peakRows();
    void fitRows();
    void fftRows();
    void fftFilterRows();
    void interpolateRows();
    // "Only an X range" (or the fit's own toggle text), then the "From" / "To" row while it is on.
    void rangeRows(const QString& toggleKey = QStringLiteral("Only an X range"));

    // Makers of one row each; the object name of a row's control is the options field it edits.
    template <class E>
    void picker(const QString& key, E AnalysisParameters::*field, const char* name);
    // The label reads the looked-up key, ": " and the value, unless `label` makes it otherwise.
    Stepper* stepper(const QString& key, std::int64_t AnalysisParameters::*field, int lo, int hi, int step,
                     const char* name, std::function<QString(double)> label = {});
    QWidget* toggle(const QString& key, bool AnalysisParameters::*field, const char* name);
    NumberField* number(const QString& key, double AnalysisParameters::*field, const char* name);
    QWidget* textField(const QString& key, std::string AnalysisParameters::*field, const QString& prompt,
                       const char* name);
    QLabel* note(const QString& key, const char* name);
    QLabel* explanation(const QString& key);
    // The row holding `widget` shows only while `when` holds.
    void showWhile(QWidget* widget, std::function<bool()> when);

    AnalysisParameters& params() const;

    AnalysisModel& model_;
    QFormLayout* form_;
    QWidget* parent_;
    Text text_;
    std::function<void()> edited_;
    FieldBindings bindings_;
    std::vector<NumberField*> numbers_;
};

}  // namespace lumetrax
