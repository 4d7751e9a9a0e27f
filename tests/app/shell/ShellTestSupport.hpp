// Helpers shared by the shell's tests: a private user folder, services that record the actions
// the shell calls, small documents, and clicks into menus that run their own event loop.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include "app/libraries/UserFolderFixture.hpp"
#include "app/shell/ShellServices.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::testing {

// Every call the shell makes into the application actions, as text, in order.
struct ActionLog {
    std::vector<QString> calls;
    QString last() const { return calls.empty() ? QString() : calls.back(); }
};

inline QString rangeText(const std::optional<ClosedRange>& r) {
    return r ? QStringLiteral("%1..%2").arg(r->lo).arg(r->hi) : QStringLiteral("none");
}

inline QString idText(const Uuid& id) { return QString::fromStdString(id.string()); }

// Services whose actions only write to the log; the export rule is the shell's own.
inline ShellServices recordingServices(ActionLog& log) {
    ShellServices services = ShellServices::standard();
    services.requestPlot = [&log](AppState&, PlotKind kind, bool doubleY) {
        log.calls.push_back(QStringLiteral("requestPlot %1 %2")
                                .arg(QString::fromUtf8(enumString(kind).data(), enumString(kind).size()))
                                .arg(doubleY));
    };
    services.setAxisRanges = [&log](AppState&, const Uuid& g, std::optional<ClosedRange> x,
                                    std::optional<ClosedRange> y, std::optional<ClosedRange> y2) {
        log.calls.push_back(
            QStringLiteral("setAxisRanges %1 %2 %3 %4").arg(idText(g), rangeText(x), rangeText(y), rangeText(y2)));
    };
    services.rotate3D = [&log](AppState&, const Uuid& g, double az, double el) {
        log.calls.push_back(QStringLiteral("rotate3D %1 %2 %3").arg(idText(g)).arg(az).arg(el));
    };
    services.moveAnnotation = [&log](AppState&, const Uuid& g, const Annotation& a) {
        log.calls.push_back(QStringLiteral("moveAnnotation %1 %2 %3").arg(idText(g), idText(a.id)).arg(a.x));
    };
    services.toggleMask = [&log](AppState&, const std::vector<PointRef>& points) {
        log.calls.push_back(QStringLiteral("toggleMask %1").arg(points.size()));
    };
    services.addAnchor = [&log](AppState&, double x, const Uuid& g) {
        log.calls.push_back(QStringLiteral("addAnchor %1 %2").arg(x).arg(idText(g)));
    };
    services.removeAnchor = [&log](AppState&, double x, double tolerance) {
        log.calls.push_back(QStringLiteral("removeAnchor %1 %2").arg(x).arg(tolerance));
    };
    return services;
}

// Registers a plain dialog for every request, so that requests stay set while they show.
inline void registerTestDialogs(ShellServices& services) {
    for (SheetKind kind : SheetRegistry::allKinds())
        services.sheets.add(kind, [](AppState&, QWidget* parent) { return new QDialog(parent); });
}

// Opens the menu where its tool button is and chooses the entry with a mouse click.
inline void clickMenuEntry(QMenu* menu, QAction* entry, QWidget* button) {
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    QTRY_VERIFY(!menu->isVisible());
}

inline QAction* entryNamed(QMenu* menu, const QString& englishKey) {
    for (QAction* action : menu->actions())
        if (action->property("englishKey").toString() == englishKey) return action;
    return nullptr;
}

inline Worksheet sheetWithData(std::string name, std::optional<Uuid> folder = std::nullopt) {
    Worksheet sheet(Uuid::random(), std::move(name), "",
                    {Column(Uuid::random(), "A", "", "", "", ColumnRole::x, Cells{})});
    sheet.folderID = folder;
    sheet.setValue(1.0, 0, 0);
    sheet.setValue(2.0, 1, 0);
    return sheet;
}

}  // namespace lumetrax::testing
