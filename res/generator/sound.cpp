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
    double start, length;                       // seconds
    double pitch_start, pitch_peak, pitch_end;  // Hz: a quick rise, then a fall
};

// The resonances of a dog's mouth and throat, roughly: a strong one low in the
// voice and a weaker one above it.
double formant_weight(double freq)
{
    const double f1 = (freq - 850.0) / 380.0;
    const double f2 = (freq - 1700.0) / 500.0;
    return std::exp(-f1 * f1) + 0.5 * std::exp(-f2 * f2) + 0.06;
}

// One bark, its loudest sample at 1 before it is driven into clipping.
std::vector<double> synthesize_bark(const Bark& bark, Rng& rng)
{
    const int count = static_cast<int>(bark.length * kSampleRate);
    std::vector<double> out(count);
    double phase = 0.0, lp1 = 0.0, lp2 = 0.0, peak = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / count;  // 0..1 through the bark
        const double pitch = t < 0.15 ? bark.pitch_start + (bark.pitch_peak - bark.pitch_start) * (t / 0.15)
                                      : bark.pitch_peak + (bark.pitch_end - bark.pitch_peak) * ((t - 0.15) / 0.85);
        phase += 2 * kPi * pitch / kSampleRate;
        double voice = 0.0;
        for (int k = 1; k * pitch < 6000.0; ++k)
            voice += formant_weight(k * pitch) / k * std::sin(k * phase + 0.9 * k);
        // Breath: white noise through two low passes, strongest in the attack.
        lp1 += 0.45 * (rng.signed_unit() - lp1);
        lp2 += 0.45 * (lp1 - lp2);
        const double breath = lp2 * (t < 0.12 ? 1.6 : 0.7);
        // A hard attack, a short full body, then a decay that fades to nothing.
        const double attack = std::min(1.0, t / 0.05);
        const double decay = t < 0.4 ? 1.0 : std::pow(1.0 - (t - 0.4) / 0.6, 1.8);
        out[i] = attack * decay * (voice + breath);
        peak = std::max(peak, std::abs(out[i]));
    }
    for (double& v : out)
        v /= peak;
    return out;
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
    // Loud: driven a little past full scale, so that the peaks clip.
    constexpr double kDrive = 1.35;
    for (const Bark& b : {Bark{0.030, 0.160, 480, 620, 380}, Bark{0.360, 0.150, 440, 580, 350}}) {
        const std::vector<double> bark = synthesize_bark(b, rng);
        const int first = static_cast<int>(b.start * kSampleRate);
        for (std::size_t i = 0; i < bark.size(); ++i)
            wave[first + i] += kDrive * bark[i];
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
