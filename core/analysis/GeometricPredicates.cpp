// The exact stage of the geometric predicates: every coordinate is an integer multiple of a power
// of two, so after scaling all of them by the smallest such power the determinants are integer
// polynomials, evaluated here without rounding in a fixed-capacity signed integer.
#include "core/analysis/GeometricPredicates.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace lumetrax::GeometricPredicates {

namespace detail {

namespace {

// A double as mantissa · 2^exponent with an odd mantissa (or zero).
struct Dyadic {
    std::int64_t mantissa = 0;
    int exponent = 0;
};

Dyadic dyadic(double v) {
    if (v == 0) return {};
    int e = 0;
    const double f = std::frexp(v, &e);  // v = f · 2^e, 1/2 ≤ |f| < 1, subnormals included
    auto m = static_cast<std::int64_t>(std::ldexp(f, 53));
    int exponent = e - 53;
    const int zeros = __builtin_ctzll(static_cast<unsigned long long>(m < 0 ? -m : m));
    m >>= zeros;  // exact: the bits shifted out are zero, for either sign
    return {m, exponent + zeros};
}

// Signed magnitude with little-endian 64-bit limbs. The capacity covers the stretched in-circle
// determinant of any finite points: one coordinate spans at most 2^971 … 2^-1074 plus a 53-bit
// mantissa (2098 bits), a difference one bit more, a product of six differences six times that,
// and a sum of three such products two bits more: 12597 bits, 197 limbs.
class ExactInteger {
public:
    static constexpr int kLimbs = 200;

    ExactInteger() = default;
    ExactInteger(const ExactInteger& other) : size_(other.size_), negative_(other.negative_) {
        std::copy(other.limb_, other.limb_ + size_, limb_);
    }
    ExactInteger& operator=(const ExactInteger& other) {
        size_ = other.size_;
        negative_ = other.negative_;
        std::copy(other.limb_, other.limb_ + size_, limb_);
        return *this;
    }

    // d scaled by 2^-base; base is at most the exponent of d, so the result is an integer.
    static ExactInteger from(const Dyadic& d, int base) {
        ExactInteger r;
        if (d.mantissa == 0) return r;
        const auto magnitude = static_cast<std::uint64_t>(d.mantissa < 0 ? -d.mantissa : d.mantissa);
        const int shift = d.exponent - base;
        const int whole = shift / 64, bits = shift % 64;
        std::fill(r.limb_, r.limb_ + whole + 2, 0);
        r.limb_[whole] = magnitude << bits;
        if (bits != 0) r.limb_[whole + 1] = magnitude >> (64 - bits);
        r.size_ = whole + 2;
        r.negative_ = d.mantissa < 0;
        r.trim();
        return r;
    }

    int sign() const { return size_ == 0 ? 0 : (negative_ ? -1 : 1); }

    friend ExactInteger operator-(const ExactInteger& a, const ExactInteger& b) { return add(a, b, true); }
    friend ExactInteger operator+(const ExactInteger& a, const ExactInteger& b) { return add(a, b, false); }

    friend ExactInteger operator*(const ExactInteger& a, const ExactInteger& b) {
        ExactInteger r;
        if (a.size_ == 0 || b.size_ == 0) return r;
        r.size_ = a.size_ + b.size_;
        std::fill(r.limb_, r.limb_ + r.size_, 0);
        for (int i = 0; i < a.size_; ++i) {
            unsigned __int128 carry = 0;
            for (int j = 0; j < b.size_; ++j) {
                const unsigned __int128 t =
                    static_cast<unsigned __int128>(a.limb_[i]) * b.limb_[j] + r.limb_[i + j] + carry;
                r.limb_[i + j] = static_cast<std::uint64_t>(t);
                carry = t >> 64;
            }
            r.limb_[i + b.size_] = static_cast<std::uint64_t>(carry);
        }
        r.negative_ = a.negative_ != b.negative_;
        r.trim();
        return r;
    }

private:
    static ExactInteger add(const ExactInteger& a, const ExactInteger& b, bool negateB) {
        const bool bNegative = negateB ? !b.negative_ : b.negative_;
        ExactInteger r;
        if (a.negative_ == bNegative) {
            const int n = std::max(a.size_, b.size_);
            std::uint64_t carry = 0;
            for (int i = 0; i < n; ++i) {
                const std::uint64_t x = i < a.size_ ? a.limb_[i] : 0, y = i < b.size_ ? b.limb_[i] : 0;
                const std::uint64_t s = x + y;
                const std::uint64_t c1 = s < x ? 1 : 0;
                r.limb_[i] = s + carry;
                carry = c1 + (r.limb_[i] < s ? 1 : 0);
            }
            r.limb_[n] = carry;
            r.size_ = n + 1;
            r.negative_ = a.negative_;
        } else {
            const bool aLarger = compareMagnitude(a, b) >= 0;
            const ExactInteger& big = aLarger ? a : b;
            const ExactInteger& small = aLarger ? b : a;
            std::uint64_t borrow = 0;
            for (int i = 0; i < big.size_; ++i) {
                const std::uint64_t x = big.limb_[i], y = i < small.size_ ? small.limb_[i] : 0;
                const std::uint64_t d = x - y;
                const std::uint64_t b1 = x < y ? 1 : 0;
                r.limb_[i] = d - borrow;
                borrow = b1 + (d < borrow ? 1 : 0);
            }
            r.size_ = big.size_;
            r.negative_ = aLarger ? a.negative_ : bNegative;
        }
        r.trim();
        return r;
    }

    static int compareMagnitude(const ExactInteger& a, const ExactInteger& b) {
        if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
        for (int i = a.size_ - 1; i >= 0; --i)
            if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
        return 0;
    }

    void trim() {
        while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
        if (size_ == 0) negative_ = false;
    }

    int size_ = 0;
    bool negative_ = false;
    std::uint64_t limb_[kLimbs];  // only the first size_ are meaningful
};

// The smallest exponent among the non-zero values, so that every value is an integer multiple of
// 2 to that power.
int commonBase(std::initializer_list<Dyadic> values) {
    int base = std::numeric_limits<int>::max();
    for (const Dyadic& e : values)
        if (e.mantissa != 0) base = std::min(base, e.exponent);
    return base == std::numeric_limits<int>::max() ? 0 : base;
}

}  // namespace

// Orientation and the stretched in-circle determinant are homogeneous in the x coordinates and
// in the y coordinates separately, so each axis gets its own power of two and its integers stay
// as short as that axis allows.
int orientationExact(double ax, double ay, double bx, double by, double cx, double cy) {
    const Dyadic x[3] = {dyadic(ax), dyadic(bx), dyadic(cx)}, y[3] = {dyadic(ay), dyadic(by), dyadic(cy)};
    const int xBase = commonBase({x[0], x[1], x[2]}), yBase = commonBase({y[0], y[1], y[2]});
    ExactInteger X[3], Y[3];
    for (int i = 0; i < 3; ++i) X[i] = ExactInteger::from(x[i], xBase), Y[i] = ExactInteger::from(y[i], yBase);
    return ((X[0] - X[2]) * (Y[1] - Y[2]) - (Y[0] - Y[2]) * (X[1] - X[2])).sign();
}

// The lift of a point is (x − x0)² / w² + (y − y0)² / h² with w, h the box's extents; the
// determinant is taken times w²h², which leaves the lift h²(x − x0)² + w²(y − y0)² in integers.
int inCircleExact(const UnitSquare& box, double ax, double ay, double bx, double by, double cx, double cy, double dx,
                  double dy) {
    const Dyadic x[6] = {dyadic(ax), dyadic(bx), dyadic(cx), dyadic(dx), dyadic(box.x0), dyadic(box.x1)};
    const Dyadic y[6] = {dyadic(ay), dyadic(by), dyadic(cy), dyadic(dy), dyadic(box.y0), dyadic(box.y1)};
    const int xBase = commonBase({x[0], x[1], x[2], x[3], x[4], x[5]});
    const int yBase = commonBase({y[0], y[1], y[2], y[3], y[4], y[5]});
    ExactInteger X[6], Y[6];
    for (int i = 0; i < 6; ++i) X[i] = ExactInteger::from(x[i], xBase), Y[i] = ExactInteger::from(y[i], yBase);
    const ExactInteger w = X[5] - X[4], h = Y[5] - Y[4];
    const ExactInteger w2 = w * w, h2 = h * h;
    const ExactInteger adx = X[0] - X[3], ady = Y[0] - Y[3];
    const ExactInteger bdx = X[1] - X[3], bdy = Y[1] - Y[3];
    const ExactInteger cdx = X[2] - X[3], cdy = Y[2] - Y[3];
    const ExactInteger alift = h2 * (adx * adx) + w2 * (ady * ady);
    const ExactInteger blift = h2 * (bdx * bdx) + w2 * (bdy * bdy);
    const ExactInteger clift = h2 * (cdx * cdx) + w2 * (cdy * cdy);
    const ExactInteger det =
        alift * (bdx * cdy - cdx * bdy) + blift * (cdx * ady - adx * cdy) + clift * (adx * bdy - bdx * ady);
    return det.sign();
}

}  // namespace detail

UnitSquare UnitSquare::of(double x0, double x1, double y0, double y1) {
    UnitSquare box{x0, x1, y0, y1, 1, true};
    const double r = (x1 - x0) / (y1 - y0);
    box.ratio = r * r;
    // The filter's bound counts on a ratio with a small relative error: no overflow on the way
    // and no result near the subnormal range.
    box.filtered = box.ratio > 0x1p-900 && box.ratio < 0x1p900;
    return box;
}

}  // namespace lumetrax::GeometricPredicates
