// The widest of many texts: a model of advances and pair kerning for number texts, checked
// against the service, or the service's own measure of each.
#include "app/render/text/TextWidths.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace lumetrax::TextWidths {

namespace {

constexpr std::string_view modelled = "0123456789+-., %eE";
// How many texts the model is checked on besides the widest, spread over the list.
constexpr std::size_t sampled = 32;
// Further from the service than this (in points) and the model is not trusted: measuring the
// pieces rounds each to Pango's units of 1/1024 point.
constexpr double agreement = 0.01;

// Longer texts are not plain labels (the drawing shortens very long ones).
constexpr std::size_t longest = 1000;

// Each byte's place in `modelled`, or `notModelled`: a million texts are read a character at a
// time, and a search of the string per character cost more than the rest of the model.
constexpr unsigned char notModelled = 0xff;
constexpr std::array<unsigned char, 256> places = [] {
    std::array<unsigned char, 256> out{};
    out.fill(notModelled);
    for (std::size_t k = 0; k < modelled.size(); ++k) out[static_cast<unsigned char>(modelled[k])] = static_cast<unsigned char>(k);
    return out;
}();

std::size_t placeOf(char c) {
    return places[static_cast<unsigned char>(c)];
}

bool inModel(const std::string& text) {
    return text.size() <= longest &&
           std::all_of(text.begin(), text.end(), [](char c) { return placeOf(c) != notModelled; });
}

// Widths of the modelled characters alone and the kerning of each pair, measured once.
class Model {
public:
    Model(const Font& font, const TextService& service) {
        for (char a : modelled) advance_[index(a)] = service.width(std::string(1, a), font);
        for (char a : modelled)
            for (char b : modelled) {
                const std::string pair{a, b};
                kern_[index(a)][index(b)] = service.width(pair, font) - advance_[index(a)] - advance_[index(b)];
            }
    }
    double width(const std::string& text) const {
        double w = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            w += advance_[index(text[i])];
            if (i > 0) w += kern_[index(text[i - 1])][index(text[i])];
        }
        return w;
    }

private:
    static std::size_t index(char c) { return placeOf(c); }
    std::array<double, modelled.size()> advance_{};
    std::array<std::array<double, modelled.size()>, modelled.size()> kern_{};
};

}  // namespace

double widest(std::span<const std::string> texts, const Font& font, const TextService& service,
              const std::function<double(std::size_t)>& measure) {
    auto measured = [&] {
        double w = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) w = std::max(w, measure(i));
        return w;
    };
    // The model only pays for many texts, most of them numbers; the others are measured.
    std::vector<std::size_t> others;
    for (std::size_t i = 0; i < texts.size() && others.size() <= texts.size() / 8; ++i)
        if (!inModel(texts[i])) others.push_back(i);
    if (texts.size() < 4 * modelled.size() * modelled.size() || others.size() > texts.size() / 8) return measured();

    const Model model(font, service);
    std::vector<double> widths(texts.size(), 0);
    double widest = 0;
    for (std::size_t i : others) widest = std::max(widest, measure(i));
    double largest = 0;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (inModel(texts[i])) largest = std::max(largest, widths[i] = model.width(texts[i]));

    // The texts checked: those the model puts within the agreement of the widest (measured,
    // they give the answer), and a sample of the rest.
    std::size_t checked = 0;
    auto agrees = [&](std::size_t i) {
        const double w = service.width(texts[i], font);
        widest = std::max(widest, w);
        ++checked;
        return std::abs(w - widths[i]) <= agreement;
    };
    for (std::size_t i = 0; i < texts.size() && checked < sampled; ++i)
        if (inModel(texts[i]) && widths[i] >= largest - 2 * agreement && !agrees(i)) return measured();
    const std::size_t step = std::max<std::size_t>(1, texts.size() / sampled);
    for (std::size_t i = step / 2; i < texts.size(); i += step)
        if (inModel(texts[i]) && !agrees(i)) return measured();
    // Texts the model puts as wide as the widest but not measured agree with it, as every
    // measured one did.
    return std::max(widest, largest);
}

}  // namespace lumetrax::TextWidths
