// PlotEditor: the inspector pane of one curve of a graph. Its sections follow the plot's kind
// (curve, fill, bars, box or violin, pie, markers, fill target, colour map, 3D colours, line,
// symbol) and end in the button that removes the curve. Every control writes the whole plot
// through the state's plot binding at once.
#pragma once

#include "app/inspectors/BoundPane.hpp"
#include "core/model/PlotSpec.hpp"
#include "core/model/Uuid.hpp"

class QFormLayout;

namespace lumetrax {

class PlotEditor : public BoundPane {
    Q_OBJECT
public:
    // `useY2`: the graph has a second Y axis.
    PlotEditor(AppState& state, Uuid graphID, Uuid plotID, bool useY2, QWidget* parent = nullptr);

protected:
    QString shape() const override;
    void build(QVBoxLayout* form, Lang lang) override;

private:
    PlotSpec current() const;
    void write(const PlotSpec& plot);
    template <class Edit>
    void change(Edit edit) {
        PlotSpec plot = current();
        edit(plot);
        write(plot);
    }
    // The columns "Fill down to" offers: Y columns of the plot's worksheet other than its own.
    std::vector<std::pair<Uuid, QString>> fillTargets(const PlotSpec& plot) const;

    void addCurveSection(QVBoxLayout* form, const PlotSpec& plot);
    void addColorMapSection(QVBoxLayout* form);
    void add3DSection(QVBoxLayout* form, const PlotSpec& plot);
    void addColorMapPicker(QFormLayout* form);

    Uuid graphID_;
    Uuid plotID_;
    bool useY2_;
};

}  // namespace lumetrax
