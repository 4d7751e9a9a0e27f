// The folder inspector on real widgets: each keystroke renames (trimmed, empty ignored, the field
// keeping what is typed), the path of a nested folder, new subfolders named uniquely among their
// siblings and selected, and deleting a folder with its contents kept, undone in one step.
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "InspectorTestSupport.hpp"
#include "app/inspectors/FolderInspector.hpp"
#include "app/state/EditingFixture.hpp"
#include "support/PaneHost.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"

namespace folder_inspector_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// A / B / C, and a worksheet filed in B.
Project folderProject() {
    Project p;
    const ProjectFolder a = makeFolder("A");
    const ProjectFolder b = makeFolder("B", a.id);
    const ProjectFolder c = makeFolder("C", b.id);
    p.setProjectFolders({a, b, c});
    Worksheet sheet(Uuid::random(), "Book1", "", {});
    sheet.folderID = b.id;
    p.worksheets.push_back(sheet);
    return p;
}

const ProjectFolder& folder(const EditingFixture& f, std::size_t i) {
    return *std::next(f.project().folders->begin(), std::ptrdiff_t(i));
}

std::optional<ProjectFolder> named(const EditingFixture& f, const std::string& name,
                                   const std::optional<Uuid>& parent) {
    for (const ProjectFolder& d : f.project().projectFolders())
        if (d.name == name && d.parentID == parent) return d;
    return std::nullopt;
}

}  // namespace

class FolderInspectorTest : public QObject {
    Q_OBJECT

private slots:
    void showsNameAndPath() {
        EditingFixture f(folderProject());
        FolderInspector pane(*f, folder(f, 2).id);
        QCOMPARE(control<QLineEdit>(pane, "name")->text(), QString("C"));
        QCOMPARE(control<QLabel>(pane, "path")->text(), QString("A / B / C"));
        QCOMPARE(sectionTitles(pane), QStringList({"Folder", ""}));
        endTurn();
        QVERIFY(!f->isDirty());
    }

    void renamingAtEachKeystroke() {
        EditingFixture f(folderProject());
        FolderInspector pane(*f, folder(f, 0).id);
        auto* name = control<QLineEdit>(pane, "name");
        name->setFocus();
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Delete);
        // Deleting every letter leaves the stored name as it was, and the field empty for typing.
        QCOMPARE(folder(f, 0).name, std::string("A"));
        QCOMPARE(name->text(), QString());
        QTest::keyClicks(name, "  My runs ");
        QCOMPARE(folder(f, 0).name, std::string("My runs"));
        QCOMPARE(name->text(), QString("  My runs "));
        QCOMPARE(control<QLabel>(pane, "path")->text(), QString("My runs"));
        endTurn();
        QVERIFY(f->isDirty());
        // Shown afresh, the field holds the stored name.
        FolderInspector again(*f, folder(f, 0).id);
        QCOMPARE(control<QLineEdit>(again, "name")->text(), QString("My runs"));
    }

    void newSubfolders() {
        EditingFixture f(folderProject());
        const Uuid c = folder(f, 2).id;
        FolderInspector pane(*f, c);
        control<QPushButton>(pane, "newSubfolder")->click();
        const auto first = named(f, "New Folder", c);
        QVERIFY(first);
        QCOMPARE(f->selection(), std::optional<SidebarItem>(sidebar::Folder{first->id}));
        // One level deeper the name is free again; beside the first it is not.
        FolderInspector inner(*f, first->id);
        control<QPushButton>(inner, "newSubfolder")->click();
        QVERIFY(named(f, "New Folder", first->id));
        control<QPushButton>(pane, "newSubfolder")->click();
        QVERIFY(named(f, "New Folder 2", c));
        QCOMPARE(control<QLabel>(inner, "path")->text(), QString("A / B / C / New Folder"));
    }

    void deletingKeepsTheContents() {
        EditingFixture f(folderProject());
        const ProjectFolder b = folder(f, 1);
        f->setSelection(sidebar::Folder{b.id});
        endTurn();
        const std::size_t before = f.steps();
        FolderInspector pane(*f, b.id);
        control<QPushButton>(pane, "deleteFolder")->click();
        endTurn();
        QVERIFY(!f->selection());
        QCOMPARE(f.project().projectFolders().size(), std::size_t(2));
        QCOMPARE(f.project().worksheets[0].folderID, b.parentID);
        QVERIFY(named(f, "C", b.parentID));
        QCOMPARE(f.steps(), before + 1);
        f->undo();
        QCOMPARE(f.project().projectFolders().size(), std::size_t(3));
        QCOMPARE(f.project().worksheets[0].folderID, std::optional<Uuid>(b.id));
    }

    void picture() {
        EditingFixture f(folderProject());
        FolderInspector pane(*f, folder(f, 2).id);
        PaneHost window(pane, QSize(310, 360));
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QVERIFY(pane.grab().save(lumetrax::testing::reviewPath("lumetrax-folder-inspector.png")));
    }
};

LUMETRAX_TEST_MAIN(FolderInspectorTest)

}  // namespace folder_inspector_test

#include "FolderInspectorTest.moc"
