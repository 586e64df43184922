// The trapezoid sum that nint(sin(x)*x^2, x, 0, 1) computes at scan quality 10^6, as a plain
// compiled loop: what a numeric scan would cost with nothing but the arithmetic. With "--ns" it
// prints the nanoseconds per sample of the loop alone instead of the sum.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

double formula(double t) {
    return std::sin(t) * std::pow(t, 2);
}

double integral(long samples) {
    double t = 0;
    const double bound = 1;
    const double step = (bound - t) / static_cast<double>(samples);
    double prev = formula(t);
    double sum = 0;
    while (t + 1e-8 <= bound) {
        t = t + step;
        double y = formula(t);
        sum = (y - prev) * step * 0.5 + (prev * step + sum);
        prev = y;
    }
    return sum;
}

} // namespace

int main(int argc, char** argv) {
    constexpr long kSamples = 1000000;
    if (argc > 1 && std::strcmp(argv[1], "--ns") == 0) {
        auto start = std::chrono::steady_clock::now();
        volatile double sum = integral(kSamples);
        auto end = std::chrono::steady_clock::now();
        (void)sum;
        std::chrono::duration<double, std::nano> elapsed = end - start;
        std::printf("%.1f\n", elapsed.count() / kSamples);
        return 0;
    }
    std::printf("%.10f\n", integral(kSamples));
    return 0;
}
