// The loop sound: two barks over a faint breath of noise, then silence. The clip
// starts and ends on the silent level 128, so the loop wraps without a click.
#include <algorithm>
#include <cmath>
#include <vector>

#include "assets.h"

namespace gen {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Bark {
    double start, length;        // seconds
    double pitch_start, pitch_peak, pitch_end;  // Hz: a quick rise, then a fall
    double drive;                // gain before clipping: the bark's loudness
};

double formant_weight(double freq)
{
    // The resonances of a dog's mouth and throat, roughly.
    const double f1 = (freq - 900.0) / 450.0;
    const double f2 = (freq - 2000.0) / 600.0;
    return std::exp(-f1 * f1) + 0.45 * std::exp(-f2 * f2) + 0.12;
}

void add_bark(std::vector<double>& out, const Bark& bark, Rng& rng)
{
    const int first = static_cast<int>(bark.start * kSampleRate);
    const int count = static_cast<int>(bark.length * kSampleRate);
    double phase = 0.0;
    double noise_lp = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / count;  // 0..1 through the bark
        const double pitch = t < 0.15 ? bark.pitch_start + (bark.pitch_peak - bark.pitch_start) * (t / 0.15)
                                      : bark.pitch_peak + (bark.pitch_end - bark.pitch_peak) * ((t - 0.15) / 0.85);
        phase += 2 * kPi * pitch / kSampleRate;
        // Harmonics shaped by the formants; a few cents of jitter make it rough.
        double voice = 0.0;
        for (int k = 1; k * pitch < kSampleRate / 2 - 500; ++k)
            voice += formant_weight(k * pitch) / std::sqrt(k) * std::sin(k * phase + 0.7 * k);
        noise_lp += 0.35 * (rng.signed_unit() - noise_lp);
        // A hard attack, a short full body, then a decay that fades to nothing.
        const double attack = std::min(1.0, t / 0.06);
        const double decay = t < 0.45 ? 1.0 : std::pow(1.0 - (t - 0.45) / 0.55, 1.6);
        const double env = attack * decay;
        out[first + i] += env * bark.drive * (0.32 * voice + 0.6 * noise_lp * (0.4 + 0.6 * t));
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
    add_bark(wave, {0.030, 0.160, 470, 640, 360, 2.6}, rng);
    add_bark(wave, {0.360, 0.150, 430, 590, 330, 2.3}, rng);

    std::vector<std::uint8_t> samples(kSampleCount, 128);
    for (int i = 0; i < kSoundEnd; ++i) {
        const double v = std::clamp(wave[i], -1.0, 1.0);  // the barks clip at their peaks
        // 128 is silence; full scale is 0 below it and 255 above.
        const double level = v < 0 ? 128.0 + 128.0 * v : 128.0 + 127.0 * v;
        samples[i] = static_cast<std::uint8_t>(std::lround(level));
    }
    return samples;
}

}  // namespace gen
