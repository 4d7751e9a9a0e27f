// SetColumnValuesModel: the choices of the set column values sheet without any widget: the
// worksheet, the result column, the formula with its long name and units, the two columns the
// chemistry presets put into their templates, the automatic flag and the error line of a failed
// "OK". Made afresh for each presentation; the project changes only through the state's
// setColumnValues, and only when "OK" is pressed.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "core/model/Uuid.hpp"

namespace lumetrax {

class AppState;
struct FormulaPreset;
struct Worksheet;

class SetColumnValuesModel {
public:
    // One entry of the "Result column" picker; "New column" has no id.
    struct TargetEntry {
        std::optional<Uuid> id;
        QString label;
    };

    explicit SetColumnValuesModel(AppState& state);

    // Runs once when the sheet comes on screen: the worksheet selected in the navigator (also an
    // empty one), else the first candidate; the preset columns from that worksheet's first X and
    // first Y column. Later worksheet choices never seed them again.
    void setup();

    // ---- Choices ----
    const std::optional<Uuid>& worksheetID() const { return worksheetID_; }
    void setWorksheetID(std::optional<Uuid> id) { worksheetID_ = std::move(id); }
    const std::optional<Uuid>& target() const { return target_; }
    void setTarget(std::optional<Uuid> id) { target_ = std::move(id); }
    const QString& formula() const { return formula_; }
    void setFormula(const QString& text) { formula_ = text; }
    const QString& longName() const { return longName_; }
    void setLongName(const QString& text) { longName_ = text; }
    const QString& units() const { return units_; }
    void setUnits(const QString& text) { units_ = text; }
    const QString& presetX() const { return presetX_; }
    void setPresetX(const QString& shortName) { presetX_ = shortName; }
    const QString& presetY() const { return presetY_; }
    void setPresetY(const QString& shortName) { presetY_ = shortName; }
    bool isAutomatic() const { return auto_; }
    void setAutomatic(bool on) { auto_ = on; }
    // The red line of the last failed "OK"; none before one. Only the next "OK" replaces it.
    const std::optional<QString>& error() const { return error_; }

    // Fills the formula from the preset's template with the preset columns, and the long name and
    // units with the preset's own, empty ones included. Nothing else changes.
    void applyPreset(const FormulaPreset& preset);

    // ---- Derived from the project at every call ----
    // The candidate the choice names; none for none or an empty worksheet.
    const Worksheet* selectedWorksheet() const;
    // "New column", then every column of the selected worksheet in column order.
    std::vector<TargetEntry> targetEntries() const;
    // The short names of the selected worksheet's columns, for the preset column pickers.
    std::vector<QString> presetColumns() const;
    // "OK" needs a worksheet and a formula with something besides spaces and tabs.
    bool canApply() const;

    // ---- Actions ----
    // "OK": fills the column with the formula as typed. On success `close` is called and the
    // worksheet becomes the navigator's selection (true); on failure the error line is set and
    // nothing else changes (false). Without a worksheet nothing happens (false).
    bool apply(const std::function<void()>& close);

private:
    AppState& state_;
    std::optional<Uuid> worksheetID_;
    std::optional<Uuid> target_;
    QString formula_;
    QString longName_;
    QString units_;
    QString presetX_ = QStringLiteral("A");
    QString presetY_ = QStringLiteral("B");
    std::optional<QString> error_;
    bool auto_ = true;
};

}  // namespace lumetrax
