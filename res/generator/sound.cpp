// The loop sound: two barks of a medium-sized dog, and exact silence around and
// between them, so that nothing but the barks comes and goes as the clip
// repeats. The clip starts and ends on the silent level 128, so the loop wraps
// without a click.
//
// A bark is made as a voice is: glottal pulses, each with its own period and
// strength (jitter and shimmer, and now and then every other pulse weaker and
// later, which gives a bark its rough subharmonic), breath noise that rides on
// the pulses, and a rush of air as the mouth snaps open; all of it goes through
// the same four resonances of the throat and mouth, so the onset's noise is the
// voice's own, the lower two gliding with the jaw from "wo" to an open "OF".
// A bark is a burst: up in 3 ms and at its loudest a few milliseconds in, then
// a voiced body that falls steadily by about 20 dB, then a breathy tail of
// 45-50 ms in which the folds stop and the breath fades to nothing on a half
// cosine. The pitch rises fast to its height a quarter of the way in and falls
// from there, wavering a little on a curve of its own for each bark. The
// resonances rise as the jaw opens over the first 20 ms and fall as it closes.
//
// 8-bit samples have about 48 dB between full scale and their noise: the loudest
// peak is set a little under full scale, so that nothing clips, and the body of
// a bark sits about 15 dB under it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "assets.h"

namespace gen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep = 1.0 / kSampleRate;

// A value that rises from `from` to `peak` by `at` (0..1 through the bark),
// holds it until `until`, and moves on to `to` by the end.
struct Glide {
    double from, peak, to, at, until;
    double operator()(double t) const
    {
        if (t < at)
            return from + (peak - from) * std::sin(0.5 * kPi * t / at);
        if (t < until)
            return peak;
        return peak + (to - peak) * std::sin(0.5 * kPi * (t - until) / (1.0 - until));
    }
};

struct Bark {
    double start;      // seconds
    Glide pitch;       // Hz
    Glide f1, f2;      // the two lowest resonances, Hz: the vowel
    Glide f3, f4;      // the upper two, moving a little with the jaw
    double jitter;     // spread of each period against the pitch
    double shimmer;    // spread of each pulse's strength
    double roughness;  // 0..1: how often and how far every other pulse falls back
    double breath;     // breath noise beside the voice
    double onset;      // the rush of air at the start, against the voice
    double air;        // the upper resonances against the lower
    double wander;     // depth of the pitch's slow waver, against the pitch
    double core;       // ms at the peak before the decay sets in
    double body;       // ms of the voiced decay after it
    double decay;      // dB the voice falls by over the body
    double close;      // ms of the breathy tail that fades to nothing
    double level;      // the bark's peak, against full scale
    std::uint64_t seed;
};

// A two-pole resonance with unit gain at 0 Hz, its frequency free to move:
// in a chain they give a voice's natural fall of the upper harmonics.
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
    constexpr double kOpen = 0.55, kClose = 0.12;
    if (phase < kOpen)
        return 0.5 * (1.0 - std::cos(kPi * phase / kOpen));
    if (phase < kOpen + kClose)
        return std::cos(0.5 * kPi * (phase - kOpen) / kClose);
    return 0.0;
}

// Roughly normal, mean 0 and spread 1: the sum of three uniform draws.
double spread(Rng& rng)
{
    return (rng.signed_unit() + rng.signed_unit() + rng.signed_unit()) * 1.0;
}

std::vector<double> synthesize_bark(const Bark& bark)
{
    Rng rng(bark.seed);
    const int count = static_cast<int>((bark.core + bark.body + bark.close) * 0.001 * kSampleRate);
    std::vector<double> out(count);
    Resonator r1, r2, r3, r4;
    double phase = 1.0, period = 1.0, gain = 1.0, flow_before = 0.0;
    double rough_now = 0.0, rough_goal = 0.0;
    double noise_lp = 0.0, source_before = 0.0, lp1 = 0.0, lp2 = 0.0;
    int pulse = 0;
    const double smooth = 1.0 - std::exp(-2.0 * kPi * 5500.0 * kStep);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / count;  // 0..1 through the bark
        const double ms = i * 1000.0 * kStep;

        // A new glottal pulse: its own period and strength. The roughness comes
        // and goes in spells; while it is on, every other pulse is weaker and later.
        if (phase >= 1.0) {
            phase -= 1.0;
            ++pulse;
            if (pulse % 3 == 0)
                rough_goal = std::clamp(bark.roughness * (0.55 + 0.6 * rng.signed_unit()), 0.0, 1.0);
            rough_now += 0.5 * (rough_goal - rough_now);
            const bool second = pulse % 2 == 0;
            period = (1.0 + bark.jitter * spread(rng)) * (second ? 1.0 + 0.22 * rough_now : 1.0);
            gain = std::max(0.2, (1.0 + bark.shimmer * spread(rng)) * (second ? 1.0 - 0.55 * rough_now : 1.0));
        }
        // The pitch wavers slowly about its contour, on a curve of its own for each bark.
        const double waver =
            1.0 + bark.wander * std::sin(2.0 * kPi * (ms / 37.0 + 0.13 * static_cast<double>(bark.seed & 7))) +
            0.5 * bark.wander * std::sin(2.0 * kPi * ms / 23.0);
        phase += bark.pitch(t) * waver * kStep / period;
        const double flow = glottal_flow(std::min(phase, 1.0)) * gain;
        const double voice = (flow - flow_before) * 9.0;  // what leaves the lips: the flow's rate of change
        flow_before = flow;

        // Breath noise, stronger while the folds are open and as the bark tires,
        // and a rush of it in the first 20 ms as the mouth snaps open.
        const double noise = rng.signed_unit();
        noise_lp += 0.6 * (noise - noise_lp);
        const double rush = bark.onset * std::exp(-ms / 7.0);
        const double closing = ms - bark.core - bark.body;
        const double released = std::clamp(closing / bark.close, 0.0, 1.0);
        const double breath = noise_lp * (bark.breath * (0.3 + flow) * (0.8 + 0.6 * t + 3.5 * released) + rush);

        // The jaw's two resonances in a chain; the upper two beside them, fed the
        // source's edges, so that the sound keeps some air up to 4 kHz.
        // In the tail the folds stop and only breath is left.
        const double voiced = 0.5 + 0.5 * std::cos(kPi * std::min(1.0, 1.6 * released));
        const double source = voice * voiced + breath;
        double v = r1.step(source, bark.f1(t), 160.0 + 120.0 * t);
        v = r2.step(v, bark.f2(t), 200.0);
        const double edge = source - source_before;
        source_before = source;
        v += bark.air * (r3.step(edge, bark.f3(t), 350.0) + 0.7 * r4.step(edge, bark.f4(t), 450.0));

        // Up in 3 ms; after the core the level falls steadily in dB through the
        // body and on into the tail, which a half cosine takes to nothing.
        const double attack = 1.0 - std::exp(-ms / 1.0);
        const double db = -bark.decay * std::max(0.0, ms - bark.core) / bark.body;
        const double close = 0.5 + 0.5 * std::cos(kPi * released);
        const double x = v * attack * std::pow(10.0, db / 20.0) * close;
        // Above 5 kHz a dog's bark has little.
        lp1 += smooth * (x - lp1);
        lp2 += smooth * (lp1 - lp2);
        out[i] = lp2;
    }
    double peak = 1e-12;
    for (double x : out)
        peak = std::max(peak, std::abs(x));
    for (double& x : out)
        x *= bark.level / peak;
    return out;
}

}  // namespace

std::vector<std::uint8_t> synthesize_loop()
{
    // The part that sounds ends here; everything after it is exact silence.
    constexpr int kSoundEnd = 11789;
    std::vector<double> wave(kSampleCount, 0.0);

    // "Wo-OF": the jaw opens as the pitch rises and closes as it falls; then a
    // shorter one of the same dog, a little higher, that falls away sooner.
    const Bark barks[] = {
        {.start = 0.034,
         .pitch = {400, 530, 340, 0.28, 0.28},
         .f1 = {460, 800, 500, 0.2, 0.5},
         .f2 = {1250, 1700, 1300, 0.2, 0.5},
         .f3 = {2450, 2800, 2500, 0.2, 0.5},
         .f4 = {3350, 3700, 3400, 0.2, 0.5},
         .jitter = 0.04,
         .shimmer = 0.15,
         .roughness = 0.6,
         .breath = 1.2,
         .onset = 3.0,
         .air = 0.5,
         .wander = 0.03,
         .core = 6.0,
         .body = 100.0,
         .decay = 21.0,
         .close = 50.0,
         .level = 0.80,
         .seed = 0x0b0a'0001ull},
        {.start = 0.365,
         .pitch = {460, 600, 390, 0.24, 0.24},
         .f1 = {520, 860, 560, 0.2, 0.45},
         .f2 = {1350, 1800, 1400, 0.2, 0.45},
         .f3 = {2650, 3000, 2700, 0.2, 0.45},
         .f4 = {3550, 3900, 3600, 0.2, 0.45},
         .jitter = 0.05,
         .shimmer = 0.16,
         .roughness = 0.6,
         .breath = 1.25,
         .onset = 3.0,
         .air = 0.42,
         .wander = 0.035,
         .core = 5.0,
         .body = 76.0,
         .decay = 21.0,
         .close = 45.0,
         .level = 0.85,
         .seed = 0x0b0a'0002ull},
    };
    for (const Bark& b : barks) {
        const std::vector<double> bark = synthesize_bark(b);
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
