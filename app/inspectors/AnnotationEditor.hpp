// AnnotationEditor: the inspector pane of one annotation of a graph (text, arrow, vertical or
// horizontal line): its text, position, colour, text size or line style and width, and the
// button that deletes it. Every control writes the whole graph through the state's graph binding.
// An annotation that is gone reads as a fresh text annotation, and writes leave the list alone.
#pragma once

#include "app/inspectors/BoundPane.hpp"
#include "core/model/Annotation.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

class AnnotationEditor : public BoundPane {
    Q_OBJECT
public:
    AnnotationEditor(AppState& state, Uuid graphID, Uuid annotationID, QWidget* parent = nullptr);

    // What the pane shows while the annotation is missing.
    static Annotation fresh();
    // The "Size" label's percentage: the scale × 100, halves away from zero.
    static QString sizeLabel(const QString& word, double fontScale);

protected:
    QString shape() const override;
    void build(QVBoxLayout* form, Lang lang) override;

private:
    Annotation current() const;
    void write(const Annotation& annotation);
    template <class Edit>
    void change(Edit edit) {
        Annotation a = current();
        edit(a);
        write(a);
    }
    void deleteAnnotation();

    Uuid graphID_;
    Uuid annotationID_;
};

}  // namespace lumetrax
