// View3DEditor: the "3D View" section of the page editor for a graph with 3D plots: rotation and
// tilt, box ratios, back walls, colour bar, the Z axis title and range, and the standard views.
// A graph without stored 3D settings shows the standard view without storing it; the first edit
// of any control stores the whole view. Every write goes through the state's graph binding.
#pragma once

#include "app/inspectors/BoundPane.hpp"
#include "core/model/Uuid.hpp"
#include "core/model/View3D.hpp"

namespace lumetrax {

class View3DEditor : public BoundPane {
    Q_OBJECT
public:
    View3DEditor(AppState& state, Uuid graphID, QWidget* parent = nullptr);

    // A slider's label: the word, ": ", the angle with its fraction dropped, "°".
    static QString angleLabel(const QString& word, double degrees);
    // The two angles of a standard view, written azimuth first, then elevation.
    void setAngles(double azimuth, double elevation);

protected:
    QString shape() const override;
    void build(QVBoxLayout* form, Lang lang) override;

private:
    View3D current() const;
    void write(const View3D& view);
    template <class Edit>
    void change(Edit edit) {
        View3D view = current();
        edit(view);
        write(view);
    }

    Uuid graphID_;
};

}  // namespace lumetrax
