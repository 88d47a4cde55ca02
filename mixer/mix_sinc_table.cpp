#include "mixer/mix_sinc_table.h"

#include <cmath>
#include <vector>

namespace {
// The band's largest step and its phases. Wider bands read more taps (the base taps times the
// step, so that the transition band stays as wide at the output rate) and need fewer phases:
// their content lies at most 1/step of the sample's Nyquist frequency, so a coarser phase moves
// it as little.
struct SincBandPlan {
    double MaxStep;
    uint32_t Taps;
    uint32_t PhaseBits;
};
constexpr SincBandPlan SincPlans[ZSS_SINC_BANDS] = {
    {1.0, 16, 11}, {1.5, 24, 10}, {2.0, 32, 10}, {3.0, 48, 9}, {4.0, 64, 9}, {6.0, 96, 8}, {8.0, 128, 8},
};
// About 96 dB of stop-band attenuation for a Kaiser window.
constexpr double KaiserBeta = 9.6;

double BesselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 64 && term > sum * 1e-17; ++k) {
        const double half = x / (2.0 * k);
        term *= half * half;
        sum += term;
    }
    return sum;
}

struct SincTables {
    std::vector<float> Storage;
    ZSS_SincBand Bands[ZSS_SINC_BANDS];

    SincTables() {
        std::size_t total = 0;
        for (const SincBandPlan& plan : SincPlans) total += std::size_t{plan.Taps} << plan.PhaseBits;
        Storage.resize(total);
        const double norm = 1.0 / BesselI0(KaiserBeta);
        float* at = Storage.data();
        for (uint32_t b = 0; b < ZSS_SINC_BANDS; ++b) {
            const SincBandPlan& plan = SincPlans[b];
            const uint32_t phases = 1u << plan.PhaseBits;
            const double cutoff = 1.0 / plan.MaxStep;  // of the sample's Nyquist frequency
            const double half = plan.Taps / 2.0;
            Bands[b] = ZSS_SincBand{static_cast<uint64_t>(plan.MaxStep * 65536.0), plan.Taps, 16 - plan.PhaseBits, at};
            std::vector<double> row(plan.Taps);
            for (uint32_t k = 0; k < phases; ++k) {
                const double fraction = static_cast<double>(k) / phases;
                double sum = 0;
                for (uint32_t j = 0; j < plan.Taps; ++j) {
                    const double d = (static_cast<double>(j) - (half - 1.0)) - fraction;
                    const double x = d / half;
                    const double window = x * x < 1.0 ? BesselI0(KaiserBeta * std::sqrt(1.0 - x * x)) * norm : 0.0;
                    const double t = M_PI * cutoff * d;
                    const double sinc = d == 0.0 ? 1.0 : std::sin(t) / t;
                    row[j] = cutoff * sinc * window;
                    sum += row[j];
                }
                // Unity gain at every phase: a constant level stays constant.
                for (uint32_t j = 0; j < plan.Taps; ++j) at[j] = static_cast<float>(row[j] / sum);
                at += plan.Taps;
            }
        }
    }
};
}  // namespace

const ZSS_SincBand* ZSS_SincBands() {
    static const SincTables tables;
    return tables.Bands;
}

const ZSS_SincBand& ZSS_SincBandFor(const ZSS_SincBand* bands, uint64_t step) {
    for (uint32_t b = 0; b + 1 < ZSS_SINC_BANDS; ++b)
        if (step <= bands[b].MaxStep) return bands[b];
    return bands[ZSS_SINC_BANDS - 1];
}
