// The layout inspector's sections for freeform pages: the items on the page with "Add Graph",
// and the selected item's graph, frame, stacking order, alignment of the others and removal.
// Every change goes through a layout action of the state.
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/inspectors/InspectorControls.hpp"
#include "app/inspectors/LayoutInspector.hpp"
#include "app/state/AppState.hpp"
#include "core/model/CFormat.hpp"

namespace lumetrax {

namespace {

// Looks the graph up by id on each call, so a renamed graph shows its new name at the next
// refresh. An id the project does not hold gives "?", so an item whose graph cannot be found still
// gets a readable row.
QString graphName(const Project& project, const Uuid& id) {
    const auto index = project.graphIndex(id);
    return index ? QString::fromStdString(project.graphs[*index].name) : QStringLiteral("?");
}

// An item's size as its row shows it.
QString itemSize(const LayoutItem& item) {
    // One decimal for each side: 8 by 6.5 reads "8.0 × 6.5 cm". The first build and the refresh
    // callback both use this text, so comparing the two strings tells whether the shown size
    // changed.
    return QString::fromStdString(CFormat::format("%.1f", item.width) + " × " + CFormat::format("%.1f", item.height) +
                                  " cm");
}

// A plain list row: marker, name, flexible space, secondary size text.
QPushButton* itemRow(bool selected, const QString& name, const QString& size) {
    // The button has no text of its own; three labels in a layout on top of it make up the row.
    // The object names "name" and "size" are what addFreeformSections passes to findChild, so
    // renaming one here without the other leaves its refresh callback with a null label.
    auto* row = new QPushButton;
    row->setFlat(true);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 2, 6, 2);
    auto* marker = new QLabel(selected ? QStringLiteral("◉") : QStringLiteral("○"));
    marker->setObjectName(QStringLiteral("marker"));
    auto* title = new QLabel(name);
    title->setObjectName(QStringLiteral("name"));
    auto* secondary = new QLabel(size);
    secondary->setObjectName(QStringLiteral("size"));
    secondary->setForegroundRole(QPalette::PlaceholderText);
    // The labels lie over the button, so mouse events pass through them and the whole row acts as
    // one click target.
    for (QLabel* label : {marker, title, secondary}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(marker);
    line->addWidget(title);
    line->addStretch(1);
    line->addWidget(secondary);
    // Takes the button's own hinted height as a lower limit, so that a crowded column cannot
    // squeeze the row flatter than that.
    row->setMinimumHeight(row->sizeHint().height());
    return row;
}

}  // namespace

// Builds the widgets from the given layout, but the handlers and refresh callbacks read or change
// the current layout by position when they run. The callbacks put into lowerFields_ hold plain
// widget pointers, so they may run only while the widgets built here exist.
void LayoutInspector::addFreeformSections(QVBoxLayout* form, const FigureLayout& layout, Lang lang) {
    const Project& project = state_.project();
    // A layout without an item list is treated like one with an empty list: the group box then
    // holds just the menu button and the hint.
    const std::vector<LayoutItem> items = layout.items.value_or(std::vector<LayoutItem>{});
    const std::optional<std::int64_t> selected = state_.selectedLayoutCell();

    // 1. The items on the page.
    auto* onPage = new QGroupBox(L10n::text("Graphs on the Page", lang));
    onPage->setObjectName(QStringLiteral("itemsSection"));
    auto* list = new QVBoxLayout(onPage);
    form->addWidget(onPage);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto index = static_cast<std::int64_t>(i);
        const LayoutItem& item = items[i];
        const QString size = itemSize(item);
        // `selected` is an optional, and an empty one equals no index, so without a selection
        // every row gets the hollow marker.
        QPushButton* row = itemRow(selected == index, graphName(project, item.graphID), size);
        row->setObjectName(QStringLiteral("itemRow%1").arg(i));
        // The item's graph and size change without changing the rows.
        auto* nameLabel = row->findChild<QLabel*>(QStringLiteral("name"));
        auto* sizeLabel = row->findChild<QLabel*>(QStringLiteral("size"));
        // Finds the item again by its position, since the layout may have changed after the build.
        // If the list has become shorter than this row's position, the row is left as it is.
        lowerFields_.onRefresh([this, i, nameLabel, sizeLabel] {
            const FigureLayout l = current();
            if (!l.items || i >= l.items->size()) return;
            const LayoutItem& it = (*l.items)[i];
            const QString name = graphName(state_.project(), it.graphID);
            const QString size = itemSize(it);
            // The text is set only when it differs, which spares an unchanged row a new layout
            // pass.
            if (nameLabel->text() != name) nameLabel->setText(name);
            if (sizeLabel->text() != size) sizeLabel->setText(size);
        });
        // A click only stores the position in the state. The callback above updates name and size
        // but not the marker, which is chosen when the row is built.
        connect(row, &QPushButton::clicked, this, [this, index] { state_.setSelectedLayoutCell(index); });
        list->addWidget(row);
    }
    auto* add = new QToolButton;
    add->setObjectName(QStringLiteral("addGraph"));
    add->setText(L10n::text("Add Graph", lang));
    add->setPopupMode(QToolButton::InstantPopup);
    auto* addMenu = new QMenu(add);
    for (const Graph& graph : project.graphs) {
        // The id is copied because `graph` refers into the project's list, which may have changed
        // by the time the action is triggered.
        const Uuid graphID = graph.id;
        addMenu->addAction(QString::fromStdString(graph.name), this,
                           [this, graphID] { state_.addLayoutItem(layoutID_, graphID); });
    }
    add->setMenu(addMenu);
    list->addWidget(add);
    auto* hint =
        new QLabel(L10n::text("Drag a graph to move it; drag the blue corner to resize. Positions snap to 0.1 cm "
                              "(hold Option for free movement).",
                              lang));
    hint->setObjectName(QStringLiteral("itemsCaption"));
    hint->setWordWrap(true);
    hint->setForegroundRole(QPalette::PlaceholderText);
    list->addWidget(hint);

    // 2. The selected item.
    if (!selected || *selected < 0 || static_cast<std::size_t>(*selected) >= items.size()) return;
    // From here k is a valid position in `items`: with three items 0 to 2 pass, while -1 and 3
    // have returned above. The handlers below keep k, not the item's identity, so they are meant
    // for the item that stood there at the build.
    const std::int64_t k = *selected;
    const LayoutItem& item = items[static_cast<std::size_t>(k)];
    auto* box = new QGroupBox(L10n::text("Selected Graph", lang));
    box->setObjectName(QStringLiteral("selectedSection"));
    auto* rows = new QFormLayout(box);
    rows->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->addWidget(box);
    // Every write replaces the item by the edited one; the state keeps it on the page.
    auto editItem = [this, k](auto edit) {
        // The inner lambda holds `edit` by reference, so it must be run before this call returns
        // and must not be stored.
        state_.updateLayoutItem(layoutID_, k, [&edit](LayoutItem& it) { edit(it); });
    };

    // Each entry carries the graph's id as its data. Choice and refresh both go by that id, so two
    // graphs with the same name stay distinct.
    auto* graph = makePicker();
    graph->setObjectName(QStringLiteral("itemGraph"));
    for (const Graph& g : project.graphs)
        graph->addItem(pickerText(QString::fromStdString(g.name)), QString::fromStdString(g.id.string()));
    lowerFields_.onRefresh([this, graph, k] {
        const FigureLayout l = current();
        if (!l.items || static_cast<std::size_t>(k) >= l.items->size()) return;
        const QSignalBlocker quiet(graph);
        // findData gives -1 when the item's graph is not among the entries, and the picker then
        // shows no choice instead of a wrong one.
        graph->setCurrentIndex(
            graph->findData(QString::fromStdString((*l.items)[static_cast<std::size_t>(k)].graphID.string())));
    });
    // `activated` is sent for a choice made by the user, not for setCurrentIndex, so refilling the
    // picker does not write to the document.
    connect(graph, &QComboBox::activated, this, [graph, editItem](int index) {
        // The data is text and has to be parsed back into an id; if that fails the item keeps its
        // graph.
        const auto id = Uuid::parse(graph->itemData(index).toString().toStdString());
        if (id) editItem([&](LayoutItem& it) { it.graphID = *id; });
    });
    rows->addRow(L10n::text("Graph", lang), graph);

    // Makes one line of two labelled number fields. The setters and getters are handed in, so
    // position and size share this code. The outer lambda may capture by reference because it is
    // used only during the build; the inner ones copy what they need, because the fields live on
    // after it.
    auto fieldRow = [&](const char* firstLabel, double first, const char* firstName, auto firstSet, auto firstGet,
                        const char* secondLabel, double second, const char* secondName, auto secondSet,
                        auto secondGet) {
        auto* pair = new QWidget;
        auto* line = new QHBoxLayout(pair);
        line->setContentsMargins(0, 0, 0, 0);
        // A new value goes through the setter into editItem and on to the state. Entering 2.5 for
        // X runs `it.x = 2.5` on the item and leaves the other members to their stored values.
        auto* a = new NumberField(
            first, [editItem, firstSet](double v) { editItem([&](LayoutItem& it) { firstSet(it, v); }); });
        auto* b = new NumberField(
            second, [editItem, secondSet](double v) { editItem([&](LayoutItem& it) { secondSet(it, v); }); });
        a->setObjectName(QString::fromUtf8(firstName));
        b->setObjectName(QString::fromUtf8(secondName));
        // Both fields are read back from the layout, so if the state stored something other than
        // the number entered, the field shows what was stored.
        lowerFields_.onRefresh([this, k, a, b, firstGet, secondGet] {
            const FigureLayout l = current();
            if (!l.items || static_cast<std::size_t>(k) >= l.items->size()) return;
            const LayoutItem& it = (*l.items)[static_cast<std::size_t>(k)];
            // Signals stay blocked while the values are filled in, so a refresh is not taken for
            // an edit.
            const QSignalBlocker quietA(a), quietB(b);
            a->setValue(firstGet(it));
            b->setValue(secondGet(it));
        });
        line->addWidget(new QLabel(L10n::text(firstLabel, lang)));
        line->addWidget(a);
        line->addWidget(new QLabel(L10n::text(secondLabel, lang)));
        line->addWidget(b);
        rows->addRow(pair);
    };
    fieldRow(
        "X (cm)", item.x, "itemX", [](LayoutItem& it, double v) { it.x = v; },
        [](const LayoutItem& it) { return it.x; }, "Y (cm)", item.y, "itemY",
        [](LayoutItem& it, double v) { it.y = v; }, [](const LayoutItem& it) { return it.y; });
    // Width and height have separate setters, and neither touches the other, so these fields do
    // not hold the aspect ratio.
    fieldRow(
        "Width (cm)", item.width, "itemWidth", [](LayoutItem& it, double v) { it.width = v; },
        [](const LayoutItem& it) { return it.width; }, "Height (cm)", item.height, "itemHeight",
        [](LayoutItem& it, double v) { it.height = v; }, [](const LayoutItem& it) { return it.height; });

    auto* order = new QWidget;
    auto* orderLine = new QHBoxLayout(order);
    orderLine->setContentsMargins(0, 0, 0, 0);
    auto* front = new QPushButton(L10n::text("Bring to Front", lang));
    auto* back = new QPushButton(L10n::text("Send to Back", lang));
    front->setObjectName(QStringLiteral("bringToFront"));
    back->setObjectName(QStringLiteral("sendToBack"));
    // The last argument picks the direction: true brings the item to the front, false sends it to
    // the back.
    connect(front, &QPushButton::clicked, this, [this, k] { state_.reorderLayoutItem(layoutID_, k, true); });
    connect(back, &QPushButton::clicked, this, [this, k] { state_.reorderLayoutItem(layoutID_, k, false); });
    orderLine->addWidget(front);
    orderLine->addWidget(back);
    rows->addRow(order);

    auto* align = new QToolButton;
    align->setObjectName(QStringLiteral("alignOthers"));
    align->setText(L10n::text("Align Others to This Graph", lang));
    align->setPopupMode(QToolButton::InstantPopup);
    auto* alignMenu = new QMenu(align);
    const std::pair<const char*, LayoutAlign> modes[] = {{"Left edges", LayoutAlign::leftEdges},
                                                         {"Top edges", LayoutAlign::topEdges},
                                                         {"Same width", LayoutAlign::sameWidth},
                                                         {"Same height", LayoutAlign::sameHeight},
                                                         {"Same size", LayoutAlign::sameSize}};
    for (const auto& [title, mode] : modes) {
        // A structured binding cannot be captured by a lambda before C++20, so the mode is copied
        // into an ordinary variable.
        const LayoutAlign m = mode;
        // k names the item that serves as the reference; the mode says which edges or sizes the
        // others take from it.
        alignMenu->addAction(L10n::text(title, lang), this, [this, k, m] { state_.alignLayoutItems(layoutID_, k, m); });
    }
    align->setMenu(alignMenu);
    rows->addRow(align);

    auto* remove = new QPushButton(L10n::text("Remove from Page", lang));
    remove->setObjectName(QStringLiteral("removeFromPage"));
    // The destructive role.
    QPalette red = remove->palette();
    // Only the text colour changes; the remaining colours still come from the button's own
    // palette.
    red.setColor(QPalette::ButtonText, QColor(255, 59, 48));
    remove->setPalette(red);
    connect(remove, &QPushButton::clicked, this, [this, k] { state_.removeLayoutItem(layoutID_, k); });
    rows->addRow(remove);
}

}  // namespace lumetrax
