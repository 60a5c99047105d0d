// The loop sound: two barks of a medium-sized dog, and exact silence around and
// between them, so that nothing but the barks comes and goes as the clip
// repeats. The clip starts and ends on the silent level 128, so the loop wraps
// without a click.
//
// A bark is made as a voice is: glottal pulses, each with its own period and
// strength (jitter and shimmer, and in spells every other pulse weaker and
// later, which gives a bark its rough subharmonic), breath noise that rides on
// the pulses, and a rush of air as the mouth opens; all of it goes through the
// resonances of the chest, the throat and the mouth, so that the onset's noise
// is the voice's own. The resonances are the dog's, the same in both barks
// whatever the pitch: they rise a little as the jaw drops over the first 25 ms
// and sink as it closes. The pitch rises a semitone or two to its height and
// falls by about a third, early in the first bark and late in the second,
// wandering a little 20-40 times a second, and the voice breaks into a rough
// patch now and then.
//
// The level rises over 5-7 ms, sinks by a few dB just after the peak and holds
// a body of 55-70 ms, then the release: the voice stops in some 15 ms, the
// breath outlasts it by 10, and the last 6 ms fade to nothing while the sound
// is still a few 8-bit steps high, so that no faint steps are left.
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

// A value over a bark: it rises from `from` to `peak` by `at` ms on a quarter
// sine, then moves on to `to` by the bark's end, the more of the way early the
// smaller `bend` is below 1, the later the larger it is above.
struct Arc {
    double from, peak, to, at, bend = 1.0;
    double operator()(double ms, double length) const
    {
        if (ms < at)
            return from + (peak - from) * std::sin(0.5 * kPi * ms / at);
        const double u = std::min(1.0, (ms - at) / (length - at));
        return peak + (to - peak) * std::pow(u, bend);
    }
};

struct Bark {
    double start;                   // seconds
    Arc pitch;                      // Hz
    Arc f1, f2;                     // the two lowest resonances, Hz: the vowel
    Arc f3, f4;                     // the upper two, moving a little with the jaw
    double jitter;                  // spread of each period against the pitch
    double shimmer;                 // spread of each pulse's strength
    double rough_start, rough_end;  // 0..1: how often and how far every other pulse falls back
    double breath;                  // breath noise beside the voice
    double onset;                   // the rush of air at the start, against the voice
    double chest;                   // the chest's low resonance against the mouth's
    double mid;                     // the second resonance, fed the source's edges, against the chain
    double air;                     // the upper resonances against the lower
    double drift;                   // spread of the pitch's slow wander, 20-40 times a second
    double cracks[2];               // ms at which the voice breaks into a rough patch (0: none)
    double rise;                    // ms to the full level
    double body;                    // ms of the voiced body after it
    double decay;                   // dB the body sinks by, most of it early
    double close;                   // ms of the release: the voice stops, then the breath
    double level;                   // the bark's peak, against full scale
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
    return rng.signed_unit() + rng.signed_unit() + rng.signed_unit();
}

std::vector<double> synthesize_bark(const Bark& bark)
{
    Rng rng(bark.seed);
    const double length = bark.rise + bark.body + bark.close;  // ms
    const int count = static_cast<int>(length * 0.001 * kSampleRate);
    std::vector<double> out(count);
    Resonator chest, r1, r2, r2_edge, r3, r4;
    double phase = 1.0, period = 1.0, gain = 1.0, flow_before = 0.0;
    double rough_now = 0.0, rough_goal = 0.0, drift = 0.0;
    double noise_lp = 0.0, source_before = 0.0, lp1 = 0.0, lp2 = 0.0, flow_mean = 0.0;
    int pulse = 0;
    // The wander: noise through a one-pole low-pass at 30 Hz, scaled to its spread.
    const double wander = 1.0 - std::exp(-2.0 * kPi * 30.0 * kStep);
    const double wander_gain = bark.drift / std::sqrt(wander / (2.0 - wander)) / std::sqrt(1.0 / 3.0);
    for (int i = 0; i < count; ++i) {
        const double ms = i * 1000.0 * kStep;
        const double t = ms / length;  // 0..1 through the bark
        // 0 until the tail, then 1 at the bark's end
        const double closing = std::clamp((ms - bark.rise - bark.body) / bark.close, 0.0, 1.0);
        const bool cracked = std::any_of(std::begin(bark.cracks), std::end(bark.cracks),
                                         [&](double at) { return at > 0 && ms >= at && ms < at + 8.0; });

        // A new glottal pulse: its own period and strength. The roughness comes
        // and goes in spells, and breaks out in the cracks; while it is on, every
        // other pulse is weaker and later.
        if (phase >= 1.0) {
            phase -= 1.0;
            ++pulse;
            if (pulse % 3 == 0) {
                const double rough = bark.rough_start + (bark.rough_end - bark.rough_start) * t;
                rough_goal = std::clamp(rough * (0.6 + 0.6 * rng.signed_unit()), 0.0, 1.0);
            }
            rough_now += 0.5 * ((cracked ? 1.0 : rough_goal) - rough_now);
            const bool second = pulse % 2 == 0;
            period = (1.0 + bark.jitter * spread(rng)) * (second ? 1.0 + 0.25 * rough_now : 1.0);
            gain = std::max(0.2, (1.0 + bark.shimmer * spread(rng)) * (second ? 1.0 - 0.6 * rough_now : 1.0));
        }
        drift += wander * (wander_gain * rng.signed_unit() - drift);
        phase += bark.pitch(ms, length) * (1.0 + drift) * kStep / period;
        const double flow = glottal_flow(std::min(phase, 1.0)) * gain;
        const double voice = (flow - flow_before) * 9.0;  // what leaves the lips: the flow's rate of change
        flow_before = flow;

        // Breath noise, stronger while the folds are open, and a rush of it as the
        // mouth opens; 12 dB down by the middle of the bark, and up again in the
        // release, where it outlasts the voice.
        const double noise = rng.signed_unit();
        noise_lp += 0.6 * (noise - noise_lp);
        const double rush = bark.onset * std::exp(-ms / 8.0);
        const double breath_fade = std::pow(10.0, -12.0 / 20.0 * std::min(1.0, 2.0 * t)) * (1.0 + 2.5 * closing);
        const double breath = noise_lp * (bark.breath * (0.3 + flow) + rush) * breath_fade;

        // The folds stop in the first 60 % of the release.
        const double voiced = std::cos(0.5 * kPi * std::min(1.0, closing / 0.6));
        const double source = voice * voiced + breath;
        // The chest beside the jaw's two resonances in a chain; the upper two fed
        // the source's edges, so that the sound keeps some air up to 4 kHz.
        double v = r1.step(source, bark.f1(ms, length), 230.0 + 80.0 * t);
        v = r2.step(v, bark.f2(ms, length), 280.0);
        // The chest takes the pulses' own fundamental, without their mean.
        flow_mean += 0.02 * (flow * voiced - flow_mean);
        v += bark.chest * chest.step(flow * voiced - flow_mean, 330.0, 220.0);
        const double edge = source - source_before;
        source_before = source;
        v += bark.mid * r2_edge.step(edge, bark.f2(ms, length), 320.0);
        v += bark.air * (r3.step(edge, bark.f3(ms, length), 450.0) + 0.7 * r4.step(edge, bark.f4(ms, length), 600.0));

        // Up on a half cosine; the body sinks by a few dB, most of it just after
        // the peak, and holds; the release falls 14 dB more, and the last 6 ms
        // fade to nothing while the breath is still a few steps of the 8 bits
        // high, so that no faint steps are left.
        const double attack = ms < bark.rise ? 0.5 - 0.5 * std::cos(kPi * ms / bark.rise) : 1.0;
        const double db = -bark.decay * std::sqrt(std::clamp((ms - bark.rise) / bark.body, 0.0, 1.0)) - 14.0 * closing;
        const double end = std::sin(0.5 * kPi * std::clamp((length - ms) / 6.0, 0.0, 1.0));
        const double x = v * attack * std::pow(10.0, db / 20.0) * end;
        // Above 5 kHz a dog's bark has little; as the mouth closes in the tail,
        // less and less above 1.2 kHz.
        const double cutoff = 5500.0 * std::pow(1200.0 / 5500.0, closing);
        const double smooth = 1.0 - std::exp(-2.0 * kPi * cutoff * kStep);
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

    // The first bark the longer, opening wide; the second of the same dog lower,
    // rough from its start, shorter and fuller, closing sooner.
    const Bark barks[] = {
        {.start = 0.034,
         .pitch = {385, 430, 300, 20, 0.8},
         .f1 = {700, 800, 690, 25},
         .f2 = {1600, 1720, 1580, 25},
         .f3 = {2550, 2650, 2500, 25},
         .f4 = {3500, 3620, 3450, 25},
         .jitter = 0.03,
         .shimmer = 0.14,
         .rough_start = 0.45,
         .rough_end = 0.6,
         .breath = 0.55,
         .onset = 2.6,
         .chest = 2.0,
         .mid = 1.4,
         .air = 0.8,
         .drift = 0.025,
         .cracks = {48.0, 0.0},
         .rise = 7.0,
         .body = 70.0,
         .decay = 6.0,
         .close = 28.0,
         .level = 0.82,
         .seed = 0x0b0a'0001ull},
        {.start = 0.365,
         .pitch = {330, 365, 262, 24, 1.6},
         .f1 = {700, 800, 690, 25},
         .f2 = {1600, 1720, 1580, 25},
         .f3 = {2550, 2650, 2500, 25},
         .f4 = {3500, 3620, 3450, 25},
         .jitter = 0.04,
         .shimmer = 0.17,
         .rough_start = 0.8,
         .rough_end = 0.35,
         .breath = 0.6,
         .onset = 4.0,
         .chest = 1.3,
         .mid = 1.6,
         .air = 0.8,
         .drift = 0.03,
         .cracks = {50.0, 0.0},
         .rise = 5.0,
         .body = 55.0,
         .decay = 2.0,
         .close = 26.0,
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
