// The folder inspector's two sections.
#include "app/inspectors/FolderInspector.hpp"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/state/AppState.hpp"
#include "app/state/TrimBlanks.hpp"

namespace lumetrax {

FolderInspector::FolderInspector(AppState& state, Uuid folderID, QWidget* parent)
    : BoundPane(state, parent), folderID_(folderID) {
    setObjectName(QStringLiteral("folderInspector"));
    start();
}

QString FolderInspector::name() const {
    for (const ProjectFolder& folder : state_.project().projectFolders())
        if (folder.id == folderID_) return QString::fromStdString(folder.name);
    return {};
}

void FolderInspector::build(QVBoxLayout* column, Lang) {
    QFormLayout* form = nullptr;
    column->addWidget(makeSection(loc("Folder"), &form));
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("name"));
    connect(field, &QLineEdit::textEdited, this, [this](const QString& typed) { state_.renameFolder(folderID_, typed); });
    fields_.onRefresh([this, field] {
        const QString stored = name();
        // The rename stores the text trimmed, and ignores an empty one: the field keeps what is
        // being typed (a blank between two words, a name deleted to type a new one) as long as it
        // stands for the stored name.
        const QString typed = trimBlanks(field->text());
        if (typed == stored || (field->isModified() && typed.isEmpty())) return;
        const QSignalBlocker quiet(field);
        field->setText(stored);
    });
    // A field left empty shows the name that stayed.
    connect(field, &QLineEdit::editingFinished, this, [this, field] {
        if (!trimBlanks(field->text()).isEmpty()) return;
        const QSignalBlocker quiet(field);
        field->setText(name());
    });
    form->addRow(loc("Name"), field);
    auto* path = makeCaption(QString());
    path->setObjectName(QStringLiteral("path"));
    fields_.onRefresh([this, path] {
        const QString text = QString::fromStdString(state_.project().folderPath(folderID_));
        if (path->text() != text) path->setText(text);
    });
    form->addRow(path);
    auto* subfolder = new QPushButton(loc("New Subfolder"));
    subfolder->setObjectName(QStringLiteral("newSubfolder"));
    connect(subfolder, &QPushButton::clicked, this, [this] { state_.newFolder(folderID_); });
    form->addRow(subfolder);
    auto* remove = new QPushButton(loc("Delete Folder (keep contents)"));
    remove->setObjectName(QStringLiteral("deleteFolder"));
    // The destructive role: the text in the palette's error colour.
    QPalette warning = remove->palette();
    warning.setColor(QPalette::ButtonText, QColor(0xd7, 0x26, 0x26));
    remove->setPalette(warning);
    connect(remove, &QPushButton::clicked, this, [this] { state_.deleteFolder(folderID_); });
    form->addRow(remove);

    auto* note = new QGroupBox;
    note->setObjectName(QStringLiteral("folderNote"));
    auto* box = new QVBoxLayout(note);
    box->addWidget(makeCaption(loc("While a folder is open, new worksheets, graphs and analysis results are created "
                                   "inside it. Drag items onto a folder in the sidebar to move them.")));
    column->addWidget(note);
}

}  // namespace lumetrax
