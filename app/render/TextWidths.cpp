// The widest of many texts: a model of advances and pair kerning for number texts, checked
// against the service, or the service's own measure of each.
#include "app/render/TextWidths.hpp"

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

bool inModel(const std::string& text) {
    return text.size() <= longest && text.find_first_not_of(modelled) == std::string::npos;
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
    static std::size_t index(char c) { return modelled.find(c); }
    std::array<double, modelled.size()> advance_{};
    std::array<std::array<double, modelled.size()>, modelled.size()> kern_{};
};

double measuredWidest(std::span<const std::string> texts, const Font& font, const TextService& service) {
    double widest = 0;
    for (const std::string& t : texts) widest = std::max(widest, service.width(t, font));
    return widest;
}

}  // namespace

std::optional<double> widestNumberText(std::span<const std::string> texts, const Font& font,
                                       const TextService& service) {
    if (!std::all_of(texts.begin(), texts.end(), inModel)) return std::nullopt;
    // Few texts are measured as they are: the model only pays for many.
    if (texts.size() < 4 * modelled.size() * modelled.size()) return measuredWidest(texts, font, service);
    const Model model(font, service);
    std::vector<double> widths(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) widths[i] = model.width(texts[i]);
    const double largest = *std::max_element(widths.begin(), widths.end());

    // The texts checked: every one the model puts within the agreement of the widest (measured,
    // they give the answer), and a sample of the rest.
    double widest = 0;
    std::size_t checked = 0;
    auto check = [&](std::size_t i) {
        const double measured = service.width(texts[i], font);
        widest = std::max(widest, measured);
        ++checked;
        return std::abs(measured - widths[i]) <= agreement;
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (widths[i] < largest - 2 * agreement) continue;
        // So many equally wide texts that measuring them is no saving: the sample decides.
        if (checked == sampled) break;
        if (!check(i)) return measuredWidest(texts, font, service);
    }
    const std::size_t step = std::max<std::size_t>(1, texts.size() / sampled);
    for (std::size_t i = step / 2; i < texts.size(); i += step)
        if (!check(i)) return measuredWidest(texts, font, service);
    // Texts the model puts as wide as the widest but not measured agree with it, as every
    // measured one did.
    return std::max(widest, largest);
}

}  // namespace lumetrax::TextWidths
