#include "tools/synth/sound_meter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace sw::meter {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr size_t window400 = rate * 4 / 10;

struct Biquad {
    double b0, b1, b2, a1, a2;
};

// Runs the stages in turn; a loop first goes round once to settle them.
std::vector<double> filter(const std::vector<double>& x, const std::vector<Biquad>& stages, bool cyclic) {
    std::vector<double> y = x;
    for (const Biquad& f : stages) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        auto pass = [&](std::vector<double>& v) {
            for (double& s : v) {
                double out = f.b0 * s + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
                x2 = x1, x1 = s, y2 = y1, y1 = out;
                s = out;
            }
        };
        if (cyclic) {
            std::vector<double> warm = y;
            pass(warm);
        }
        pass(y);
    }
    return y;
}

Biquad highPassStage(double hz, double q) {
    const double w = 2 * pi * hz / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

double lufs(double meanSquare) { return meanSquare > 0 ? -0.691 + 10 * std::log10(meanSquare) : -200.0; }

std::vector<double> prefixOfSquares(const std::vector<double>& y) {
    std::vector<double> p(y.size() + 1, 0.0);
    for (size_t i = 0; i < y.size(); ++i) p[i + 1] = p[i] + y[i] * y[i];
    return p;
}

void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * pi / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

} // namespace

std::vector<double> kWeighted(const std::vector<double>& x, bool cyclic) {
    // The weighting's analogue shapes, set for this rate.
    const double shelfHz = 1681.974450955533, shelfDb = 3.999843853973347, shelfQ = 0.7071752369554196;
    const double cutHz = 38.13547087602444, cutQ = 0.5003270373238773;
    double k = std::tan(pi * shelfHz / rate);
    const double vh = std::pow(10.0, shelfDb / 20), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / shelfQ + k * k;
    const Biquad shelf{(vh + vb * k / shelfQ + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / shelfQ + k * k) / a0,
                       2 * (k * k - 1) / a0, (1 - k / shelfQ + k * k) / a0};
    k = std::tan(pi * cutHz / rate);
    a0 = 1 + k / cutQ + k * k;
    const Biquad cut{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / cutQ + k * k) / a0};
    return filter(x, {shelf, cut}, cyclic);
}

double momentaryMax(const std::vector<double>& x) {
    const std::vector<double> p = prefixOfSquares(kWeighted(x, false));
    const size_t n = x.size();
    double best = 0;
    if (n <= window400) return lufs(p[n] / double(window400));
    for (size_t start = 0; start + window400 <= n; ++start) best = std::max(best, p[start + window400] - p[start]);
    return lufs(best / double(window400));
}

double integrated(const std::vector<double>& x) {
    const std::vector<double> p = prefixOfSquares(kWeighted(x, true));
    const size_t n = x.size();
    if (n == 0) return -200.0;
    // Blocks wrap round the seam; a loop shorter than a block is one block.
    const size_t block = std::min(window400, n), hop = std::max<size_t>(block / 4, 1);
    std::vector<double> blocks;
    for (size_t start = 0; start < n; start += hop) {
        const size_t end = start + block;
        double sum = end <= n ? p[end] - p[start] : (p[n] - p[start]) + p[end - n];
        blocks.push_back(sum / double(block));
    }
    auto gatedMean = [&](double gate) {
        double sum = 0;
        size_t count = 0;
        for (double b : blocks)
            if (lufs(b) > gate) sum += b, ++count;
        return count ? sum / double(count) : 0.0;
    };
    const double absolute = gatedMean(-70.0);
    if (absolute <= 0) return -200.0;
    return lufs(gatedMean(lufs(absolute) - 10.0));
}

double truePeak(const std::vector<double>& x, bool cyclic) {
    // Blackman-windowed sinc, 48 taps per phase.
    constexpr int half = 24, factor = 4;
    std::vector<double> kernel[factor];
    for (int ph = 1; ph < factor; ++ph) {
        const double frac = double(ph) / factor;
        for (int j = -half + 1; j <= half; ++j) {
            const double t = j - frac; // distance from sample n + j to the point n + frac
            const double sinc = std::sin(pi * t) / (pi * t);
            const double u = pi * t / half; // -pi..pi across the window
            kernel[ph].push_back(sinc * (0.42 + 0.5 * std::cos(u) + 0.08 * std::cos(2 * u)));
        }
    }
    const long n = long(x.size());
    auto at = [&](long i) {
        if (i >= 0 && i < n) return x[size_t(i)];
        if (!cyclic || n == 0) return 0.0;
        return x[size_t(((i % n) + n) % n)];
    };
    double peak = samplePeak(x);
    for (long i = -1; i < n; ++i) {
        for (int ph = 1; ph < factor; ++ph) {
            double s = 0;
            for (int j = -half + 1; j <= half; ++j) s += at(i + j) * kernel[ph][size_t(j + half - 1)];
            peak = std::max(peak, std::fabs(s));
        }
    }
    return peak;
}

double samplePeak(const std::vector<double>& x) {
    double peak = 0;
    for (double s : x) peak = std::max(peak, std::fabs(s));
    return peak;
}

double mean(const std::vector<double>& x) {
    double sum = 0;
    for (double s : x) sum += s;
    return x.empty() ? 0.0 : sum / double(x.size());
}

Bands bands(const std::vector<double>& x) {
    size_t n = 1;
    while (n < x.size()) n <<= 1;
    std::vector<std::complex<double>> a(n);
    std::copy(x.begin(), x.end(), a.begin());
    fft(a);
    Bands b;
    double total = 0;
    for (size_t k = 0; k < n; ++k) {
        const double hz = double(std::min(k, n - k)) * rate / double(n), e = std::norm(a[k]);
        total += e;
        if (hz < 20) b.below20 += e;
        if (hz < 100) b.below100 += e;
        if (hz > 8000) b.above8k += e;
        if (hz > 12000) b.above12k += e;
    }
    if (total > 0) b.below20 /= total, b.below100 /= total, b.above8k /= total, b.above12k /= total;
    return b;
}

std::vector<double> highPass(const std::vector<double>& x, double hz, int order, bool cyclic) {
    std::vector<Biquad> stages;
    stages.reserve(static_cast<size_t>(order / 2));
    for (int k = 0; k < order / 2; ++k)
        stages.push_back(highPassStage(hz, 1 / (2 * std::cos(pi * (2 * k + 1) / (2 * order)))));
    return filter(x, stages, cyclic);
}

double speakerLoss(const std::vector<double>& x, bool loop) {
    const std::vector<double> small = highPass(x, 200, 4, loop);
    return loop ? integrated(x) - integrated(small) : momentaryMax(x) - momentaryMax(small);
}

std::vector<double> readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t i) { return uint32_t(d[i] | d[i + 1] << 8 | d[i + 2] << 16 | uint32_t(d[i + 3]) << 24); };
    auto u16 = [&](size_t i) { return uint16_t(d[i] | d[i + 1] << 8); };
    std::vector<double> out;
    if (d.size() < 12 || std::string(d.begin(), d.begin() + 4) != "RIFF") return out;
    bool format = false;
    for (size_t i = 12; i + 8 <= d.size();) {
        const std::string id(d.begin() + long(i), d.begin() + long(i) + 4);
        const size_t size = u32(i + 4);
        if (i + 8 + size > d.size()) return {};
        if (id == "fmt " && size >= 16)
            format = u16(i + 8) == 1 && u16(i + 10) == 1 && u32(i + 12) == uint32_t(rate) && u16(i + 22) == 16;
        else if (id == "data" && format)
            for (size_t k = 0; k + 1 < size; k += 2) out.push_back(int16_t(u16(i + 8 + k)) / 32767.0);
        i += 8 + size + (size & 1);
    }
    return out;
}

double toDb(double linear) { return linear > 0 ? 20 * std::log10(linear) : -200.0; }

double volumeDb(int volume) { return volume >= 100 ? 0.0 : toDb(volume / 100.0); }

} // namespace sw::meter
