/*
 * Checks the project as a document: what it writes and reads back, how it finds and names its
 * parts, how its folders nest, and how it is saved to disk. Most tests start from richProject(),
 * which fills each list and links the parts by UUID, or from a bare Project built up step by step.
 * Documents go through ProjectFile::serialize and parse, or write and read for the disk tests, and
 * expectSameDocument compares the results. The disk tests work in a scratch folder of their own
 * and remove it at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "core/model/ProjectFile.hpp"

namespace project_test {

using namespace lumetrax;

namespace {

// Replaces the placeholder's UUID with a new one, so that several graphs in one project can be
// told apart by look-ups.
Graph graphNamed(std::string name) {
    Graph g = Graph::placeholder();
    g.id = Uuid::random();
    g.name = std::move(name);
    return g;
}

Worksheet sheetNamed(std::string name) {
    Worksheet w = Worksheet::empty(std::move(name));
    w.setValue(1.5, 0, 0);
    w.setValue(-2.0, 2, 1);
    return w;
}

// A project with something in each of its lists, joined by UUIDs: Book2 lies in the folder
// Spectra, the layout shows Graph1 beside an empty panel, and the operation takes Book1's first
// two columns and names a column of Book2 as its result. The sheets and graphs have to be in place
// first, because the later parts take their UUIDs from them.
Project richProject() {
    Project p;
    p.worksheets = {sheetNamed("Book1"), sheetNamed("Book2")};
    p.graphs = {graphNamed("Graph1")};
    Uuid spectra = p.folder("Spectra", std::nullopt);
    p.folder("2024", spectra);
    p.worksheets[1].folderID = spectra;
    FigureLayout layout(Uuid::random(), "Figure1", 1, 2, {p.graphs[0].id, std::nullopt}, 17.8, 13, 8,
                        PanelLabelStyle::upper, 0.2);
    p.setFigureLayouts({layout});
    AnalysisSource source;
    source.worksheetID = p.worksheets[0].id;
    source.xColumnID = p.worksheets[0].columns[0].id;
    source.yColumnID = p.worksheets[0].columns[1].id;
    AnalysisOperation op(Uuid::random(), AnalysisOp::smooth, source, AnalysisParameters{}, p.worksheets[1].id,
                         {p.worksheets[1].columns[1].id}, false);
    p.operations = std::vector<AnalysisOperation>{op};
    return p;
}

// Compares list by list, so that a failure shows which part of the document differs.
void expectSameDocument(const Project& a, const Project& b) {
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.worksheets, b.worksheets);
    EXPECT_EQ(a.graphs, b.graphs);
    EXPECT_EQ(a.layouts, b.layouts);
    EXPECT_EQ(a.folders, b.folders);
    EXPECT_EQ(a.operations, b.operations);
}

// The random name keeps test runs at the same time out of each other's files. The caller removes
// the folder.
std::filesystem::path scratchFolder() {
    auto dir = std::filesystem::temp_directory_path() / ("lumetrax-test-" + Uuid::random().string());
    std::filesystem::create_directories(dir);
    return dir;
}

// A document without layouts, folders or operations, which must read as none.
const char* minimal = R"({"version": 1, "worksheets": [], "graphs": []})";

}  // namespace

TEST(Project, NewProject) {
    Project p;
    EXPECT_EQ(p.version, 1);
    EXPECT_FALSE(p.layouts);
    EXPECT_FALSE(p.folders);
    EXPECT_FALSE(p.operations);
    EXPECT_TRUE(p.figureLayouts().empty());
}

// The second check compares the texts, so it also notices a difference that expectSameDocument
// does not look at, or an order of writing that changes from one time to the next.
TEST(Project, RoundTripsToAnEqualDocument) {
    Project p = richProject();
    Project back = ProjectFile::parse(ProjectFile::serialize(p));
    expectSameDocument(p, back);
    EXPECT_EQ(ProjectFile::serialize(back), ProjectFile::serialize(p));
}

TEST(Project, NoneAndEmptyListsStayApart) {
    Project p = ProjectFile::parse(minimal);
    EXPECT_FALSE(p.layouts);
    EXPECT_FALSE(p.folders);
    EXPECT_FALSE(p.operations);
    Json written = Json::parse(ProjectFile::serialize(p));
    EXPECT_FALSE(written.contains("layouts"));
    EXPECT_FALSE(written.contains("folders"));
    EXPECT_FALSE(written.contains("operations"));

    // An empty list in the file is kept as an empty list and written again, but setting no layouts
    // through setFigureLayouts turns the list into none.
    Project withEmpty = ProjectFile::parse(R"({"version": 1, "worksheets": [], "graphs": [], "layouts": []})");
    ASSERT_TRUE(withEmpty.layouts);
    EXPECT_TRUE(Json::parse(ProjectFile::serialize(withEmpty)).contains("layouts"));
    withEmpty.setFigureLayouts({});
    EXPECT_FALSE(withEmpty.layouts);

    // richProject() has a single layout, so taking it out leaves nothing and the list becomes
    // none.
    Project one = richProject();
    auto layouts = one.figureLayouts();
    layouts.pop_back();
    one.setFigureLayouts(layouts);
    EXPECT_FALSE(one.layouts);
}

TEST(Project, VersionIsKeptAndChecked) {
    // A version other than 1 is read and written back as it was, neither refused nor replaced.
    Project seven = ProjectFile::parse(R"({"version": 7, "worksheets": [], "graphs": []})");
    EXPECT_EQ(seven.version, 7);
    EXPECT_EQ(Json::parse(ProjectFile::serialize(seven))["version"], 7);
    // The version must be a whole number and must be there. A missing list, a root that is no
    // object and text that is no JSON fail with the same CodingError, so callers have one type to
    // catch.
    for (const char* bad : {R"({"version": "1", "worksheets": [], "graphs": []})", R"({"worksheets": [], "graphs": []})",
                            R"({"version": 1.5, "worksheets": [], "graphs": []})", R"({"version": 1, "graphs": []})",
                            R"([])", "not json"})
        EXPECT_THROW(ProjectFile::parse(bad), CodingError) << bad;
}

// One unknown word deep inside a column fails the whole document, rather than dropping the column
// or giving it a standard role.
TEST(Project, BadEnumerationAnywhereFailsTheRead) {
    Json j = Json::parse(ProjectFile::serialize(richProject()));
    j["worksheets"][1]["columns"][0]["role"] = "X";
    EXPECT_THROW(ProjectFile::parse(j.dump()), CodingError);
}

TEST(Project, LookUps) {
    Project p = richProject();
    EXPECT_EQ(p.worksheetIndex(p.worksheets[1].id), 1u);
    EXPECT_EQ(p.worksheet(p.worksheets[0].id)->name, "Book1");
    EXPECT_FALSE(p.worksheet(Uuid::random()));
    EXPECT_EQ(p.graphIndex(p.graphs[0].id), 0u);
    EXPECT_EQ(p.layoutIndex(p.layouts->front().id), 0u);
    Project bare;
    EXPECT_FALSE(bare.layoutIndex(Uuid::random()));
    Uuid col = p.worksheets[0].columns[0].id;
    EXPECT_EQ(p.column(p.worksheets[0].id, col)->id, col);
    // A column is found only through the sheet that holds it, even though its UUID exists in the
    // project.
    EXPECT_FALSE(p.column(p.worksheets[1].id, col));
}

// The name is the base with the lowest free number from 1 on. The bare base is never given, so
// "Graph" alone in the project still leads to "Graph1".
TEST(Project, UniqueNames) {
    Project p;
    EXPECT_EQ(p.uniqueGraphName("Graph"), "Graph1");
    EXPECT_EQ(p.uniqueWorksheetName(""), "1");
    p.graphs = {graphNamed("Graph1"), graphNamed("Graph2")};
    EXPECT_EQ(p.uniqueGraphName("Graph"), "Graph3");
    p.graphs = {graphNamed("Graph")};
    EXPECT_EQ(p.uniqueGraphName("Graph"), "Graph1");
    // Book1 and Book3 leave a gap at 2, and "book2" does not fill it because case counts here.
    p.worksheets = {sheetNamed("Book1"), sheetNamed("Book3"), sheetNamed("book2")};
    EXPECT_EQ(p.uniqueWorksheetName("Book"), "Book2");
    EXPECT_EQ(p.uniqueLayoutName("Figure"), "Figure1");
    // Canonically equivalent names are the same name.
    p.worksheets = {sheetNamed("Caf\u00e91")};
    // The sheet spells its é as one character, the base as e and a combining accent. Number 1 must
    // count as taken, and the result keeps the spelling of the base. The escapes take exactly four
    // digits, so the last 1 and 2 are the numbers.
    EXPECT_EQ(p.uniqueWorksheetName("Cafe\u0301"), "Cafe\u03012");
}

// Folders sort without regard to case and by the value of their numbers: "run 2" comes before "Run
// 10", though letter by letter it would not. Only direct children are listed, so Inner is missing
// from the top.
TEST(ProjectFolders, DisplayOrderAndTies) {
    Project p;
    p.folder("Run 10", std::nullopt);
    p.folder("run 2", std::nullopt);
    Uuid alpha = p.folder("Alpha", std::nullopt);
    p.folder("Inner", alpha);
    auto top = p.subfolders(std::nullopt);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].name, "Alpha");
    EXPECT_EQ(top[1].name, "run 2");
    EXPECT_EQ(top[2].name, "Run 10");

    Project twins;
    // Set directly, because folder() would return the first "Same" instead of making a second.
    // Equal names keep their stored order.
    twins.folders = std::vector<ProjectFolder>{{Uuid::random(), "Same", std::nullopt}, {Uuid::random(), "Same", std::nullopt}};
    auto kids = twins.subfolders(std::nullopt);
    EXPECT_EQ(kids[0].id, (*twins.folders)[0].id);
    EXPECT_EQ(kids[1].id, (*twins.folders)[1].id);
}

// Unlike sheets and graphs, a folder takes the bare name first and numbers start at 2. Only names
// under the same parent count, and a lone "New Folder 3" leaves the bare name free.
TEST(ProjectFolders, UniqueFolderNames) {
    Project p;
    Uuid parent = p.folder("Parent", std::nullopt);
    p.folder("New Folder", parent);
    p.folder("New Folder 2", parent);
    EXPECT_EQ(p.uniqueFolderName("New Folder", parent), "New Folder 3");
    EXPECT_EQ(p.uniqueFolderName("New Folder", std::nullopt), "New Folder");
    Project q;
    Uuid other = q.folder("Other", std::nullopt);
    q.folder("New Folder 3", other);
    EXPECT_EQ(q.uniqueFolderName("New Folder", other), "New Folder");
}

TEST(ProjectFolders, PathsAndCycles) {
    Project p;
    Uuid spectra = p.folder("Spectra", std::nullopt);
    Uuid year = p.folder("2024", spectra);
    Uuid run = p.folder("Run 3", year);
    EXPECT_EQ(p.folderPath(run), "Spectra / 2024 / Run 3");
    EXPECT_EQ(p.folderPath(spectra), "Spectra");
    EXPECT_EQ(p.folderPath(std::nullopt), "");
    EXPECT_EQ(p.folderPath(Uuid::random()), "");
    EXPECT_EQ(p.folderAndDescendants(spectra), (std::set<Uuid>{spectra, year, run}));

    // Each folder is the other's parent, so a walk upwards never reaches a top. The path must stop
    // by itself after 64 names, which gives 63 separators, and it ends in the folder asked for.
    // Collecting descendants must visit each folder once.
    Project cycle;
    Uuid a = Uuid::random(), b = Uuid::random();
    cycle.folders = std::vector<ProjectFolder>{{a, "A", b}, {b, "B", a}};
    std::string path = cycle.folderPath(a);
    EXPECT_EQ(std::count(path.begin(), path.end(), '/'), 63);
    EXPECT_EQ(path.substr(path.size() - 1), "A");
    EXPECT_EQ(cycle.folderAndDescendants(a), (std::set<Uuid>{a, b}));
}

TEST(ProjectFolders, FolderByNameIsFoundOrMade) {
    Project p;
    Uuid data = p.folder("Data", std::nullopt);
    EXPECT_EQ(p.folder("Data", std::nullopt), data);
    EXPECT_EQ(p.folders->size(), 1u);
    // The same name under another parent is another folder.
    Uuid nested = p.folder("Data", data);
    EXPECT_NE(nested, data);
    EXPECT_EQ(p.folders->size(), 2u);
}

// Contents of a removed folder move to its parent, one level up. Only direct contents change: with
// B gone, C and the items in B go to A, while the layout in C stays where it is.
TEST(ProjectFolders, RemovingMovesContentsUp) {
    Project p = richProject();
    Uuid a = p.folder("A", std::nullopt);
    Uuid b = p.folder("B", a);
    Uuid c = p.folder("C", b);
    p.worksheets[0].folderID = b;
    p.graphs[0].folderID = b;
    (*p.layouts)[0].folderID = c;
    p.removeFolder(b);
    EXPECT_FALSE(p.folderIndex(b));
    EXPECT_EQ((*p.folders)[*p.folderIndex(c)].parentID, a);
    EXPECT_EQ(p.worksheets[0].folderID, a);
    EXPECT_EQ(p.graphs[0].folderID, a);
    EXPECT_EQ((*p.layouts)[0].folderID, c);

    // A has no parent, so its contents end up at the top level with no folder.
    p.removeFolder(a);
    EXPECT_EQ((*p.folders)[*p.folderIndex(c)].parentID, std::nullopt);
    EXPECT_EQ(p.worksheets[0].folderID, std::nullopt);

    // An unknown UUID changes nothing, even when items carry it.
    Uuid ghost = Uuid::random();
    p.worksheets[1].folderID = ghost;
    p.removeFolder(ghost);
    EXPECT_EQ(p.worksheets[1].folderID, ghost);

    // Removing the last folder leaves none rather than an empty list, so the key disappears from
    // the file as well.
    Project single;
    Uuid only = single.folder("Only", std::nullopt);
    single.removeFolder(only);
    EXPECT_FALSE(single.folders);
    EXPECT_FALSE(Json::parse(ProjectFile::serialize(single)).contains("folders"));
}

TEST(ProjectFile, WritesAtomicallyAndFailsCleanly) {
    auto dir = scratchFolder();
    auto file = dir / "test.lumetrax";
    Project p = richProject();
    ProjectFile::write(p, file);
    expectSameDocument(ProjectFile::read(file), p);
    std::string before = AtomicFile::read(file);

    // A document holding NaN is not written, and the file stays byte-identical.
    Project bad = p;
    // The bad value sits in a copy, so p still matches the file on disk.
    bad.worksheets[0].setValue(std::nan(""), 0, 0);
    EXPECT_THROW(ProjectFile::write(bad, file), CodingError);
    EXPECT_EQ(AtomicFile::read(file), before);

    // A folder that cannot be written to leaves the old file as it was (root ignores permissions,
    // so a missing folder stands in for it there).
    EXPECT_THROW(ProjectFile::write(p, dir / "missing" / "x.lumetrax"), FileError);
    if (::geteuid() != 0) {
        ::chmod(dir.c_str(), 0500);
        Project changed = p;
        changed.worksheets[0].name = "Changed";
        EXPECT_THROW(ProjectFile::write(changed, file), FileError);
        ::chmod(dir.c_str(), 0700);
        EXPECT_EQ(AtomicFile::read(file), before);
    }
    // No temporary files are left behind.
    int entries = 0;
    // Only test.lumetrax may remain, after one good save and the failed ones.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_THROW(ProjectFile::read(dir / "absent.lumetrax"), FileError);
    std::filesystem::remove_all(dir);
}

// The assignment happens only once parse has returned, so a throw leaves the open project as it
// was. The message must name the path of the bad value, here graphs[0].name.
TEST(ProjectFile, ReadingIsAllOrNothing) {
    Project open = richProject();
    Project copy = open;
    Json j = Json::parse(ProjectFile::serialize(open));
    j["graphs"][0]["name"] = 42;
    try {
        open = ProjectFile::parse(j.dump());
        FAIL();
    } catch (const CodingError& e) {
        EXPECT_NE(std::string(e.what()).find("graphs[0].name"), std::string::npos) << e.what();
    }
    expectSameDocument(open, copy);
}

}  // namespace project_test
