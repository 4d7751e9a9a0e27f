// JCAMPParser::parse on a 65,536-point spectrum in DIF form (target: under 20 ms), beside the same
// spectrum in plain form and a bare from_chars pass over the plain text as the floor. The process
// keeps freed memory as the application does (HeapPolicy::apply at start): with the C library's
// defaults each parse maps its megabytes of cells afresh, and the first touch of those pages costs
// more than the parse on machines where it is dear.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/import/JCAMPParser.hpp"
#include "core/model/HeapPolicy.hpp"

using namespace lumetrax;

namespace {

const bool heapPolicyApplied = (HeapPolicy::apply(), true);

constexpr int points = 65536;
constexpr int perLine = 10;

// Two bands on a sloping baseline with a little ripple, as whole numbers of file units.
std::vector<long> spectrum() {
    std::vector<long> y(points);
    for (int j = 0; j < points; ++j) {
        double t = static_cast<double>(j) / points;
        double v = 2000 * std::exp(-std::pow((t - 0.3) / 0.01, 2)) + 900 * std::exp(-std::pow((t - 0.7) / 0.03, 2)) +
                   150 * t + 7 * std::sin(j * 0.37);
        y[static_cast<std::size_t>(j)] = std::lround(v);
    }
    return y;
}

std::string header() {
    return "##TITLE= BENCHMARK SPECTRUM\n##JCAMP-DX= 4.24\n##XUNITS= 1/CM\n##YUNITS= ABSORBANCE\n##XFACTOR= 1\n"
           "##YFACTOR= 0.001\n##FIRSTX= 0\n##LASTX= " +
           std::to_string(points - 1) + "\n##NPOINTS= " + std::to_string(points) + "\n##XYDATA= (X++(Y..Y))\n";
}

// One character of a set for the leading digit of a value, then its other digits.
void compressed(std::string& out, long value, const char* positive, const char* negative, char zero) {
    if (value == 0) {
        out += zero;
        return;
    }
    std::string digits = std::to_string(std::labs(value));
    out += (value > 0 ? positive : negative)[digits[0] - '1'];
    out.append(digits, 1);
}

// DIF form with a Y check value opening every line after the first, and a closing check line.
std::string difFile() {
    auto y = spectrum();
    std::string text = header();
    for (int start = 0; start < points; start += perLine) {
        int first = start == 0 ? 0 : start - 1;
        int end = std::min(points, start + perLine);
        text += std::to_string(first);
        compressed(text, y[static_cast<std::size_t>(first)], "ABCDEFGHI", "abcdefghi", '@');
        for (int j = first + 1; j < end; ++j)
            compressed(text, y[static_cast<std::size_t>(j)] - y[static_cast<std::size_t>(j - 1)], "JKLMNOPQR",
                       "jklmnopqr", '%');
        text += '\n';
    }
    text += std::to_string(points - 1);
    compressed(text, y.back(), "ABCDEFGHI", "abcdefghi", '@');
    return text + "\n##END=\n";
}

std::string plainFile() {
    auto y = spectrum();
    std::string text = header();
    for (int start = 0; start < points; start += perLine) {
        text += std::to_string(start);
        for (int j = start; j < std::min(points, start + perLine); ++j)
            text += ' ' + std::to_string(y[static_cast<std::size_t>(j)]);
        text += '\n';
    }
    return text + "##END=\n";
}

void parsePass(benchmark::State& state, const std::string& text) {
    std::size_t rows = 0;
    for (auto _ : state) {
        Worksheet sheet = JCAMPParser::parse(text, "bench");
        rows = sheet.rowCount();
        benchmark::DoNotOptimize(sheet);
    }
    // A file that lost points would be fast for the wrong reason.
    if (rows != points) state.SkipWithError("wrong number of points");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

}  // namespace

static void BM_FromChars_Plain(benchmark::State& state) {
    static const std::string text = plainFile();
    for (auto _ : state) {
        double sum = 0;
        const char* p = text.data() + text.find("))\n") + 3;
        const char* end = text.data() + text.size();
        while (p < end) {
            while (p < end && (*p == ' ' || *p == '\n')) ++p;
            double v = 0;
            auto result = std::from_chars(p, end, v);
            sum += v;
            p = result.ptr == p ? p + 1 : result.ptr;
        }
        benchmark::DoNotOptimize(sum);
    }
}

static void BM_Parse_Plain(benchmark::State& state) {
    static const std::string text = plainFile();
    parsePass(state, text);
}

static void BM_Parse_DIF(benchmark::State& state) {
    static const std::string text = difFile();
    parsePass(state, text);
}

BENCHMARK(BM_FromChars_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_DIF)->Unit(benchmark::kMillisecond);
