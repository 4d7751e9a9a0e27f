// Statistics runs: the samples handed to the tests of the core, and the result tables of the six
// kinds of request laid out with their captions in the interface language, decisions at the fixed
// level α = 0.05 and every number formatted for publication. Nothing here computes a statistic.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

// Before any Qt header: Qt defines qCritical as a macro, and a parameter of Anova.hpp has that name.
#include "core/analysis/Anova.hpp"
#include "core/analysis/Correlation.hpp"
#include "core/analysis/ShapiroWilk.hpp"
#include "core/analysis/Statistics.hpp"
#include "core/analysis/TwoWayAnova.hpp"
#include "core/model/RichText.hpp"
#include "core/numerics/StatsFormat.hpp"

#include "app/actions/StatisticsRuns.hpp"
#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// The verdicts compare with this constant, but the captions and notes spell out 0.05 as text and
// serve as translation keys, so changing the level means changing those strings as well. A p value
// of exactly 0.05 counts as not significant.
constexpr double alpha = 0.05;

using Optionals = std::vector<std::optional<double>>;
using Row = std::vector<std::string>;

// Masked rows as a table over the stored rows, so that a long column with many masks is read in
// one pass.
std::vector<bool> maskedRows(const Column& column) {
    // The table has one entry per stored value, so callers can index it with any row of the
    // column. Mask entries that are negative or past the end are ignored: masks 1 and 7 on three
    // values give false, true, false.
    std::vector<bool> masked(column.values.size(), false);
    if (column.masked)
        for (const std::int64_t row : *column.masked)
            if (row >= 0 && static_cast<std::size_t>(row) < masked.size()) masked[static_cast<std::size_t>(row)] = true;
    return masked;
}

// A plain sample: the finite numbers of the rows the column does not mask.
std::vector<double> nums(const Column& column) {
    const std::vector<bool> masked = maskedRows(column);
    std::vector<double> values;
    values.reserve(column.values.size());
    for (std::size_t row = 0; row < column.values.size(); ++row) {
        const auto& cell = column.values[row];
        // Rows close up as values are dropped, so the position in the result no longer tells the
        // row. Tests that match two columns row by row must use optional() instead.
        if (!masked[row] && cell && std::isfinite(*cell)) values.push_back(*cell);
    }
    return values;
}

// Row-aligned values: one entry per stored cell, missing for an empty or masked row. Numbers that
// are not finite pass through; the tests leave them out themselves and count them as missing.
Optionals optional(const Column& column) {
    // The mask table and the values both have the length of column.values, which lets one index
    // serve both.
    const std::vector<bool> masked = maskedRows(column);
    Optionals values(column.values.begin(), column.values.end());
    for (std::size_t row = 0; row < values.size(); ++row)
        if (masked[row]) values[row].reset();
    return values;
}

std::string dataName(const Column& column) {
    return RichText::plain(column.legendText());
}

// Counts are written as whole numbers directly and do not go through Stats::fmt, which formats the
// measured values.
std::string count(std::int64_t n) {
    return std::to_string(n);
}

std::string interval(double low, double high) {
    return Stats::fmt(low) + " … " + Stats::fmt(high);
}

// The caption-and-number tables of the t tests and the rows they share.
class Captions {
public:
    // Carries the language through all table builders, so that a caption needs only its English
    // text. Strings written without the call operator, such as "N" or "95% CI", stay the same in
    // each language.
    explicit Captions(Lang lang) : lang_(lang) {}
    std::string operator()(const char* english) const {
        // The English literals contain characters such as μ₀ and α, so they have to be read as
        // UTF-8 to match their keys.
        return L10n::text(QString::fromUtf8(english), lang_).toStdString();
    }
    std::string yesNo(bool yes) const { return (*this)(yes ? "Yes" : "No"); }
    Lang lang() const { return lang_; }

private:
    Lang lang_;
};

// One row per pair: the two level names, the difference, its Tukey interval and p, and the verdict.
StatTable tukeyTable(const std::vector<Stats::PairComparison>& pairs, const std::vector<std::string>& levels,
                     std::string title, const Captions& tr) {
    // Here the verdict rests on the Tukey p value alone. Pair members i and j are positions in the
    // level list, so the list must be in the order the comparison used; at() throws on an index
    // outside it rather than reading past the end.
    StatTable table{
        std::move(title), {tr("Groups"), tr("Mean difference"), "95% CI (Tukey)", "p (Tukey)", tr("Significant")}, {}};
    for (const auto& pair : pairs) {
        const auto& a = levels.at(static_cast<std::size_t>(pair.i));
        const auto& b = levels.at(static_cast<std::size_t>(pair.j));
        table.rows.push_back({a + " − " + b, Stats::fmt(pair.difference), interval(pair.ciLow, pair.ciHigh),
                              Stats::pFmt(pair.tukey), tr.yesNo(pair.tukey < alpha)});
    }
    return table;
}

// The test gets the compact sample, while the description is made from the row-aligned values of
// the same column. A test that gives no result ends the run before any table is built.
std::optional<std::vector<StatTable>> oneSample(const Column& column, double mu0, const Captions& tr) {
    const auto test = Stats::oneSampleT(nums(column), mu0);
    if (!test) return std::nullopt;
    const Optionals values = optional(column);
    const Stats::Descriptive d = Stats::describe(values);
    StatTable table{tr("One-sample t-test"), {tr("Statistic"), tr("Value")}, {}};
    // Each row has two cells to match the two headers.
    table.rows = {
        {tr("Data"), dataName(column)},
        {"N", count(d.n)},
        {tr("Mean"), Stats::fmt(d.mean)},
        {"SD", Stats::fmt(d.sd)},
        {tr("Test mean μ₀"), Stats::fmt(mu0)},
        {"t", Stats::fmt(test->t)},
        {"DF", Stats::fmt(test->dof)},
        {"p (two-tailed)", Stats::pFmt(test->p)},
        {tr("Mean − μ₀"), Stats::fmt(test->meanDifference)},
        {"95% CI", interval(test->ciLow, test->ciHigh)},
        {tr("Decision at α = 0.05"), tr(test->p < alpha ? "Mean differs from μ₀" : "No significant difference")},
    };
    return std::vector<StatTable>{std::move(table)};
}

// Serves the paired and the unpaired test, which need differently shaped input. Pairing depends on
// row positions, so it gets the aligned values with their gaps; the unpaired test treats the
// columns as independent and gets the compact samples.
std::optional<std::vector<StatTable>> twoColumnT(const Column& first, const Column& second, const StatsOptions& options,
                                                 const Captions& tr) {
    const bool paired = options.tMode == StatsOptions::TTestMode::paired;
    const Optionals a = optional(first);
    const Optionals b = optional(second);
    // Left empty for a paired test, which never reads the compact samples.
    const std::vector<double> sampleA = paired ? std::vector<double>{} : nums(first);
    const std::vector<double> sampleB = paired ? std::vector<double>{} : nums(second);
    const auto test = paired ? Stats::pairedT(a, b) : Stats::twoSampleT(sampleA, sampleB, options.equalVariance);
    if (!test) return std::nullopt;
    // Each column is described by itself, also for a paired test, so N, mean and SD belong to that
    // column's own values and not to the pairs the test works on.
    const Stats::Descriptive da = Stats::describe(a);
    const Stats::Descriptive db = Stats::describe(b);

    // The paired mode is asked first, so the equal-variance option has no effect on its title,
    // just as it has none on its computation.
    const char* title = paired                  ? "Paired t-test"
                        : options.equalVariance ? "Two-sample t-test (equal variances)"
                                                : "Two-sample t-test (Welch, unequal variances)";
    // The second and third columns carry one data column each. Results that belong to both are put
    // in the second, and the third is filled with an empty string to keep three cells in each row.
    StatTable table{tr(title), {tr("Statistic"), "", ""}, {}};
    table.rows = {
        {tr("Data"), dataName(first), dataName(second)},
        {"N", count(da.n), count(db.n)},
        {tr("Mean"), Stats::fmt(da.mean), Stats::fmt(db.mean)},
        {"SD", Stats::fmt(da.sd), Stats::fmt(db.sd)},
        {"t", Stats::fmt(test->t), ""},
        {"DF", Stats::fmt(test->dof), ""},
        {"p (two-tailed)", Stats::pFmt(test->p), ""},
        {tr("Mean difference"), Stats::fmt(test->meanDifference), ""},
        {"95% CI", interval(test->ciLow, test->ciHigh), ""},
        {tr("Decision at α = 0.05"), tr(test->p < alpha ? "Means differ significantly" : "No significant difference"),
         ""},
    };
    // Only the unpaired mode has filled the two samples the F test needs. The row is left out when
    // that test gives no result.
    if (!paired) {
        // Shown under either variance assumption: it is what the choice should rest on.
        if (const auto f = Stats::varianceFTest(sampleA, sampleB))
            table.rows.push_back({tr("Equal-variance F test"), "F = " + Stats::fmt(f->f), "p = " + Stats::pFmt(f->p)});
    }
    return std::vector<StatTable>{std::move(table)};
}

// Two numberings meet here: the chosen columns, and the groups that kept at least one value. The
// group means follow the first, the pairwise comparisons the second.
std::optional<std::vector<StatTable>> oneWay(const std::vector<const Column*>& columns, const Captions& tr) {
    std::vector<std::vector<double>> groups;
    // The comparisons count only the groups that kept a value; their names, in the same order.
    std::vector<std::string> usedNames;
    for (const Column* column : columns) {
        groups.push_back(nums(*column));
        // With columns A, B and C where B has no usable value, usedNames is A, C. A pair with i =
        // 0 and j = 1 is then labelled "A − C"; looking the names up in columns would wrongly give
        // B.
        if (!groups.back().empty()) usedNames.push_back(dataName(*column));
    }
    // Empty groups are passed along as they are, since the names collected above already allow for
    // their being left out of the comparisons.
    const auto result = Stats::oneWayAnova(groups);
    if (!result) return std::nullopt;

    StatTable anova{tr("One-Way ANOVA"), {tr("Source"), "DF", tr("Sum of squares"), tr("Mean square"), "F", "p"}, {}};
    anova.rows = {
        {tr("Between groups"), Stats::fmt(result->dfBetween), Stats::fmt(result->ssBetween),
         Stats::fmt(result->msBetween), Stats::fmt(result->f), Stats::pFmt(result->p)},
        {tr("Within groups"), Stats::fmt(result->dfWithin), Stats::fmt(result->ssWithin), Stats::fmt(result->msWithin),
         "", ""},
        {tr("Total"), Stats::fmt(result->dfBetween + result->dfWithin),
         Stats::fmt(result->ssBetween + result->ssWithin), "", "", ""},
    };
    anova.notes.push_back(tr(result->p < alpha ? "At α = 0.05 the group means are significantly different."
                                               : "At α = 0.05 the group means are not significantly different."));
    // The two %@ marks are filled in list order, F before p, so a translation has to keep them in
    // that order.
    std::string levene =
        L10n::format(
            L10n::text(QStringLiteral("Levene test for equal variances (Brown–Forsythe): F = %@, p = %@"), tr.lang()),
            {QString::fromStdString(Stats::fmt(result->leveneF)), QString::fromStdString(Stats::pFmt(result->leveneP))})
            .toStdString();
    // The advice is appended to the same note, not added as a second one, and appears only when
    // the variances differ at the fixed level.
    if (result->leveneP < alpha) levene += "  " + tr("(variances differ; consider Welch's test)");
    anova.notes.push_back(std::move(levene));

    StatTable means{tr("Group means"), {tr("Group"), "N", tr("Mean"), "SD", "SE"}, {}};
    // Goes over all chosen columns, so one without usable values still has its row here although
    // no comparison names it.
    for (const Column* column : columns) {
        const Stats::Descriptive d = Stats::describe(optional(*column));
        means.rows.push_back({dataName(*column), count(d.n), Stats::fmt(d.mean), Stats::fmt(d.sd), Stats::fmt(d.se)});
    }

    StatTable comparison{tr("Means comparison (Tukey HSD; Bonferroni and Holm also shown)"),
                         {tr("Groups"), tr("Mean difference"), "95% CI (Tukey)", "p (Tukey)", "p (Bonferroni)",
                          "p (Holm)", tr("Significant")},
                         {}};
    // Three adjusted p values are shown side by side, but the last cell is decided by the Tukey
    // one only. A pair with Tukey 0.04 and Bonferroni 0.06 therefore reads as significant, as the
    // note below the table explains.
    for (const auto& pair : result->pairs) {
        comparison.rows.push_back(
            {usedNames.at(static_cast<std::size_t>(pair.i)) + " − " + usedNames.at(static_cast<std::size_t>(pair.j)),
             Stats::fmt(pair.difference), interval(pair.ciLow, pair.ciHigh), Stats::pFmt(pair.tukey),
             Stats::pFmt(pair.bonferroni), Stats::pFmt(pair.holm), tr.yesNo(pair.tukey < alpha)});
    }
    comparison.notes.push_back(
        tr("Significance is judged by the Tukey HSD p value (Tukey–Kramer for unequal group sizes)."));
    return std::vector<StatTable>{std::move(anova), std::move(means), std::move(comparison)};
}

// A factor level of one row: its text when there is one, else its number as a table shows it.
std::string factorLabel(const Column& column, std::size_t row) {
    // Levels are told apart by this string alone. Empty text falls through to the number, and two
    // numbers that Stats::fmt writes alike become the same level.
    if (const std::string* text = column.textPointer(row); text && !text->empty()) return *text;
    if (row < column.values.size() && column.values[row]) return Stats::fmt(*column.values[row]);
    // The label is empty when the row has neither text nor a number, which includes rows past the
    // end of the factor's values.
    return {};
}

// The response column sets the number of rows, and the two factors are read at the same row
// positions. The three arrays must keep equal length and order, because row position is all that
// ties a value to its levels.
std::optional<std::vector<StatTable>> twoWay(const Column& factorA, const Column& factorB, const Column& response,
                                             bool interaction, const Captions& tr) {
    const std::size_t rows = response.values.size();
    const std::vector<bool> masked = maskedRows(response);
    std::vector<std::string> a(rows), b(rows);
    std::vector<double> y(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        a[row] = factorLabel(factorA, row);
        b[row] = factorLabel(factorB, row);
        const auto& cell = response.values[row];
        // A masked or empty response becomes NaN instead of being removed, which keeps the labels
        // and values aligned.
        y[row] = !masked[row] && cell ? *cell : std::nan("");
    }
    const auto result = Stats::twoWayAnova(a, b, y, interaction);
    if (!result) return std::nullopt;

    const std::string nameA = dataName(factorA);
    const std::string nameB = dataName(factorB);
    StatTable anova{
        tr("Two-Way ANOVA") + ": " + dataName(response),
        {tr("Source"), "DF", tr("Sum of squares (Type III)"), tr("Mean square"), "F", "p", tr("Significant")},
        {}};
    for (const auto& term : result->terms) {
        // The core knows the factors only as "A" and "B", and every other term is taken as the
        // interaction. With factors named Dose and Sex the rows read "Dose", "Sex" and "Dose ×
        // Sex".
        const std::string name = term.name == "A" ? nameA : term.name == "B" ? nameB : nameA + " × " + nameB;
        anova.rows.push_back({name, Stats::fmt(term.df), Stats::fmt(term.ss), Stats::fmt(term.ms), Stats::fmt(term.f),
                              Stats::pFmt(term.p), tr.yesNo(term.p < alpha)});
    }
    anova.rows.push_back({tr("Error"), Stats::fmt(result->dfError), Stats::fmt(result->ssError),
                          Stats::fmt(result->msError), "", "", ""});
    anova.rows.push_back(
        {tr("Total (corrected)"), Stats::fmt(result->dfTotal), Stats::fmt(result->ssTotal), "", "", "", ""});
    // Relies on the interaction being the last term in the list. The emptiness check must come
    // before back(), which is undefined on an empty vector.
    if (result->interaction && !result->terms.empty() && result->terms.back().p < alpha)
        anova.notes.push_back(
            tr("The interaction is significant: the effect of one factor depends on the level of "
               "the other, so interpret the main effects with care."));

    StatTable cells{tr("Cell means"), {nameA, nameB, "N", tr("Mean"), "SD"}, {}};
    // One row for each combination of levels, with the first factor changing slowest: two levels
    // by three give six rows. The outer index of cells follows levelsA and the inner one levelsB,
    // and at() throws if the shape differs.
    for (std::size_t i = 0; i < result->levelsA.size(); ++i)
        for (std::size_t j = 0; j < result->levelsB.size(); ++j) {
            const auto& cell = result->cells.at(i).at(j);
            cells.rows.push_back(
                {result->levelsA[i], result->levelsB[j], count(cell.n), Stats::fmt(cell.mean), Stats::fmt(cell.sd)});
        }

    // Each factor's comparisons go with that factor's own level list, since the pair indexes mean
    // nothing in the other one.
    return std::vector<StatTable>{std::move(anova), std::move(cells),
                                  tukeyTable(result->tukeyA, result->levelsA, tr("Tukey HSD") + ": " + nameA, tr),
                                  tukeyTable(result->tukeyB, result->levelsB, tr("Tukey HSD") + ": " + nameB, tr)};
}

// Every ordered pair, the diagonal included. The coefficient and its p are symmetric in the two
// columns, so each unordered pair is computed once. For the rank coefficient, a column without
// masked, empty or non-finite rows is ranked once: paired with another such column of the same
// length, no row is dropped, so the rank coefficient is exactly the product-moment coefficient of
// the two rank lists — the very sums the per-pair computation makes after ranking.
std::vector<StatTable> correlationTables(const std::vector<const Column*>& columns, bool spearman, const Captions& tr) {
    const std::size_t n = columns.size();
    std::vector<Optionals> values;
    // Starts with an empty entry per column. For Pearson none is ever filled, so each pair takes
    // the ordinary route further down.
    std::vector<std::optional<Optionals>> ranked(n);
    values.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        values.push_back(optional(*columns[i]));
        if (!spearman) continue;
        std::vector<double> plain;
        plain.reserve(values[i].size());
        bool complete = true;
        for (const auto& value : values[i]) {
            // One missing or non-finite cell is enough to rule the column out: which rows survive
            // then depends on its partner, so ranks made once would not fit each pair.
            if (!value || !std::isfinite(*value)) {
                complete = false;
                break;
            }
            plain.push_back(*value);
        }
        if (complete) {
            const std::vector<double> ranks = Stats::ranks(plain);
            // Wrapped as optionals only because Stats::correlation takes row-aligned input; no
            // entry is missing.
            ranked[i] = Optionals(ranks.begin(), ranks.end());
        }
    }

    std::vector<std::vector<std::optional<Stats::Correlation>>> results(
        n, std::vector<std::optional<Stats::Correlation>>(n));
    // Starting j at i visits the diagonal and the upper half: three columns need six computations
    // instead of nine.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i; j < n; ++j) {
            // The lengths must match too. A column of ten values paired with one of eight shares
            // only eight rows, and ranks taken over all ten would differ from ranks taken over
            // those eight.
            const bool byRanks = ranked[i] && ranked[j] && ranked[i]->size() == ranked[j]->size();
            // The false asks for the product-moment coefficient, because the values are ranks
            // already; the other branch leaves the ranking to the core.
            results[i][j] = byRanks ? Stats::correlation(*ranked[i], *ranked[j], false)
                                    : Stats::correlation(values[i], values[j], spearman);
            // Mirrors the result into the lower half, so that the table loops can read any i and
            // j. On the diagonal it assigns the entry to itself, which changes nothing.
            results[j][i] = results[i][j];
        }

    // The empty first cell sits above the row names, so the name of column i is at header[i + 1].
    Row header{""};
    for (const Column* column : columns) header.push_back(dataName(*column));
    StatTable coefficients{tr("Correlation") + " (" + (spearman ? "Spearman ρ" : "Pearson r") + ")", header, {}};
    StatTable pValues{tr("Two-tailed p values"), header, {}};
    for (std::size_t i = 0; i < n; ++i) {
        Row r{header[i + 1]}, p{header[i + 1]};
        for (std::size_t j = 0; j < n; ++j) {
            // A pair without a result shows a dash in both tables, and the other pairs are still
            // reported.
            r.push_back(results[i][j] ? Stats::fmt(results[i][j]->r) : "—");
            p.push_back(results[i][j] ? Stats::pFmt(results[i][j]->p) : "—");
        }
        coefficients.rows.push_back(std::move(r));
        pValues.rows.push_back(std::move(p));
    }
    return {std::move(coefficients), std::move(pValues)};
}

// Unlike the t tests and the variance analyses, a column that cannot be tested does not end the
// run: it keeps its row with its count, dashes for W and p, and the reason in the decision cell.
StatTable normalityTable(const std::vector<const Column*>& columns, const Captions& tr) {
    StatTable table{tr("Normality Test (Shapiro–Wilk)"), {tr("Data"), "N", "W", "p", tr("Decision at α = 0.05")}, {}};
    for (const Column* column : columns) {
        const std::vector<double> values = nums(*column);
        const std::string n = count(static_cast<std::int64_t>(values.size()));
        if (const auto test = Stats::shapiroWilk(values)) {
            // The comparison runs the other way from the other tables: here a p of at least 0.05
            // is the "normal" verdict, since a small p speaks against normality.
            table.rows.push_back({dataName(*column), n, Stats::fmt(test->w), Stats::pFmt(test->p),
                                  tr(test->p >= alpha ? "Normal (p ≥ 0.05)" : "Not normal (p < 0.05)")});
        } else {
            table.rows.push_back({dataName(*column), n, "—", "—", tr("Needs 3–5000 values")});
        }
    }
    return table;
}

// The pointer leads into the sheet's own column vector, so it holds only while that project lives
// and its columns are not changed. An absent id and an id the sheet does not have both give null.
const Column* columnOf(const Worksheet& sheet, const std::optional<Uuid>& id) {
    if (!id) return nullptr;
    const auto index = sheet.columnIndex(*id);
    return index ? &sheet.columns[*index] : nullptr;
}

}  // namespace

// Reads only its arguments, so it works the same on a live project or a copy. No value means that
// the sheet is missing, the request lacks the columns it needs, or the test gave no result.
std::optional<std::vector<StatTable>> StatisticsRuns::tables(const Project& project, Lang lang, StatsKind kind,
                                                             const Uuid& worksheetID,
                                                             const std::vector<Uuid>& columnIDs,
                                                             const StatsOptions& options) {
    const Worksheet* sheet = project.worksheet(worksheetID);
    if (!sheet) return std::nullopt;
    std::vector<const Column*> columns;
    // Ids the sheet does not know are skipped and the rest keep their order, which matters because
    // the t tests take the first one or two. The column counts checked below are counts of columns
    // found, not of ids passed in.
    for (const Uuid& id : columnIDs)
        if (const Column* column = columnOf(*sheet, id)) columns.push_back(column);
    const Captions tr(lang);

    switch (kind) {
        case StatsKind::descriptive: {
            // With no column found there is nothing to describe, and the run ends without a table.
            if (columns.empty()) return std::nullopt;
            std::vector<std::pair<std::string, Optionals>> data;
            for (const Column* column : columns) data.emplace_back(dataName(*column), optional(*column));
            return std::vector<StatTable>{Stats::descriptiveTable(data)};
        }
        case StatsKind::tTest:
            // Tested before the two-column check, because this mode needs just one column. Any
            // further columns are ignored.
            if (options.tMode == StatsOptions::TTestMode::oneSample) {
                if (columns.empty()) return std::nullopt;
                return oneSample(*columns[0], options.mu0, tr);
            }
            if (columns.size() < 2) return std::nullopt;
            return twoColumnT(*columns[0], *columns[1], options, tr);
        case StatsKind::anova:
            // Counts columns, not groups with data; whether enough values remain is left to the
            // test itself.
            if (columns.size() < 2) return std::nullopt;
            return oneWay(columns, tr);
        case StatsKind::twoWayAnova: {
            // This kind takes its columns from the options and does not use columnIDs. All three
            // roles must be found, or no table is made.
            const Column* a = columnOf(*sheet, options.factorA);
            const Column* b = columnOf(*sheet, options.factorB);
            const Column* y = columnOf(*sheet, options.response);
            if (!a || !b || !y) return std::nullopt;
            return twoWay(*a, *b, *y, options.interaction, tr);
        }
        case StatsKind::correlation:
            if (columns.size() < 2) return std::nullopt;
            return correlationTables(columns, options.spearman, tr);
        case StatsKind::normality:
            // Has no check for an empty list: without columns the result is a table with headers
            // and no rows.
            return std::vector<StatTable>{normalityTable(columns, tr)};
    }
    // Each listed kind returns inside the switch, so this is reached only by a value outside them.
    return std::nullopt;
}

// Runs directly on the current project in the current interface language. The column pointers used
// inside refer to that project and are gone when the call returns; the tables hold their own
// strings.
std::optional<std::vector<StatTable>> AppState::runStats(StatsKind kind, const Uuid& worksheetID,
                                                         const std::vector<Uuid>& columnIDs,
                                                         const StatsOptions& options) const {
    return StatisticsRuns::tables(project_, language_.resolved(), kind, worksheetID, columnIDs, options);
}

}  // namespace lumetrax
