// Repeated dictionary keys taken out of a PDF object's text: a small reader of PDF's object
// syntax (ISO 32000-1, 7.2 and 7.3) that notes where each dictionary entry lies, so that the
// earlier entries of a repeated key can be cut from the text as they stand.
#include "app/render/output/PDFDictionaries.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumetrax::PDFDictionaries {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
}

// Objects nested deeper than this are not read (cairo nests a few).
constexpr int deepest = 64;

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Reads every object of the text; false where it does not read.
    bool all() {
        while (skip(), at_ < text_.size())
            if (!object(0)) return false;
        return true;
    }

    // The byte ranges to cut: each earlier entry of a repeated key, with the blanks after it.
    std::vector<std::pair<std::size_t, std::size_t>>& cuts() { return cuts_; }

private:
    // Blanks and comments.
    void skip() {
        while (at_ < text_.size()) {
            if (isSpace(text_[at_])) {
                ++at_;
            } else if (text_[at_] == '%') {
                while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
            } else {
                break;
            }
        }
    }

    // A run of regular characters: a number, a keyword (true, false, null, R, obj …) or a name's
    // characters after its slash.
    std::string_view regular() {
        const std::size_t from = at_;
        while (at_ < text_.size() && !isSpace(text_[at_]) && !isDelimiter(text_[at_])) ++at_;
        return text_.substr(from, at_ - from);
    }

    static bool isInteger(std::string_view token) {
        if (token.empty()) return false;
        const std::size_t digits = token[0] == '+' || token[0] == '-' ? 1 : 0;
        return token.size() > digits && std::all_of(token.begin() + static_cast<std::ptrdiff_t>(digits), token.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; });
    }

    // One object at `at_` (after blanks), an indirect reference "n g R" counting as one.
    bool object(int depth) {
        if (depth > deepest || at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '<' && at_ + 1 < text_.size() && text_[at_ + 1] == '<') return dictionary(depth);
        if (c == '<') {
            const std::size_t end = text_.find('>', at_);
            if (end == std::string_view::npos) return false;
            at_ = end + 1;
            return true;
        }
        if (c == '(') return string();
        if (c == '[') {
            ++at_;
            for (;;) {
                skip();
                if (at_ >= text_.size()) return false;
                if (text_[at_] == ']') {
                    ++at_;
                    return true;
                }
                if (!object(depth + 1)) return false;
            }
        }
        if (c == '/') {
            ++at_;
            regular();
            return true;
        }
        const std::string_view token = regular();
        if (token.empty()) return false;  // a stray delimiter
        if (isInteger(token)) {
            // "n g R": two integers and R.
            const std::size_t back = at_;
            skip();
            const std::string_view generation = at_ < text_.size() && !isDelimiter(text_[at_]) ? regular() : "";
            skip();
            const std::string_view r = at_ < text_.size() && !isDelimiter(text_[at_]) ? regular() : "";
            if (!(isInteger(generation) && r == "R")) at_ = back;
        }
        return true;
    }

    bool string() {
        int open = 0;
        for (; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (c == '\\') {
                ++at_;
            } else if (c == '(') {
                ++open;
            } else if (c == ')' && --open == 0) {
                ++at_;
                return true;
            }
        }
        return false;
    }

    bool dictionary(int depth) {
        at_ += 2;
        struct Entry {
            std::string_view key;
            std::size_t from, to;  // the entry, and the blanks after it
        };
        std::vector<Entry> entries;
        for (;;) {
            skip();
            if (at_ + 1 < text_.size() && text_[at_] == '>' && text_[at_ + 1] == '>') {
                at_ += 2;
                break;
            }
            if (at_ >= text_.size() || text_[at_] != '/') return false;
            const std::size_t from = at_;
            ++at_;
            const std::string_view key = text_.substr(from, at_ - from + regular().size());
            skip();
            if (!object(depth + 1)) return false;
            const std::size_t end = at_;
            skip();
            // Up to the next entry, or to the end of the dictionary where it is the last.
            entries.push_back({key, from, at_ < text_.size() && text_[at_] == '/' ? at_ : end});
        }
        std::unordered_map<std::string_view, std::size_t> last;
        for (std::size_t k = 0; k < entries.size(); ++k) last[entries[k].key] = k;
        if (last.size() == entries.size()) return true;
        for (std::size_t k = 0; k < entries.size(); ++k)
            if (last[entries[k].key] != k) cuts_.push_back({entries[k].from, entries[k].to});
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::vector<std::pair<std::size_t, std::size_t>> cuts_;
};

}  // namespace

std::optional<std::string> keysOnce(std::string_view object) {
    // Only a text with a dictionary can repeat a key.
    if (object.find("<<") == std::string_view::npos) return std::nullopt;
    Reader reader(object);
    if (!reader.all() || reader.cuts().empty()) return std::nullopt;
    std::vector<std::pair<std::size_t, std::size_t>>& cuts = reader.cuts();
    std::sort(cuts.begin(), cuts.end());
    std::string out;
    out.reserve(object.size());
    std::size_t copied = 0;
    for (const auto& [from, to] : cuts) {
        // A cut inside one made already (an entry of a dictionary that is itself cut) is done.
        if (from < copied) continue;
        out.append(object.substr(copied, from - copied));
        copied = to;
    }
    out.append(object.substr(copied));
    return out;
}

}  // namespace lumetrax::PDFDictionaries
