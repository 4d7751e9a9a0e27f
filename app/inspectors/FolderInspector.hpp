// FolderInspector: the inspector pane of a project folder: its name (each change is a rename,
// trimmed, an empty name ignored), its path, a button that makes a subfolder inside it and one
// that deletes it while its contents move up a level. Every change goes through a state action.
#pragma once

#include "app/inspectors/BoundPane.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

class FolderInspector : public BoundPane {
    Q_OBJECT
public:
    FolderInspector(AppState& state, Uuid folderID, QWidget* parent = nullptr);

    const Uuid& folderID() const { return folderID_; }

protected:
    QString shape() const override { return {}; }
    void build(QVBoxLayout* form, Lang lang) override;

private:
    QString name() const;

    Uuid folderID_;
};

}  // namespace lumetrax
