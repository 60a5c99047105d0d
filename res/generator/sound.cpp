// The loop sound: two barks of a medium-sized dog over a faint breath of noise,
// then silence. The clip starts and ends on the silent level 128, so the loop
// wraps without a click.
//
// A bark is made as a voice is: a train of glottal pulses whose pitch wanders
// (jitter, and every other pulse weaker and later, which gives the rough
// subharmonic of a bark), breath noise that rides on the pulses, and a noisy
// burst as the mouth snaps open; all of it through four resonances of the
// throat and mouth that glide from a closed "wo" to an open "OF".
#include <algorithm>
#include <cmath>
#include <vector>

#include "assets.h"

namespace gen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep = 1.0 / kSampleRate;

// A value that moves from `from` through `peak` (at `at`, 0..1) to `to`.
struct Glide {
    double from, peak, to, at;
    double operator()(double t) const
    {
        return t < at ? from + (peak - from) * std::sin(0.5 * kPi * t / at)
                      : peak + (to - peak) * (1.0 - std::cos(0.5 * kPi * (t - at) / (1.0 - at)));
    }
};

struct Bark {
    double start, length;  // seconds
    Glide pitch;           // Hz
    Glide f1, f2;          // the two lowest resonances, Hz: the vowel
    double f3, f4;
    double roughness;      // 0..1: how much weaker and later every other pulse is
    double jitter;         // relative pitch wander
    double breath;         // breath noise beside the voice
    double decay_from;     // 0..1: where the fall begins
    double burst;          // the opening burst's peak against the voice's
    double brightness;     // 0..1: how much the upper harmonics are lifted
    std::uint64_t seed;
};

// A two-pole resonance with unit gain at 0 Hz, its frequency free to move.
class Resonator {
public:
    double step(double x, double freq, double bandwidth)
    {
        const double c = -std::exp(-2.0 * kPi * bandwidth * kStep);
        const double b = 2.0 * std::exp(-kPi * bandwidth * kStep) * std::cos(2.0 * kPi * freq * kStep);
        const double y = (1.0 - b - c) * x + b * y1_ + c * y2_;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double y1_ = 0, y2_ = 0;
};

// The glottal flow through one period (phase 0..1): a slow opening and a sharp
// closure, which is where the voice's upper harmonics come from.
double glottal_flow(double phase)
{
    constexpr double kOpen = 0.5, kClose = 0.07;
    if (phase < kOpen)
        return 0.5 * (1.0 - std::cos(kPi * phase / kOpen));
    if (phase < kOpen + kClose)
        return std::cos(0.5 * kPi * (phase - kOpen) / kClose);
    return 0.0;
}

std::vector<double> synthesize_bark(const Bark& bark)
{
    Rng rng(bark.seed);
    const int count = static_cast<int>(bark.length * kSampleRate);
    std::vector<double> voiced(count), burst_part(count);
    Resonator r1, r2, r3, r4, burst_lo, burst_hi;
    double phase = 0.0, flow_before = 0.0, wander = 0.0, wander_target = 0.0;
    double period_scale = 1.0, pulse_gain = 1.0;
    int period = 0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / count;  // 0..1 through the bark
        const double ms = i * 1000.0 * kStep;

        // Pitch with a slow wander and a new small step at every period.
        if (i % 64 == 0)
            wander_target = rng.signed_unit();
        wander += 0.02 * (wander_target - wander);
        const double pitch = bark.pitch(t) * (1.0 + bark.jitter * wander);
        phase += pitch * kStep / period_scale;
        if (phase >= 1.0) {
            phase -= 1.0;
            ++period;
            // Every other pulse weaker and a little later: a subharmonic growl.
            const double rough = bark.roughness * std::min(1.0, t * 4.0);
            const bool odd = period % 2 == 1;
            pulse_gain = (odd ? 1.0 - 0.5 * rough : 1.0) * (1.0 + 0.12 * rng.signed_unit());
            period_scale = (odd ? 1.0 + 0.08 * rough : 1.0) * (1.0 + 0.5 * bark.jitter * rng.signed_unit());
        }
        const double flow = glottal_flow(phase) * pulse_gain;
        const double voice = (flow - flow_before) * 12.0;  // what leaves the lips: the flow's rate of change, against the breath
        flow_before = flow;

        // Breath noise, stronger while the folds are open.
        const double noise = rng.signed_unit();
        const double breath = noise * bark.breath * (0.35 + flow);

        // The mouth snapping open: a loud noisy burst in the first 12 ms.
        const double burst_env = ms < 12.0 ? std::min(1.0, ms / 1.0) * (1.0 - ms / 14.0) : 0.0;
        const double burst = burst_hi.step(noise, 2400.0, 1400.0) + 0.6 * burst_lo.step(noise, 1100.0, 700.0);

        double v = voice + breath;
        v = r1.step(v, bark.f1(t), 240.0);
        v = r2.step(v, bark.f2(t), 170.0);
        v = r3.step(v, bark.f3, 220.0);
        v = r4.step(v, bark.f4, 280.0);

        // A hard attack, a short full body, then a fast fall to nothing.
        const double attack = std::min(1.0, ms / 3.0);
        const double fall = t < bark.decay_from ? 1.0 : std::exp(-5.0 * (t - bark.decay_from) / (1.0 - bark.decay_from));
        const double tail = std::min(1.0, (count - 1 - i) / (0.006 * kSampleRate));
        voiced[i] = attack * fall * v * tail;
        burst_part[i] = burst_env * burst * tail;
    }
    // A small mouth radiates the upper harmonics strongly: lift them, twice.
    double before = 0.0, once_before = 0.0;
    for (double& v : voiced) {
        const double once = v - bark.brightness * before;
        before = v;
        v = once - 0.7 * once_before;
        once_before = once;
    }
    // The burst against the voice's peak; above 5 kHz a dog's bark has little.
    auto peak = [](const std::vector<double>& v) {
        double p = 1e-12;
        for (double x : v)
            p = std::max(p, std::abs(x));
        return p;
    };
    const double voice_gain = 1.0 / peak(voiced), burst_gain = bark.burst / peak(burst_part);
    std::vector<double> out(count);
    double lp1 = 0.0, lp2 = 0.0;
    const double a = 1.0 - std::exp(-2.0 * kPi * 5000.0 * kStep);
    for (int i = 0; i < count; ++i) {
        lp1 += a * (voiced[i] * voice_gain + burst_part[i] * burst_gain - lp1);
        lp2 += a * (lp1 - lp2);
        out[i] = lp2;
    }
    return out;
}

// Brings one bark to full scale: its smaller peak a little past it, the excess
// rounded off so that only the tips of the loudest waves reach the limits.
void drive_to_full_scale(std::vector<double>& bark)
{
    double high = 0.0, low = 0.0;
    for (double v : bark) {
        high = std::max(high, v);
        low = std::min(low, v);
    }
    const double gain = 1.3 / std::min(high, -low);
    constexpr double kKnee = 0.85, kTop = 1.03;
    for (double& v : bark) {
        const double y = v * gain;
        const double a = std::abs(y);
        const double shaped = a <= kKnee ? a : kKnee + (kTop - kKnee) * std::tanh((a - kKnee) / (kTop - kKnee));
        v = y < 0 ? -shaped : shaped;
    }
}

}  // namespace

std::vector<std::uint8_t> synthesize_loop()
{
    // The part that sounds ends here; everything after it is exact silence.
    constexpr int kSoundEnd = 11789;
    std::vector<double> wave(kSampleCount, 0.0);
    Rng rng(0x5eed'ba4cull);

    // A faint noise floor under the barks, faded in and out so that it starts
    // and stops without a step.
    double floor_lp = 0.0;
    for (int i = 0; i < kSoundEnd; ++i) {
        floor_lp += 0.2 * (rng.signed_unit() - floor_lp);
        const double fade = std::min({1.0, i / 400.0, (kSoundEnd - 1 - i) / 240.0});
        wave[i] = 0.025 * fade * floor_lp;
    }
    // "Wo-OF": a longer bark rising and then falling; "ruff": a shorter, higher,
    // rougher one that falls from its start.
    const Bark barks[] = {
        {0.034, 0.150, {470, 700, 390, 0.22}, {480, 980, 640, 0.35}, {900, 1650, 1150, 0.4}, 2700, 3700,
         0.45, 0.08, 0.9, 0.42, 0.8, 0.9, 0x0b0a'0001ull},
        {0.365, 0.112, {760, 700, 390, 0.08}, {560, 900, 560, 0.25}, {1100, 1900, 1200, 0.3}, 2950, 3900,
         0.65, 0.09, 0.8, 0.3, 0.7, 0.92, 0x0b0a'0002ull},
    };
    for (const Bark& b : barks) {
        std::vector<double> bark = synthesize_bark(b);
        drive_to_full_scale(bark);
        const int first = static_cast<int>(b.start * kSampleRate);
        for (std::size_t i = 0; i < bark.size(); ++i)
            wave[first + i] += bark[i];
    }

    std::vector<std::uint8_t> samples(kSampleCount, 128);
    for (int i = 0; i < kSoundEnd; ++i) {
        const double v = std::clamp(wave[i], -1.0, 1.0);
        // 128 is silence; full scale is 0 below it and 255 above.
        const double level = v < 0 ? 128.0 + 128.0 * v : 128.0 + 127.0 * v;
        samples[i] = static_cast<std::uint8_t>(std::lround(level));
    }
    return samples;
}

}  // namespace gen
