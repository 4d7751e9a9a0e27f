// Contour levels and marching squares with the cell-centre rule for saddles.
#include "core/analysis/Contour.hpp"

namespace lumetrax::Contour {

std::vector<double> levels(double zMin, double zMax, int count) {
    std::vector<double> out;
    if (count <= 0 || !(zMin < zMax)) return out;
    const double step = (zMax - zMin) / (count + 1.0);
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) out.push_back(zMin + step * i);
    return out;
}

namespace {

// Where the level crosses from value a to value b, as a fraction of the way.
double fraction(double level, double a, double b) {
    return a == b ? 0.5 : (level - a) / (b - a);
}

}  // namespace

std::vector<Segment> segments(const std::vector<double>& x, const std::vector<double>& y,
                              const std::vector<std::vector<std::optional<double>>>& z, double level) {
    std::vector<Segment> out;
    if (x.size() < 2 || y.size() < 2 || z.size() != x.size()) return out;
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        const auto& row0 = z[i];
        const auto& row1 = z[i + 1];
        for (std::size_t j = 0; j + 1 < y.size(); ++j) {
            if (row0.size() <= j + 1 || row1.size() <= j + 1) continue;
            if (!row0[j] || !row1[j] || !row1[j + 1] || !row0[j + 1]) continue;
            const double a = *row0[j], b = *row1[j], c = *row1[j + 1], d = *row0[j + 1];
            const int code = (a > level ? 1 : 0) | (b > level ? 2 : 0) | (c > level ? 4 : 0) | (d > level ? 8 : 0);
            if (code == 0 || code == 15) continue;

            const double x0 = x[i], x1 = x[i + 1], y0 = y[j], y1 = y[j + 1];
            struct Point {
                double x, y;
            };
            const auto ab = [&] { return Point{x0 + fraction(level, a, b) * (x1 - x0), y0}; };
            const auto bc = [&] { return Point{x1, y0 + fraction(level, b, c) * (y1 - y0)}; };
            const auto dc = [&] { return Point{x0 + fraction(level, d, c) * (x1 - x0), y1}; };
            const auto ad = [&] { return Point{x0, y0 + fraction(level, a, d) * (y1 - y0)}; };
            const auto add = [&](Point p, Point q) { out.push_back({p.x, p.y, q.x, q.y}); };
            const bool centreAbove = (a + b + c + d) / 4 > level;

            switch (code) {
                case 1:
                case 14:
                    add(ad(), ab());
                    break;
                case 2:
                case 13:
                    add(ab(), bc());
                    break;
                case 3:
                case 12:
                    add(ad(), bc());
                    break;
                case 4:
                case 11:
                    add(bc(), dc());
                    break;
                case 6:
                case 9:
                    add(ab(), dc());
                    break;
                case 7:
                case 8:
                    add(ad(), dc());
                    break;
                case 5:  // A and C above
                    if (centreAbove) {
                        add(ad(), dc());
                        add(ab(), bc());
                    } else {
                        add(ad(), ab());
                        add(bc(), dc());
                    }
                    break;
                case 10:  // B and D above
                    if (centreAbove) {
                        add(ad(), ab());
                        add(bc(), dc());
                    } else {
                        add(ad(), dc());
                        add(ab(), bc());
                    }
                    break;
                default:
                    break;
            }
        }
    }
    return out;
}

}  // namespace lumetrax::Contour
