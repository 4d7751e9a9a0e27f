// Data import and paste: measurement files and clipboard text become worksheets of the open
// document, each call one undo step. The user's imports read their files as a long task; the
// worksheets join the document on the main thread afterwards.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <map>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QFile>

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "app/state/DialogFolders.hpp"
#include "app/state/FileBaseName.hpp"
#include "app/state/LongTask.hpp"
#include "core/import/CSVParser.hpp"
#include "core/import/FileText.hpp"
#include "core/import/JCAMPParser.hpp"
#include "core/import/XLSXReader.hpp"
#include "core/model/ProjectFile.hpp"
#include "core/model/TaskControl.hpp"
#include "core/model/WholeFile.hpp"

namespace lumetrax {

namespace {

constexpr std::string_view workbookExtension = "xlsx";
constexpr std::array<std::string_view, 4> jcampExtensions{"jdx", "dx", "jcm", "jcamp"};

// The extension after the last dot of the file name, lower-cased; a name whose only dot leads
// it (".csv") has none.
QString lowerExtension(const QUrl& url) {
    const QString name = url.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

// JCAMP-DX by extension or, for any other text, by its first labelled line; delimited text
// otherwise.
bool readsAsJCAMP(std::string_view text, const QString& extension) {
    const std::string ext = extension.toStdString();
    return std::ranges::find(jcampExtensions, ext) != jcampExtensions.end() || JCAMPParser::looksLikeJCAMP(text);
}

Worksheet importText(std::string_view text, std::string name, const QString& extension) {
    if (readsAsJCAMP(text, extension)) return JCAMPParser::parse(text, std::move(name));
    return CSVParser::parse(text, std::move(name), ImportOptions{});
}

// importText of a file's text; delimited text gives the file's memory back as its rows are read,
// and sets `columnsCut` when a row was wider than the columns read.
Worksheet importFileText(FileText& file, std::string name, const QString& extension, bool& columnsCut) {
    const std::string_view text = file.text();
    if (readsAsJCAMP(text, extension)) return JCAMPParser::parse(text, std::move(name));
    return CSVParser::parseFile(file, std::move(name), ImportOptions{}, &columnsCut);
}

// The units of progress of one file.
constexpr std::int64_t progressPerFile = 1'000'000;

// Why a file gave no worksheet; each is listed under its own heading, so that a file that holds data
// is never said to hold none.
enum class Failure {
    noData,         // no numbers in it, or it could not be read at all
    changed,        // another program changed it while it was read
    tooLarge,       // beyond the cells of one import, or beyond the memory
    folder,         // the name is a folder's
    notRegular,     // a FIFO, a device or a socket, which is never read
    unpacksTooMuch  // a workbook whose parts unpack beyond the reader's bound
};
constexpr std::size_t failureCount = 6;

struct FileRead {
    std::vector<Worksheet> sheets;  // none when the file gives no data
    Failure failure = Failure::noData;
    std::uint64_t unpackLimit = 0;  // the bound an unpacksTooMuch workbook went beyond, in bytes
    bool columnsCut = false;        // a row had more fields than the columns read
};

// A number of bytes as people read it: in the largest binary unit it fills, to one decimal where
// that is not whole ("1 GiB", "100.7 KiB"), rounded down, so that "more than" it stays true.
QString byteSizeText(std::uint64_t bytes) {
    static constexpr std::array<const char*, 4> units{"bytes", "KiB", "MiB", "GiB"};
    std::size_t unit = 0;
    std::uint64_t scale = 1;
    while (unit + 1 < units.size() && bytes >= scale * 1024) {
        scale *= 1024;
        ++unit;
    }
    const double tenths = std::floor(static_cast<double>(bytes) * 10 / static_cast<double>(scale));
    const QString number =
        std::fmod(tenths, 10) == 0 ? QString::number(tenths / 10, 'f', 0) : QString::number(tenths / 10, 'f', 1);
    return number + QLatin1Char(' ') + QLatin1StringView(units[unit]);
}

// A refusal of the delimited-text reader: an empty worksheet whose note says why.
bool refusedAsTooLarge(const Worksheet& sheet) {
    return sheet.notes == CSVParser::tooManyCellsMessage || sheet.notes == CSVParser::outOfMemoryMessage;
}

// The worksheets one file gives, or why it gives none. Touches nothing but the file, so that it may
// run on a worker.
FileRead readFile(const QUrl& url) {
    const QString extension = lowerExtension(url);
    const std::string base = fileBaseName(url).toStdString();
    FileRead read;
    // Reading a file from the system's cache is about three times as fast as parsing it: the bytes
    // fill the first quarter of the file's progress, the parse the rest.
    constexpr std::int64_t quarter = progressPerFile / 4;
    try {
        // Read once; a UTF-8 text is parsed where it lies, without a decoded copy.
        FileText file = [&] {
            TaskControl::Stage reading(0, quarter, progressPerFile);
            return FileText::read(QFile::encodeName(url.toLocalFile()).toStdString());
        }();
        TaskControl::Stage parsing(quarter, progressPerFile, progressPerFile);
        if (extension == QLatin1StringView(workbookExtension)) {
            // A workbook keeps its directory at its end: one that is still being written cannot be
            // read in part.
            if (file.grew()) {
                read.failure = Failure::changed;
                return read;
            }
            const std::string_view bytes = file.bytes();
            try {
                read.sheets =
                    XLSXReader::worksheets(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                           base, &read.columnsCut);
            } catch (const XLSXReader::XLSXError& e) {
                // A workbook that unpacks beyond the bound is said to; any other the reader refuses
                // is listed like one without data.
                if (e.errorCase() == XLSXReader::XLSXError::Case::tooLarge) {
                    read.failure = Failure::unpacksTooMuch;
                    read.unpackLimit = e.limit();
                }
            }
        } else {
            Worksheet sheet = importFileText(file, base, extension, read.columnsCut);
            if (!sheet.isEmpty())
                read.sheets.push_back(std::move(sheet));
            else if (refusedAsTooLarge(sheet))
                read.failure = Failure::tooLarge;
        }
    } catch (const WholeFile::ChangedError&) {
        read.sheets.clear();
        read.failure = Failure::changed;
    } catch (const WholeFile::FolderError&) {
        read.sheets.clear();
        read.failure = Failure::folder;
    } catch (const WholeFile::NotRegularError&) {
        read.sheets.clear();
        read.failure = Failure::notRegular;
    } catch (const std::bad_alloc&) {
        read.sheets.clear();
        read.failure = Failure::tooLarge;
    } catch (const std::exception&) {
        // Unreadable (missing, not allowed): listed with the files without data, and the import
        // goes on.
        read.sheets.clear();
        read.failure = Failure::noData;
    } catch (const TaskControl::Cancelled&) {
        throw;
    } catch (...) {
        // Whatever else a reader throws is a file that gave nothing, not the end of the import.
        read.sheets.clear();
        read.failure = Failure::noData;
    }
    return read;
}

// Every file's worksheets, in order; each file fills its share of the progress as it is read.
std::vector<FileRead> readFiles(const std::vector<QUrl>& urls) {
    std::vector<FileRead> read;
    read.reserve(urls.size());
    const auto count = static_cast<std::int64_t>(urls.size());
    for (const QUrl& url : urls) {
        TaskControl::check();
        const auto done = static_cast<std::int64_t>(read.size()) * progressPerFile;
        // Files done so far, for a file that cannot say how far it is itself.
        if (count > 1) TaskControl::report(done, count * progressPerFile);
        TaskControl::Stage file(done, done + progressPerFile, count * progressPerFile);
        read.push_back(readFile(url));
    }
    return read;
}

// The reads of files whose reading failed as a whole, outside the readers (which answer for their
// own files): every file gave nothing, as too large when memory ran out.
std::vector<FileRead> failedReads(std::size_t count, const std::exception_ptr& failure) {
    Failure why = Failure::noData;
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        why = Failure::tooLarge;
    } catch (...) {
    }
    return std::vector<FileRead>(count, FileRead{{}, why});
}

}  // namespace

void AppState::importDialog() {
    const std::vector<QUrl> urls = prompter_->chooseFilesToImport(
        L10n::text(QString::fromUtf8("Choose data files (CSV, TXT, Excel .xlsx, JCAMP-DX\u2026)"), language_.resolved()),
        DialogFolders::folder(DialogFolders::Kind::import));
    if (urls.empty()) return;
    DialogFolders::remember(DialogFolders::Kind::import, urls.front());
    importFiles(urls, true);
}

std::vector<Uuid> AppState::importFiles(const std::vector<QUrl>& urls, bool interactive) {
    if (interactive) {
        // A project file among the files is opened as the document instead; nothing is imported.
        const auto projectFile = std::ranges::find_if(
            urls, [](const QUrl& url) { return lowerExtension(url) == QLatin1StringView(ProjectFile::extension); });
        if (projectFile != urls.end()) {
            if (confirmDiscard()) openProject(*projectFile);
            return {};
        }
    }

    // The user's import reads on a worker while the window keeps painting; a cancelled one
    // changes nothing. Scripts and batch runs read in place.
    std::vector<FileRead> read;
    try {
        if (interactive) {
            const QString doing =
                urls.size() == 1 ? L10n::text(QString::fromUtf8("Importing \u201C%1\u201D\u2026"), language_.resolved())
                                       .arg(urls.front().fileName())
                                 : L10n::text(QString::fromUtf8("Importing %1 files\u2026"), language_.resolved())
                                       .arg(static_cast<qsizetype>(urls.size()));
            std::optional<std::vector<FileRead>> done = LongTask::run(*this, doing, [urls] { return readFiles(urls); });
            if (!done) return {};
            read = std::move(*done);
        } else {
            read = readFiles(urls);
        }
    } catch (const TaskControl::Cancelled&) {
        throw;
    } catch (...) {
        read = failedReads(urls.size(), std::current_exception());
    }

    // All worksheets go into a copy written once, so that the import is one step however many
    // files it reads.
    Project edited = project_;
    // The empty worksheet of an untouched project gives way.
    if (edited.graphs.empty() && edited.worksheets.size() == 1 && edited.worksheets.front().isEmpty())
        edited.worksheets.clear();
    // A workbook's folder goes under the active folder while that folder exists; under one
    // that is gone it would hang outside the tree.
    const std::optional<Uuid> parentFolder =
        activeFolderID_ && edited.folderIndex(*activeFolderID_) ? activeFolderID_ : std::nullopt;

    std::vector<Uuid> added;
    // The files that gave nothing, by what went wrong, in the order of Failure; the workbooks that
    // unpack too much by the bound they went beyond; the files read in part.
    std::array<QStringList, failureCount> failed;
    std::map<std::uint64_t, QStringList> unpackedTooMuch;
    QStringList cut;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        const QUrl& url = urls[i];
        const std::string base = fileBaseName(url).toStdString();
        std::vector<Worksheet>& sheets = read[i].sheets;
        if (sheets.empty()) {
            if (read[i].failure == Failure::unpacksTooMuch)
                unpackedTooMuch[read[i].unpackLimit] << url.fileName();
            else
                failed[static_cast<std::size_t>(read[i].failure)] << url.fileName();
            continue;
        }
        if (read[i].columnsCut) cut << url.fileName();
        std::optional<Uuid> folder;
        if (sheets.size() >= 2) folder = edited.folder(base, parentFolder);
        for (Worksheet& sheet : sheets) {
            if (folder) sheet.folderID = folder;
            added.push_back(sheet.id);
            edited.worksheets.push_back(std::move(sheet));
        }
    }

    if (!UndoHistory::sameContent(project_, edited)) setProject(std::move(edited));
    // The document never stays without a worksheet.
    if (project_.worksheets.empty()) newWorksheet();
    if (!added.empty()) {
        if (interactive) setSelection(sidebar::Worksheet{added.back()});
        setIsDirty(true);
    }
    const Lang lang = language_.resolved();
    static constexpr std::array<const char*, failureCount - 1> headings{
        "No numeric data could be read from:", "These files changed while they were read:",
        "These files are too large to import:", "These are folders, not files:", "These are not regular files:"};
    QStringList sections;
    const auto list = [&](const QString& heading, const QStringList& files) {
        sections << heading + QLatin1Char('\n') + files.join(QLatin1Char('\n'));
    };
    for (std::size_t k = 0; k < headings.size(); ++k)
        if (!failed[k].isEmpty()) list(L10n::text(headings[k], lang), failed[k]);
    for (const auto& [limit, files] : unpackedTooMuch)
        list(L10n::format(L10n::text("These workbooks unpack to more than %@ (refused):", lang), {byteSizeText(limit)}),
             files);
    // This heading spells the bound out.
    static_assert(CSVParser::maxColumns == 1000);
    if (!cut.isEmpty()) list(L10n::text("Only the first 1,000 columns were read from:", lang), cut);
    if (!sections.isEmpty()) {
        const QString text = sections.join(QStringLiteral("\n\n"));
        if (interactive)
            showMessage(text);
        else
            setLastAnalysisError(text);
    }
    return added;
}

void AppState::pasteData() {
    const Lang lang = language_.resolved();
    const QString text = prompter_->clipboardText();
    if (text.isEmpty()) {
        setMessage(L10n::text(QStringLiteral("The clipboard has no text data."), lang));
        return;
    }
    Worksheet sheet = importText(text.toStdString(), project_.uniqueWorksheetName("Book"), QString());
    if (sheet.isEmpty()) {
        setMessage(L10n::text(QStringLiteral("No numeric data found in the clipboard."), lang));
        return;
    }
    std::optional<std::size_t> replaced;
    if (selection_) {
        if (const auto* selected = std::get_if<sidebar::Worksheet>(&*selection_)) {
            const auto index = project_.worksheetIndex(selected->id);
            if (index && project_.worksheets[*index].isEmpty()) replaced = index;
        }
    }
    if (replaced) {
        // The paste fills the selected empty worksheet in place: its identity, its name and
        // the folder it sits in stay.
        const Worksheet& target = project_.worksheets[*replaced];
        sheet.id = target.id;
        sheet.name = target.name;
        sheet.folderID = target.folderID;
        updateProject([&](Project& p) { p.worksheets[*replaced] = std::move(sheet); });
    } else {
        const Uuid id = sheet.id;
        updateProject([&](Project& p) { p.worksheets.push_back(std::move(sheet)); });
        setSelection(sidebar::Worksheet{id});
    }
    setIsDirty(true);
}

}  // namespace lumetrax
