// The graph-template library, its file and its starred default.
#include "app/libraries/TemplateLibrary.hpp"

#include <algorithm>

#include <QSettings>
#include <QVariant>

#include "core/model/UnicodeText.hpp"

namespace lumetrax {

namespace {

// Holds the graph templates in memory and carries each edit through to the file. The constructor
// loads the list first and then the starred id, which is accepted only if the list holds it.
// add(), rename() and remove() change the list, emit templatesChanged() and then write the whole
// list, so directly connected listeners run before the file is replaced, and a failed write is
// told afterwards through problem(). The star lives in the settings and not in the file.
LibraryFile::Messages templateMessages() {
    return {
        QStringLiteral("Your graph templates could not be read from “%@”, so the list of templates starts empty. "
                       "The file is kept: before the list is next saved, it is copied beside it under a name "
                       "ending in “-unreadable”.\n%@"),
        QStringLiteral("Your graph templates could not be saved to “%@”. The change is kept until the program "
                       "quits.\n%@"),
        QStringLiteral("Your graph templates were not saved: “%@” could not be read at start and could not be "
                       "copied aside, so it was left as it is. The change is kept until the program quits.\n%@"),
    };
}

}  // namespace

TemplateLibrary::TemplateLibrary(QObject* parent)
    : QObject(parent), file_(QString::fromLatin1(fileName), templateMessages()) {
    templates_ = file_.load<GraphTemplate>();

    QSettings settings;
    const QVariant stored = settings.value(defaultTemplateKey);
    if (stored.typeId() != QMetaType::QString) return;
    const QString text = stored.toString();
    const auto id = Uuid::parse(text.toStdString());
    if (!id) return;
    const bool known =
        std::any_of(templates_.begin(), templates_.end(), [&](const GraphTemplate& t) { return t.id == *id; });
    // The key is left alone here: with an unreadable file the list is empty, and removing the key
    // would lose the saved star as well.
    if (!known) return;
    defaultTemplateID_ = *id;
    // The key already names it, perhaps in lower case: bring it to the canonical form.
    const QString canonical = QString::fromStdString(id->string());
    if (text != canonical) settings.setValue(defaultTemplateKey, canonical);
}

void TemplateLibrary::setTemplates(std::vector<GraphTemplate> templates) {
    if (templates == templates_) return;
    templates_ = std::move(templates);
    emit templatesChanged();
}

void TemplateLibrary::setDefaultTemplateID(std::optional<Uuid> id) {
    QSettings settings;
    if (id)
        settings.setValue(defaultTemplateKey, QString::fromStdString(id->string()));
    else
        settings.remove(defaultTemplateKey);
    // The key is written before this test, so clearing the star also removes a saved id that the
    // constructor did not accept.
    if (id == defaultTemplateID_) return;
    defaultTemplateID_ = id;
    emit defaultTemplateIDChanged();
}

// The id is looked up at each call because neither setTemplates() nor setDefaultTemplateID()
// checks it against the list.
std::optional<GraphTemplate> TemplateLibrary::defaultTemplate() const {
    if (!defaultTemplateID_) return std::nullopt;
    for (const auto& t : templates_)
        if (t.id == *defaultTemplateID_) return t;
    return std::nullopt;
}

GraphTemplate TemplateLibrary::add(const std::string& name, const Graph& graph) {
    GraphTemplate made(Uuid::random(), name, graph, Date::now());
    const auto same =
        std::find_if(templates_.begin(), templates_.end(), [&](const GraphTemplate& t) { return t.name == name; });
    if (same != templates_.end()) {
        // Taken over before the assignment, which would otherwise put the new random id in the
        // list and leave a starred id pointing at nothing.
        made.id = same->id;
        *same = made;
    } else {
        templates_.push_back(made);
    }
    emit templatesChanged();
    write();
    return made;
}

void TemplateLibrary::rename(const Uuid& id, const std::string& newName) {
    const auto found =
        std::find_if(templates_.begin(), templates_.end(), [&](const GraphTemplate& t) { return t.id == id; });
    if (found == templates_.end() || newName.empty()) return;
    // A name already in use is not refused: two templates may share one, and add() then replaces
    // the first of them.
    found->name = newName;
    emit templatesChanged();
    write();
}

void TemplateLibrary::remove(const Uuid& id) {
    std::erase_if(templates_, [&](const GraphTemplate& t) { return t.id == id; });
    // The template has left the list by now, so a listener to defaultTemplateIDChanged() already
    // sees the shorter list.
    if (defaultTemplateID_ == id) setDefaultTemplateID(std::nullopt);
    emit templatesChanged();
    write();
}

std::optional<GraphTemplate> TemplateLibrary::templateNamed(std::string_view text) const {
    const std::string lowered = UnicodeText::lowercased(text);
    for (const auto& t : templates_)
        if (UnicodeText::lowercased(t.name) == lowered || t.id.string() == text) return t;
    return std::nullopt;
}

void TemplateLibrary::write() {
    if (auto message = file_.save(templates_)) emit problem(*message);
}

}  // namespace lumetrax
