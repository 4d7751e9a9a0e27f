// TemplateLibrary: the user's saved graph styles, kept in "GraphTemplates.json" in the user
// folder, with the starred default for new graphs kept in the settings under
// "LumetraxDefaultTemplate".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>

#include "app/libraries/LibraryFile.hpp"
#include "core/model/GraphTemplate.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

class TemplateLibrary : public QObject {
    Q_OBJECT

public:
    static constexpr const char* fileName = "GraphTemplates.json";
    // Holds the canonical upper-case text of the starred template's id; absent without one.
    static constexpr const char* defaultTemplateKey = "LumetraxDefaultTemplate";

    // Reads the file and the starred default once; writes no file. A file that cannot be read
    // gives an empty library and leaves a message in readProblem() for the owner to show.
    explicit TemplateLibrary(QObject* parent = nullptr);

    // In order of insertion; a template replaced under its own name keeps its place.
    const std::vector<GraphTemplate>& templates() const { return templates_; }
    // Replaces the list in memory only (no file write); tells only when it differs.
    void setTemplates(std::vector<GraphTemplate> templates);

    const std::optional<Uuid>& defaultTemplateID() const { return defaultTemplateID_; }
    // Writes the settings key on every assignment; tells only when the value changes.
    void setDefaultTemplateID(std::optional<Uuid> id);
    // The starred template, if it is in the list.
    std::optional<GraphTemplate> defaultTemplate() const;

    // Saves the style of a graph under a name, as given. A template of exactly that name is
    // replaced in its place and keeps its id (so a starred default stays starred).
    GraphTemplate add(const std::string& name, const Graph& graph);
    // Renames a template; an unknown id or an empty name changes and writes nothing.
    void rename(const Uuid& id, const std::string& newName);
    // Removes the template (and the star, if it had it); writes the file even when none was removed.
    void remove(const Uuid& id);

    // The first template whose name equals the text ignoring letter case, or whose id, written
    // in canonical upper-case text, equals it exactly.
    std::optional<GraphTemplate> templateNamed(std::string_view text) const;

    // The message for the user when "GraphTemplates.json" could not be read at start; empty when
    // it could. The file is kept (copied aside before it is first replaced).
    const QString& readProblem() const { return file_.problem(); }

signals:
    void templatesChanged();
    void defaultTemplateIDChanged();
    // A write of the library file failed; the message is for the user.
    void problem(const QString& message);

private:
    void write();

    LibraryFile file_;
    std::vector<GraphTemplate> templates_;
    std::optional<Uuid> defaultTemplateID_;
};

}  // namespace lumetrax
