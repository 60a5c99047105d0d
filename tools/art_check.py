#!/usr/bin/python3
"""Measures the assets as a viewer meets them, and draws pictures to look at.

    tools/art_check.py [--res DIR] [--ticks PNG] [--spectrogram PNG]

Prints, from the asset files alone (numpy, scipy and PIL: Debian's python3-numpy,
python3-scipy and python3-pil):
  - per frame: the lowest paw row against the ground's top row;
  - the fence: how well two consecutive views match at the true 20-column
    slide and at the best shorter one, blurred as the eye blurs them;
  - the planted paws' motion from frame to frame (the ground moves 20 a tick);
  - paw travel between frames, the largest jump of any paw;
  - enclosed gaps inside each figure and the narrowest of them;
  - regions of one colour that are in one frame only (they flash at 10 a second);
  - each paw's direction against its lowest leg segment (a paw in the air
    hangs forward and down, never turned up);
  - the bark: per bark its attack (start to peak) and plateau (time within 3 dB
    of the peak), the onset's click (energy above 5 kHz in the first 6 ms against
    the body's), the energy in 300-1000 Hz and 2-4 kHz, the body's spectral
    centroid, pitch and length; the floor between the barks and whether it
    switches; clipped runs; the ends of the clip.
With --ticks it writes a strip of 14 consecutive ticks composed as the program
composes them (backdrop AND, mask, strip); with --spectrogram, a spectrogram of
the loop.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np
from PIL import Image
from scipy import ndimage, signal

FRAME_W, FRAME_H, FRAMES = 320, 200, 7
STEP = 20            # backdrop columns a tick
PERIOD = 304
WAVE_LIMIT = 280     # the animator's largest backdrop offset


def load_bmp(path):
    img = Image.open(path)
    return img


def rgb(img):
    return np.asarray(img.convert("RGB")).astype(np.int32)


def figure_masks(res):
    mask = np.asarray(load_bmp(os.path.join(res, "frame_mask.bmp")).convert("L")) < 128
    return [mask[k * FRAME_H:(k + 1) * FRAME_H] for k in range(FRAMES)]


def ground_top(backdrop_idx):
    """The ground's top row: the first row from which on no row shares a colour
    with the fence's body (rows 70-100)."""
    fence = set(np.unique(backdrop_idx[70:100, :PERIOD]).tolist())
    top = backdrop_idx.shape[0]
    for y in range(backdrop_idx.shape[0] - 1, 0, -1):
        if set(np.unique(backdrop_idx[y, :PERIOD]).tolist()) & fence:
            break
        top = y
    return top


def label(binary, connectivity=4):
    """Connected components of a boolean array."""
    return ndimage.label(binary, structure=ndimage.generate_binary_structure(2, 1 if connectivity == 4 else 2))


def holds_square(region, size):
    """Whether the boolean region holds a size x size square."""
    return bool(ndimage.binary_erosion(region, np.ones((size, size), bool)).any())


def enclosed_gaps(fig):
    lab, n = label(~fig, 4)
    border = set(np.unique(np.concatenate([lab[0], lab[-1], lab[:, 0], lab[:, -1]])).tolist())
    gaps = []
    for i in range(1, n + 1):
        if i in border:
            continue
        region = lab == i
        gaps.append((int(region.sum()), holds_square(region, 6)))
    return gaps


def paws(fig, rows=5):
    """Paw blobs touching the frame's lowest figure rows: (left, right, bottom)."""
    bottom = np.nonzero(fig.any(1))[0].max()
    band = fig[bottom - rows + 1:bottom + 1]
    lab, n = label(band, 8)
    out = []
    for i in range(1, n + 1):
        ys, xs = np.nonzero(lab == i)
        if (ys == rows - 1).any():
            out.append((int(xs.min()), int(xs.max()), int(bottom)))
    return out


def blur(a, r):
    """Box blur of a 2-D array, r pixels each way, both axes."""
    return ndimage.uniform_filter(a.astype(np.float64), 2 * r + 1, mode="nearest")


def fence_motion(backdrop_rgb):
    """The fence band of two consecutive views, blurred as the eye blurs them:
    the mean difference when the second view is laid back over the first by
    each candidate move (positive: to the left). The true move, 20, matches
    exactly; a wrong one that matches nearly as well is what the eye takes
    instead when it is shorter (a wagon wheel turning back)."""
    grey = blur(backdrop_rgb[48:141, :, :].mean(2), 2)
    view = 280
    def diff(lag):  # the first view against the second moved by 20 - lag
        return float(np.abs(grey[:, 0:view] - grey[:, lag:lag + view]).mean())
    moves = {move: diff(STEP - move) for move in range(-19, STEP + 1)}
    typical = float(np.median([diff(lag) for lag in range(10, PERIOD - 10)]))
    return moves, typical


def compose(res, tick):
    """What the window shows at tick n (counted from 1), composed by the rules."""
    k = (tick - 1) % FRAMES
    bx = STEP * ((tick - 1) % 15)
    bd = rgb(load_bmp(os.path.join(res, "backdrop.bmp")))[:, bx:bx + FRAME_W]
    strip = rgb(load_bmp(os.path.join(res, "frame_strip.bmp")))[k * FRAME_H:(k + 1) * FRAME_H]
    mask = figure_masks(res)[k]
    out = np.where(mask[..., None], strip, strip & bd)
    return out.astype(np.uint8)


def spectrogram(samples, rate, title, seconds=0.6, top_hz=8000):
    """The clip's first `seconds` as a spectrogram, 0 to `top_hz`, with a
    kHz scale on the left, a time scale (every 50 ms) below and a title above."""
    from PIL import ImageDraw
    x = samples.astype(np.float64)[:int(seconds * rate)]
    n, hop = 512, 24
    x = np.concatenate([np.zeros(n // 2), x, np.zeros(n // 2)])
    bins = int(top_hz / (rate / n))
    _, _, z = signal.stft(x, rate, window="hann", nperseg=n, noverlap=n - hop, boundary=None, padded=False)
    db = (20 * np.log10(np.abs(z)[:bins] * (n / 2) + 1e-3))[::-1]
    level = np.clip((db - db.max() + 80) / 80, 0, 1)
    # dark violet through red and orange to pale yellow
    r = np.clip(level * 2.2 - 0.2, 0, 1)
    g = np.clip(level * 2.0 - 0.9, 0, 1)
    b = np.clip(np.sin(level * np.pi) * 0.8 + np.clip(level * 3 - 2.4, 0, 1), 0, 1)
    img = (np.stack([r, g, b], -1) * 255).astype(np.uint8)
    sy = 2
    body = Image.fromarray(img).resize((img.shape[1], img.shape[0] * sy), Image.NEAREST)
    left, bottom, top = 44, 22, 22
    out = Image.new("RGB", (body.width + left + 8, body.height + bottom + top), (24, 24, 24))
    out.paste(body, (left, top))
    draw = ImageDraw.Draw(out)
    draw.text((left, 5), title, fill=(235, 235, 235))
    for khz in range(0, top_hz // 1000 + 1):
        y = top + body.height - int(khz * 1000 / (rate / n) * sy)
        draw.line([(left - 5, y), (left - 1, y)], fill=(220, 220, 220))
        draw.text((4, y - 6), f"{khz} kHz", fill=(220, 220, 220))
    for ms in range(0, int(seconds * 1000) + 1, 50):
        xpix = left + int(ms / 1000 * rate / hop)
        draw.line([(xpix, top + body.height), (xpix, top + 4 + body.height)], fill=(220, 220, 220))
        if ms % 100 == 0:
            draw.text((xpix - 8, top + 6 + body.height), f"{ms / 1000:.1f}s", fill=(220, 220, 220))
    return out


def read_clip(path):
    with wave.open(path) as w:
        return np.frombuffer(w.readframes(w.getnframes()), np.uint8).astype(np.float64) - 128, w.getframerate()


def icon_sheet(res, icons_dir, path):
    """Every theme size at its real size on a dark and a light panel, then each enlarged with
    nearest neighbour (to 128 pixels, or 2 times for 128 and 1 for 256), and the 16-colour
    resource at 1x and 4x: all on one picture."""
    from PIL import ImageDraw
    pics = {n: Image.open(os.path.join(icons_dir, f"{n}x{n}.png")).convert("RGBA") for n in THEME_SIZES}
    ico = Image.open(os.path.join(res, "vintalume.ico"))
    ico.size = (32, 32)
    ico = ico.convert("RGBA")
    gap = 12
    real_w = sum(THEME_SIZES) + gap * (len(THEME_SIZES) + 1) + 32 + gap
    big = {n: (128 // n if n < 128 else 2 if n == 128 else 1) for n in THEME_SIZES}
    big_w = sum(n * big[n] for n in THEME_SIZES) + gap * (len(THEME_SIZES) + 1) + 128 + gap
    width = max(real_w, big_w)
    panels = []
    for bg, ink in (((38, 38, 42, 255), (220, 220, 220, 255)), ((238, 238, 232, 255), (40, 40, 40, 255))):
        for enlarged in (False, True):
            h = 256 + 2 * gap + 14
            panel = Image.new("RGBA", (width, h), bg)
            draw = ImageDraw.Draw(panel)
            x = gap
            for n in THEME_SIZES:
                k = big[n] if enlarged else 1
                pic = pics[n].resize((n * k, n * k), Image.NEAREST) if k > 1 else pics[n]
                panel.alpha_composite(pic, (x, gap + 14 + (h - 2 * gap - 14 - n * k) // 2))
                draw.text((x, 4), f"{n}" + (f" x{k}" if k > 1 else ""), fill=ink)
                x += n * k + gap
            k = 4 if enlarged else 1
            panel.alpha_composite(ico.resize((32 * k, 32 * k), Image.NEAREST), (x, gap + 14 + (h - 2 * gap - 14 - 32 * k) // 2))
            draw.text((x, 4), "resource" + (" x4" if enlarged else ""), fill=ink)
            panels.append(panel)
    sheet = Image.new("RGBA", (width, sum(p.height for p in panels)), (0, 0, 0, 255))
    y = 0
    for p in panels:
        sheet.paste(p, (0, y))
        y += p.height
    sheet.convert("RGB").save(path)


def dbfs(v):
    return 20 * np.log10(max(v, 1e-12))

def find_barks(x, rate):
    """Runs of 10 ms frames above -40 dBFS, gaps under 30 ms joined: (first, end) samples."""
    n = int(round(0.010 * rate))
    frames = len(x) // n
    rms = np.sqrt((x[:frames * n].reshape(frames, n) ** 2).mean(1))
    loud = rms > 10 ** (-40 / 20)
    runs, k = [], 0
    while k < frames:
        if not loud[k]:
            k += 1
            continue
        a = k
        while k < frames and loud[k]:
            k += 1
        runs.append([a, k])
    joined = []
    for a, b in runs:
        if joined and (a - joined[-1][1]) * 10 < 30:
            joined[-1][1] = b
        else:
            joined.append([a, b])
    return [(a * n, b * n) for a, b in joined], n, rms

def power_spectrum(seg, rate):
    p = np.abs(np.fft.rfft(seg * signal.get_window("hann", len(seg)))) ** 2
    return np.fft.rfftfreq(len(seg), 1 / rate), p


def band_share(seg, rate, lo, hi):
    f, p = power_spectrum(seg, rate)
    return p[(f >= lo) & (f < hi)].sum() / p.sum()


def centroid(seg, rate):
    f, p = power_spectrum(seg, rate)
    return float((f * p).sum() / p.sum())


def envelope_shape(seg, rate):
    """On an envelope of 10 ms RMS windows a millisecond apart: from the bark's start (where the
    envelope first comes within 30 dB of its peak) to the peak, how long it stays within 3 dB
    of the peak (a plateau is a sung vowel), and within 12 dB (the voiced body after the core:
    too short is a pluck), in ms."""
    win, hop = int(0.010 * rate), rate / 1000
    ms = ndimage.uniform_filter1d(seg ** 2, win, mode="constant")[(np.arange(int(len(seg) / hop)) * hop).astype(int)]
    db = 10 * np.log10(ms + 1e-20)
    peak = int(db.argmax())
    start = int(np.flatnonzero(db >= db[peak] - 30)[0])
    return (peak - start, int((db >= db[peak] - 3).sum()), start, int((db >= db[peak] - 12).sum()),
            int((db >= db[peak] - 6).sum()))


def pitch_track(seg, rate, start_ms, step_ms=4, win_ms=12):
    """The fundamental every 4 ms from 6 ms after the bark's start, over 12 ms windows (the autocorrelation's
    highest peak between 250 and 900 Hz, a median of three in a row), while the window is within
    15 dB of the loudest: [(ms from the start, Hz)]."""
    win = int(win_ms / 1000 * rate)
    lags = np.arange(int(rate / 900), int(rate / 250) + 1)
    out, levels = [], []
    # From half a window in, where the first window no longer straddles the silence before it.
    for ms in range(start_ms + win_ms // 2, int(len(seg) / rate * 1000) - win_ms, step_ms):
        w = seg[ms * rate // 1000:ms * rate // 1000 + win]
        levels.append(float((w ** 2).mean()))
        r = np.array([(w[:-lag] * w[lag:]).sum() / np.sqrt((w[:-lag] ** 2).sum() * (w[lag:] ** 2).sum() + 1e-20)
                      for lag in lags])
        out.append((ms - start_ms, rate / lags[int(r.argmax())]))
    loud = max(levels)
    # A median of three, so that one window caught on an octave does not make a jump.
    hz = ndimage.median_filter(np.array([f for _, f in out]), 3, mode="nearest")
    return [(p[0], float(f)) for p, f, lv in zip(out, hz, levels) if lv >= loud * 10 ** (-15 / 10)]


def faint_tail(seg, rate):
    """Milliseconds from where the bark's 5 ms RMS falls for good to 30 dB under its loudest to its
    last sample that is not silence: a long faint tail is a few 8-bit steps, heard as grit."""
    n = int(0.005 * rate)
    ms = ndimage.uniform_filter1d(seg ** 2, n, mode="constant")
    db = 10 * np.log10(ms + 1e-20)
    above = np.flatnonzero(db >= db.max() - 30)
    return (np.flatnonzero(np.round(seg * 128))[-1] - above[-1]) / rate * 1000


def onset_click(seg, body, rate):
    """The share of energy above 5 kHz in the bark's first 6 ms against that share in the body,
    in dB: a click before the voice is a burst of treble the voice does not have."""
    sos = signal.butter(6, 5000, "highpass", fs=rate, output="sos")
    def share(x):
        x = np.concatenate([np.zeros(64), x])
        return float((signal.sosfilt(sos, x) ** 2).sum() / max((x ** 2).sum(), 1e-20))
    return 10 * np.log10(max(share(seg[:int(0.006 * rate)]), 1e-12) / max(share(body), 1e-12))


def floor_figures(x, barks, n):
    """The 10 ms frames outside the barks (30 ms before and 60 ms after them, where a bark
    rises and dies away): how many are exact
    silence and the levels of the others. A floor that is silence in some and not in others
    switches on and off with the loop."""
    frames = len(x) // n
    near = np.zeros(frames, bool)
    for a, b in barks:
        near[max(0, a // n - 3):min(frames, b // n + 6)] = True
    rest = [x[k * n:(k + 1) * n] for k in range(frames) if not near[k]]
    silent = sum(not r.any() for r in rest)
    levels = [dbfs(np.sqrt((r ** 2).mean())) for r in rest if r.any()]
    return len(rest), silent, levels

def periodicity(seg, rate, shortest=0.0011, longest=0.005):
    """The highest normalised autocorrelation at lags 1.1-5 ms over the bark's middle half."""
    m = seg[len(seg) // 4: len(seg) * 3 // 4]
    best, at = -1.0, 0
    for lag in range(int(np.ceil(shortest * rate)), int(longest * rate) + 1):
        a, b = m[:-lag], m[lag:]
        r = (a * b).sum() / np.sqrt((a * a).sum() * (b * b).sum())
        if r > best:
            best, at = r, lag
    return best, at

def formants(seg, rate, win=0.02, order=12):
    """The two lowest LPC resonances (Hz) over 20 ms windows, 10 ms apart."""
    out = []
    n = int(win * rate)
    for s in range(0, len(seg) - n, n // 2):
        w = seg[s:s + n] * np.hamming(n)
        w = np.append(w[0], w[1:] - 0.63 * w[:-1])
        r = np.correlate(w, w, "full")[n - 1:n + order]
        if r[0] <= 0:
            continue
        a = np.zeros(order + 1); a[0] = 1; e = r[0]
        for i in range(1, order + 1):
            k = -(r[i] + a[1:i] @ r[i - 1:0:-1]) / e
            a[1:i + 1] = a[1:i + 1] + k * np.append(a[i - 1:0:-1], 1)
            e *= 1 - k * k
        roots = [z for z in np.roots(a) if z.imag > 0]
        fr = sorted(np.angle(z) * rate / (2 * np.pi) for z in roots
                    if -np.log(abs(z)) * rate / np.pi < 600 and np.angle(z) * rate / (2 * np.pi) > 200)
        out.append(fr[:2])
    return out


def sound_figures(path):
    """The loop as the issue of the bark measures it: a bark is a run of 10 ms frames above
    -40 dBFS (gaps under 30 ms joined), its body the frames within 10 dB of its loudest."""
    with wave.open(path) as w:
        rate = w.getframerate()
        data = np.frombuffer(w.readframes(w.getnframes()), np.uint8).astype(np.int32)
    x = (data - 128) / 128.0
    clipped = (data == 0) | (data == 255)
    run = best = 0
    for c in clipped:
        run = run + 1 if c else 0
        best = max(best, run)
    print(f"sound: {len(data)} samples, first {data[0]}, last {data[-1]}, min {data.min()}, max {data.max()}")
    print(f"  clipped samples (0 or 255) {int(clipped.sum())}, longest run {best};"
          f" peak {dbfs(np.abs(x).max()):.2f} dBFS")
    sound_end = np.flatnonzero(data != 128).max() + 1
    steps = np.abs(np.diff(data))
    print(f"  sound ends after sample {sound_end - 1}; the loop's seam steps by {abs(int(data[0]) - int(data[-1]))};"
          f" largest step in the first and last 20 ms {int(max(steps[:441].max(), steps[-441:].max()))}")
    barks, n, rms = find_barks(x, rate)
    segs, pitches, lengths = [], [], []
    for i, (a, b) in enumerate(barks):
        seg = x[a:b]
        segs.append(seg)
        fr = rms[a // n:b // n]
        body = np.flatnonzero(fr >= fr.max() * 10 ** (-10 / 20))
        body_x = np.concatenate([x[a + k * n:a + (k + 1) * n] for k in body])
        onset = seg[:int(0.015 * rate)]
        r, lag = periodicity(seg, rate)
        rise, plateau, start, voiced, held = envelope_shape(seg, rate)
        pitches.append(rate / periodicity(seg, rate, 1 / 900, 1 / 250)[1])  # the fundamental, not a subharmonic
        lengths.append((b - a) / rate)
        print(f"  bark {i + 1}: {a / rate:.3f}-{b / rate:.3f} s ({(b - a) / rate * 1000:.0f} ms),"
              f" peak {dbfs(np.abs(seg).max()):.2f} dBFS, body RMS {dbfs(np.sqrt((body_x ** 2).mean())):.2f} dBFS"
              f" ({len(body)} frames)")
        print(f"    attack: peak {rise} ms after the start ({start} ms into the run), within 3 dB of the peak"
              f" for {plateau} ms, within 6 dB for {held} ms, within 12 dB for {voiced} ms;"
              f" faint tail {faint_tail(x[a:b + int(0.06 * rate)], rate):.0f} ms; onset click: above 5 kHz the first 6 ms are"
              f" {onset_click(seg[start * rate // 1000:], body_x, rate):+.1f} dB against the body;"
              f" 2-4 kHz {100 * band_share(seg, rate, 2000, 4000):.1f} %; body's spectral centroid"
              f" {centroid(body_x, rate):.0f} Hz")
        print(f"    energy 300-1000 Hz {100 * band_share(seg, rate, 300, 1000):.1f} %,"
              f" 400-900 Hz {100 * band_share(seg, rate, 400, 900):.1f} %,"
              f" 0.9-2 kHz {100 * band_share(seg, rate, 900, 2000):.1f} %,"
              f" 2-3 kHz {100 * band_share(seg, rate, 2000, 3000):.2f} %,"
              f" 3-4 kHz {100 * band_share(seg, rate, 3000, 4000):.2f} %")
        print(f"    above 2 kHz: onset (first 15 ms) {100 * band_share(onset, rate, 2000, rate / 2):.1f} %,"
              f" body {100 * band_share(body_x, rate, 2000, rate / 2):.1f} %;"
              f" autocorrelation at the period {r:.2f} (lag {lag / rate * 1000:.2f} ms)")
        contour = pitch_track(seg, rate, start)
        hz = [f for _, f in contour]
        top = int(np.argmax(hz))
        print(f"    pitch every 4 ms: " + " ".join(f"{f:.0f}" for f in hz)
              + f"; from {hz[0]:.0f} up {100 * (hz[top] / hz[0] - 1):.0f} % to {hz[top]:.0f} Hz {contour[top][0]} ms in,"
              f" then down {100 * (1 - min(hz[top:]) / hz[top]):.0f} %")
        track = formants(seg, rate)
        f1 = [f[0] for f in track if f]
        f2 = [f[1] for f in track if len(f) > 1]
        print("    formants every 10 ms, F1: " + " ".join(f"{v:.0f}" for v in f1))
        print("                          F2: " + " ".join(f"{v:.0f}" for v in f2))
    if len(segs) >= 2:
        a, b = segs[0], segs[1]
        c = np.correlate(a, b, "full") / np.sqrt((a * a).sum() * (b * b).sum())
        print(f"  the two barks' peak normalised cross-correlation: {np.abs(c).max():.3f};"
              f" pitch {pitches[0]:.0f} and {pitches[1]:.0f} Hz"
              f" ({100 * abs(pitches[1] / pitches[0] - 1):.0f} % apart),"
              f" length {lengths[0] * 1000:.0f} and {lengths[1] * 1000:.0f} ms"
              f" ({100 * abs(lengths[1] / lengths[0] - 1):.0f} % apart)")
    count, silent, levels = floor_figures(x, barks, n)
    print(f"  floor outside the barks: {count} frames of 10 ms, {silent} exact silence"
          + (f", the others {min(levels):.1f} to {max(levels):.1f} dBFS" if levels else "")
          + ("; switches between silence and noise" if silent and levels else "; the same all through"))
    return data, rate


# ---- the gallop, measured against the generator's own description of its frames ----------

PART_NAMES = {1: "far hind", 2: "far fore", 3: "tail", 4: "body", 5: "tongue", 6: "ear", 7: "near hind",
              8: "near fore", 9: "gap shade"}
LEGS = ("far_hind", "far_fore", "near_hind", "near_fore")


def describe(res, generator, out):
    """Runs the generator's --describe into `out` (parts.pgm, skeleton.txt); returns `out`."""
    subprocess.run([generator, "--describe", out], check=True)
    return out


def read_skeleton(path):
    frames = []
    for line in open(path):
        w = line.split()
        f = {"chest": np.array([float(w[3]), float(w[4])]), "spine": float(w[6]), "length": float(w[7])}
        i = 8
        for _ in LEGS:
            name, down = w[i], w[i + 1] == "down"
            pts = np.array([float(v) for v in w[i + 2:i + 10]]).reshape(4, 2)
            f[name] = (down, pts)
            i += 10
            if i < len(w) and w[i] == "toes":
                f[name + "_toes"] = np.array([float(w[i + 1]), float(w[i + 2])])
                i += 3
        frames.append(f)
    return frames


def joint_angle(a, j, b):
    """The inside angle at joint j between the segments to a and to b, in degrees."""
    u, v = a - j, b - j
    return float(np.degrees(np.arccos(np.clip(u @ v / np.linalg.norm(u) / np.linalg.norm(v), -1, 1))))


def side_of(a, j, b):
    """Which side of the line from a to b the joint j lies on: 'front' (towards +x, the way the
    dog faces, for a line running down) or 'back'."""
    d, e = b - a, j - a
    cross = d[0] * e[1] - d[1] * e[0]   # screen y grows downwards
    return "front" if cross < 0 else "back"


def joint_report(frames):
    """Per frame and leg: the middle joint (elbow, stifle) and the lowest (wrist, hock), each
    as its inside angle and the side it points to. An elbow points back and a stifle to the
    front; a hock points back (it is flexed or straight, never bent the other way); a wrist
    on the ground is straight or over-extended (points back), never buckled forward."""
    faults = []
    for k, f in enumerate(frames):
        parts = []
        for name in LEGS:
            down, (r, m, low, paw) = f[name]
            hind = name.endswith("hind")
            mid_a, mid_s = joint_angle(r, m, low), side_of(r, m, low)
            low_a, low_s = joint_angle(m, low, paw), side_of(m, low, paw)
            # The signed bend of the lowest joint: past straight the wrong way is over 180.
            low_signed = low_a if low_s == ("back" if hind else "front") else 360 - low_a
            parts.append(f"{name} {'down' if down else 'air'}: {'stifle' if hind else 'elbow'} {mid_a:.0f} {mid_s},"
                         f" {'hock' if hind else 'wrist'} {low_a:.0f} {low_s}")
            if hind and mid_s != "front":
                faults.append(f"frame {k} {name}: the stifle points back")
            if not hind and mid_s != "back":
                faults.append(f"frame {k} {name}: the elbow points forward")
            if hind and low_s != "back" and low_a < 178:
                faults.append(f"frame {k} {name}: the hock is over-straightened by {180 - low_a:.0f} degrees")
            if not hind and down and low_s == "front" and low_a < 170:
                faults.append(f"frame {k} {name}: the loaded wrist buckles forward to {low_a:.0f} degrees")
        print(f"  frame {k}: " + "; ".join(parts))
    return faults


def solid_dark(frame_idx):
    """Outline-colour pixels whose four neighbours all have it too: solid dark patches, not lines."""
    d = frame_idx == 0
    inner = np.zeros_like(d)
    inner[1:-1, 1:-1] = d[1:-1, 1:-1] & d[:-2, 1:-1] & d[2:, 1:-1] & d[1:-1, :-2] & d[1:-1, 2:]
    return int(inner.sum())


def lone_regions(strip_idx, palette, least=20, margin=24, share=0.25):
    """Areas of one colour that neither the frame before nor the one after has: pixels whose
    four neighbours share their colour (areas, not lines or edges), 4-connected, at least
    `least` of them, where in the box around the area, grown by `margin` (as far as a limb
    moves in a tick), both neighbouring frames hold under `share` of its size in such pixels
    of that colour. At 10 frames a second such an area flashes."""
    frames = [strip_idx[k * FRAME_H:(k + 1) * FRAME_H] for k in range(FRAMES)]
    cross = ndimage.generate_binary_structure(2, 1)
    solid = [{int(c): ndimage.binary_erosion(f == c, cross) for c in np.unique(f) if c != 215} for f in frames]
    found = []
    for k in range(FRAMES):
        for c, area_px in solid[k].items():
            lab, n = label(area_px, 4)
            for i, sl in enumerate(ndimage.find_objects(lab), 1):
                area = int((lab[sl] == i).sum())
                if area < least:
                    continue
                y0, y1 = max(sl[0].start - margin, 0), sl[0].stop + margin
                x0, x1 = max(sl[1].start - margin, 0), sl[1].stop + margin
                there = [int(solid[j][c][y0:y1, x0:x1].sum()) if c in solid[j] else 0
                         for j in ((k - 1) % FRAMES, (k + 1) % FRAMES)]
                if max(there) < share * area:
                    found.append((k, tuple(int(v) for v in palette[c]), area, sl[1].start, sl[1].stop - 1,
                                  sl[0].start, sl[0].stop - 1))
    return found


def paw_directions(frames):
    """Per frame and leg in the air: the angle from the lowest segment's direction (lowest joint
    to paw centre) to the toes' direction, and the toes' angle from straight down (positive
    forward). A forepaw that reaches hangs forward and down: its toes point below the horizontal."""
    out = []
    for k, f in enumerate(frames):
        for name in LEGS:
            down, (r, m, low, paw) = f[name]
            toes = f.get(name + "_toes")
            if down or toes is None:
                continue
            seg = paw - low
            a_seg = np.degrees(np.arctan2(seg[0], seg[1]))
            a_toe = np.degrees(np.arctan2(toes[0], toes[1]))
            out.append((k, name, a_seg, a_toe, (a_toe - a_seg + 180) % 360 - 180))
    return out


def luminance(c):
    c = np.asarray(c, np.float64) / 255
    lin = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    return float(lin @ [0.2126, 0.7152, 0.0722])


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def far_leg_contrast(res, parts):
    """Over one whole cycle (105 ticks), every backdrop colour under a far leg: its contrast with
    the far legs' fill (their most common colour that is not the outline) and with the outline."""
    strip_img = load_bmp(os.path.join(res, "frame_strip.bmp"))
    strip_idx = np.asarray(strip_img)
    spal = np.array(strip_img.getpalette()[:768]).reshape(256, 3)
    bd_img = load_bmp(os.path.join(res, "backdrop.bmp"))
    bd_idx = np.asarray(bd_img)
    bpal = np.array(bd_img.getpalette()[:768]).reshape(256, 3)
    far = (parts == 1) | (parts == 2)
    colours = strip_idx[far]
    fill_i = np.bincount(colours[colours != 0], minlength=256).argmax()
    fill, outline = spal[fill_i], spal[0]
    crossed = {}
    for tick in range(1, 106):
        k, bx = (tick - 1) % FRAMES, STEP * ((tick - 1) % 15)
        f = far[k * FRAME_H:(k + 1) * FRAME_H]
        under = bd_idx[:, bx:bx + FRAME_W][f]
        for c, n in zip(*np.unique(under, return_counts=True)):
            crossed[int(c)] = crossed.get(int(c), 0) + int(n)
    print(f"far legs: fill {tuple(fill)} (luminance {luminance(fill):.3f}), outline {tuple(outline)},"
          f" near legs' orange {tuple(spal[4 * 36 + 2 * 6])}; against the backdrop colours they cross"
          f" (pixel-ticks over a cycle):")
    worst = []
    for c, n in sorted(crossed.items(), key=lambda kv: -kv[1]):
        a, b = contrast(fill, bpal[c]), contrast(outline, bpal[c])
        worst.append((max(a, b), a, b, c))
        if n >= 50:
            print(f"  {tuple(bpal[c])} ({n}): fill {a:.2f}:1, outline {b:.2f}:1")
    w = min(worst)
    print(f"  the least apart: {tuple(bpal[w[3]])}, fill {w[1]:.2f}:1, outline {w[2]:.2f}:1"
          f" (the better of the two {w[0]:.2f}:1); the fill's least {min(x[1] for x in worst):.2f}:1")


def far_leg_pieces(parts, least=6, apart=10):
    """Per frame and far leg, the pieces of it that show (4-connected, `least` pixels or more),
    and those lying more than `apart` pixels (about a near leg's width) from every other piece:
    a far leg seen behind a near leg that crosses it shows on both sides of it; a piece further
    off, with the leg between hidden, reads as a loose flap."""
    found, loose = [], []
    for k in range(FRAMES):
        f = parts[k * FRAME_H:(k + 1) * FRAME_H]
        for part, name in ((1, "far_hind"), (2, "far_fore")):
            lab, n = label(f == part, 4)
            sizes = ndimage.sum(np.ones_like(lab), lab, range(1, n + 1)) if n else []
            keep = [i + 1 for i, s in enumerate(sizes) if s >= least]
            found.append((k, name, [int(sizes[i - 1]) for i in keep]))
            for i in keep:
                others = np.isin(lab, [j for j in keep if j != i])
                if not others.any():
                    continue
                gap = ndimage.distance_transform_edt(~others)[lab == i].min()
                if gap > apart:
                    ys, xs = np.nonzero(lab == i)
                    loose.append((k, name, int(sizes[i - 1]), xs.min(), xs.max(), ys.min(), ys.max(), gap))
    return found, loose


def body_dots(frame_idx, frame_parts, light):
    ys, xs = np.nonzero((frame_idx == light) & (frame_parts == 4))
    return np.stack([xs + 0.5, ys + 0.5], 1)


def highlights_stay(res, parts, frames):
    """The share of the light dots on the body that are found again in the next frame where the
    body carried them: on that very pixel, and within a pixel of it. The body's place is given by
    its chest, spine and length."""
    strip_idx = np.asarray(load_bmp(os.path.join(res, "frame_strip.bmp")))
    light = 5 * 36 + 3 * 6 + 1
    out = []
    for k in range(FRAMES):
        nk = (k + 1) % FRAMES
        a = body_dots(strip_idx[k * FRAME_H:(k + 1) * FRAME_H], parts[k * FRAME_H:(k + 1) * FRAME_H], light)
        nxt = strip_idx[nk * FRAME_H:(nk + 1) * FRAME_H] == light
        fa, fb = frames[k], frames[nk]
        def axes(f):
            t = np.radians(f["spine"])
            return np.array([np.cos(t), -np.sin(t)]), np.array([-np.sin(t), -np.cos(t)])
        fwd_a, up_a = axes(fa)
        fwd_b, up_b = axes(fb)
        d = a - fa["chest"]
        u, v = d @ fwd_a / fa["length"], d @ up_a
        p = fb["chest"] + np.outer(u * fb["length"], fwd_b) + np.outer(v, up_b)
        near = np.zeros_like(nxt)
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                near |= np.roll(np.roll(nxt, dy, 0), dx, 1)
        kept = exact = 0
        for x, y in p:
            xi, yi = int(np.floor(x)), int(np.floor(y))
            inside = 0 <= yi < FRAME_H and 0 <= xi < FRAME_W
            kept += bool(inside and near[yi, xi])
            exact += bool(inside and nxt[yi, xi])
        out.append((k, nk, len(a), exact / max(len(a), 1), kept / max(len(a), 1)))
    return out


THEME_SIZES = (16, 24, 32, 48, 64, 128, 256)


def hue_of(rgb):
    """Hue in degrees, saturation and value of an (..., 3) array of 0-255 colours."""
    c = rgb.astype(np.float64) / 255
    top, low = c.max(-1), c.min(-1)
    span = np.maximum(top - low, 1e-9)
    r, g, b = c[..., 0], c[..., 1], c[..., 2]
    hue = np.where(top == r, (g - b) / span % 6, np.where(top == g, (b - r) / span + 2, (r - g) / span + 4)) * 60
    return hue, span / np.maximum(top, 1e-9), top


def checker_blocks(idx):
    """3 x 3 blocks in which two colours alternate as on a checkerboard."""
    h, w = idx.shape
    n = 0
    for y in range(h - 2):
        for x in range(w - 2):
            a, b = idx[y, x], idx[y, x + 1]
            if a == b:
                continue
            blk = idx[y:y + 3, x:x + 3]
            want = np.where((np.add.outer(np.arange(3), np.arange(3)) % 2) == 0, a, b)
            n += bool((blk == want).all())
    return n


PANELS = {"light": (236, 236, 232), "dark": (40, 40, 44)}


def badge_edge(rgba):
    """How the badge's outline holds on a light and on a dark panel: the contrast against each
    panel of the outermost opaque ring and of the ring inside it, each ring a 64th of the icon
    wide (at least a pixel) and taken as its median colour. The outer ring faint against the
    light panel is a rim that vanishes there; the dark panel needs one of the two rings light."""
    opaque = rgba[..., 3] == 255
    rings, inside = [], opaque
    for _ in range(2):
        shrunk = ndimage.binary_erosion(inside, iterations=max(1, len(rgba) // 64))
        rings.append(np.median(rgba[inside & ~shrunk][:, :3], 0))
        inside = shrunk
    return "; ".join(f"badge's {ring} against the light and dark panels "
                     + ", ".join(f"{contrast(r, bg):.1f}:1" for bg in PANELS.values())
                     for ring, r in zip(("edge", "ring inside"), rings))


def icon_figures(res, icons_dir):
    """The icon as a desktop shows it: the 16-colour resource's head seen from arm's length
    (each pixel the mean of the 5 x 5 around it), and each theme size's share of orange."""
    ico = Image.open(os.path.join(res, "vintalume.ico"))
    ico.size = (32, 32)
    rgb = np.asarray(ico.convert("RGB")).astype(np.int32)
    idx = rgb[..., 0] * 65536 + rgb[..., 1] * 256 + rgb[..., 2]
    pad = np.pad(rgb.astype(np.float64), ((2, 2), (2, 2), (0, 0)), mode="edge")
    far = sum(pad[dy:dy + 32, dx:dx + 32] for dy in range(5) for dx in range(5)) / 25
    hue, sat, val = hue_of(far)
    # The head: where the picture is neither the badge's colours nor dark outline.
    badge = {tuple(rgb[0, 0]), tuple(rgb[16, 1])}
    head = np.array([[tuple(rgb[y, x]) not in badge and rgb[y, x].max() > 100 for x in range(32)] for y in range(32)])
    core = head.copy()
    core[:, :] = False
    core[8:24, 8:26] = head[8:24, 8:26]
    mean = far[core].mean(0)
    mh, ms, mv = hue_of(mean)
    print(f"icon resource (32 x 32, 16 colours): {checker_blocks(idx)} checkerboard 3 x 3 blocks;"
          f" the head from arm's length: mean RGB {mean.round().astype(int).tolist()}, hue {float(mh):.0f} degrees,"
          f" saturation {float(ms):.2f}")
    print("theme icons (share of opaque pixels in saturated orange, hue 15-45; corners; checkerboard blocks"
          " of 1, 2 and 4 pixel squares):")
    for n in THEME_SIZES:
        path = os.path.join(icons_dir, f"{n}x{n}.png")
        if not os.path.exists(path):
            print(f"  {n} x {n}: missing")
            continue
        png = Image.open(path)
        a = np.asarray(png.convert("RGBA")).astype(np.int32)
        opaque = a[..., 3] == 255
        hu, sa, va = hue_of(a[..., :3])
        orange = opaque & (va > 0.5) & (sa > 0.6) & (hu >= 15) & (hu <= 45)
        red = opaque & (va > 0.5) & (sa > 0.6) & ((hu < 10) | (hu > 350))
        corners = a[[0, 0, -1, -1], [0, -1, 0, -1], 3]
        cidx = a[..., 0] * 65536 + a[..., 1] * 256 + a[..., 2]
        print(f"  {n} x {n}: {png.mode}, {len(np.unique(cidx[opaque]))} colours, orange {100 * orange.sum() / max(opaque.sum(), 1):.0f} %,"
              f" pure red {100 * red.sum() / max(opaque.sum(), 1):.0f} %, corners alpha {corners.tolist()},"
              f" checkerboard blocks {[checker_blocks(cidx[k // 2::k, k // 2::k]) for k in (1, 2, 4)]};"
              f" {badge_edge(a)}")


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--res", default=os.path.join(here, "..", "res"))
    ap.add_argument("--ticks", help="write a strip of 14 consecutive ticks here")
    ap.add_argument("--first-tick", type=int, default=1)
    ap.add_argument("--spectrogram", help="write a spectrogram of the loop here")
    ap.add_argument("--spectrogram-beside", metavar="WAV", help="and one of this clip beside it")
    ap.add_argument("--icon-sheet", help="write the icon's sizes side by side here")
    ap.add_argument("--icons", help="the theme icons' folder (default: RES/icons)")
    ap.add_argument("--describe", help="a folder with the generator's --describe output for these assets"
                    " (default: run the generator of build/native)")
    args = ap.parse_args()
    res = args.res

    bd_img = load_bmp(os.path.join(res, "backdrop.bmp"))
    bd_idx = np.asarray(bd_img)
    top = ground_top(bd_idx)
    figs = figure_masks(res)
    print(f"ground: top row {top}")
    for k, fig in enumerate(figs):
        rows = np.nonzero(fig.any(1))[0]
        cols = np.nonzero(fig.any(0))[0]
        low = rows.max()
        print(f"frame {k}: lowest figure row {low} ({low - top:+d} against the ground's top),"
              f" rows {rows.min()}-{low}, columns {cols.min()}-{cols.max()}")

    moves, typical = fence_motion(rgb(bd_img))
    # Moves within 10 columns of the true one read as the same leftward slide.
    wrong = {m: v for m, v in moves.items() if m <= STEP - 10}
    best = min(wrong, key=wrong.get)
    print(f"fence: blurred difference at the true move of {STEP} left: {moves[STEP]:.2f};"
          f" best shorter move ({best:+d}): {wrong[best]:.2f}; typical (median over all moves): {typical:.2f};"
          f" best shorter / typical = {wrong[best] / typical:.2f}")
    print("planted paws (each paw on row 145, looked for in the next frame by its lowest 3 rows):")
    for k in range(FRAMES):
        nk = (k + 1) % FRAMES
        for p in paws(figs[k]):
            if p[2] != 145:
                continue
            band_a = figs[k][143:146, p[0]:p[1] + 1]
            moves = []
            for s in range(-40, 11):
                x0 = p[0] + s
                band_b = figs[nk][143:146, x0:x0 + band_a.shape[1]]
                if x0 >= 0 and band_b.shape == band_a.shape and (band_b == band_a).all():
                    moves.append(s)
            # Every planted paw has the same shape, so another paw may match too.
            held = f"held, moved {-STEP:+d}" if -STEP in moves else "lifted (not found 20 columns back)"
            others = [m for m in moves if m != -STEP]
            print(f"  frame {k} -> {nk}: the paw at columns {p[0]}-{p[1]}: {held}"
                  + (f"; another paw of the same shape at {', '.join(f'{m:+d}' for m in others)}" if others else ""))
    print("enclosed gaps (pixels, holds a 6 x 6 square):")
    for k, fig in enumerate(figs):
        g = enclosed_gaps(fig)
        print(f"  frame {k}: {g if g else 'none'}")

    desc = args.describe
    if not desc:
        generator = os.path.join(here, "..", "build", "native", "res", "generator", "vl_asset_generator")
        desc = describe(res, generator, tempfile.mkdtemp(prefix="art-check-"))
    parts = np.asarray(Image.open(os.path.join(desc, "parts.pgm")))
    skeleton = read_skeleton(os.path.join(desc, "skeleton.txt"))
    strip_idx = np.asarray(load_bmp(os.path.join(res, "frame_strip.bmp")))
    dark = [solid_dark(strip_idx[k * FRAME_H:(k + 1) * FRAME_H]) for k in range(FRAMES)]
    print("solid dark patches (outline-colour pixels with all four neighbours dark), per frame: "
          + ", ".join(map(str, dark)) + "; change between frames: "
          + ", ".join(str(abs(dark[(k + 1) % FRAMES] - dark[k])) for k in range(FRAMES))
          + f"; largest change {max(abs(dark[(k + 1) % FRAMES] - dark[k]) for k in range(FRAMES))}")
    palette = np.array(load_bmp(os.path.join(res, "frame_strip.bmp")).getpalette()[:768]).reshape(256, 3)
    lone = lone_regions(strip_idx, palette)
    print("areas of one colour in one frame only (20 pixels or more inside; frame, colour, pixels, columns, rows): "
          + ("; ".join(f"frame {k} {c} {n} px at x {x0}-{x1}, y {y0}-{y1}" for k, c, n, x0, x1, y0, y1 in lone)
             if lone else "none"))
    dirs = paw_directions(skeleton)
    print("paws in the air (toes' angle from straight down, positive forward; against the lowest segment):")
    for k in range(FRAMES):
        row = [f"{name} {toe:+.0f} ({turn:+.0f})" for kk, name, seg, toe, turn in dirs if kk == k]
        print(f"  frame {k}: " + ", ".join(row))
    up = [f"frame {k} {name} {toe:+.0f}" for k, name, seg, toe, turn in dirs
          if name.endswith("fore") and abs(toe) > 90]
    print("  forepaws turned up (toes above the horizontal): " + ("; ".join(up) if up else "none"))
    print("paw moves between frames (pixels; a paw on the ground moves 20 back with it):")
    moves = []
    for k in range(FRAMES):
        nk = (k + 1) % FRAMES
        row = []
        for name in LEGS:
            m = float(np.linalg.norm(skeleton[nk][name][1][3] - skeleton[k][name][1][3]))
            row.append(f"{name} {m:.0f}")
            moves.append((m, k, name))
        print(f"  {k} -> {nk}: " + ", ".join(row))
    m = max(moves)
    print(f"  largest: {m[0]:.0f} ({m[2]}, frame {m[1]} -> {(m[1] + 1) % FRAMES})")
    print("joints (inside angle in degrees, and the side of the limb's line the joint points to):")
    faults = joint_report(skeleton)
    print("  joints bending the wrong way: " + ("; ".join(faults) if faults else "none"))
    far_leg_contrast(res, parts)
    pieces, loose = far_leg_pieces(parts)
    print("far legs' pieces that show (pixels, per frame): " + "; ".join(
        f"{k} " + ", ".join(f"{name} {'+'.join(map(str, sizes)) or 'hidden'}" for kk, name, sizes in pieces if kk == k)
        for k in range(FRAMES)))
    print("  loose pieces (further than a near leg's width from the rest of their leg): " + (
        "; ".join(f"frame {k} {name} {n} px at x {x0}-{x1}, y {y0}-{y1}, {gap:.0f} px off"
                  for k, name, n, x0, x1, y0, y1, gap in loose) if loose else "none"))
    stays = highlights_stay(res, parts, skeleton)
    print("light dots on the body found again where the body carries them in the next frame"
          " (on the pixel, and within a pixel in brackets): "
          + ", ".join(f"{k}->{nk} {100 * exact:.0f} % of {n} ({100 * near:.0f} %)" for k, nk, n, exact, near in stays))

    icon_figures(res, args.icons or os.path.join(res, "icons"))
    data, rate = sound_figures(os.path.join(res, "loop.wav"))
    if args.spectrogram:
        now = spectrogram(data.astype(np.float64) - 128, rate, "res/loop.wav")
        if args.spectrogram_beside:
            old, old_rate = read_clip(args.spectrogram_beside)
            before = spectrogram(old, old_rate, os.path.basename(args.spectrogram_beside))
            both = Image.new("RGB", (now.width + before.width, max(now.height, before.height)), (24, 24, 24))
            both.paste(now, (0, 0))
            both.paste(before, (now.width, 0))
            now = both
        now.save(args.spectrogram)
    if args.icon_sheet:
        icon_sheet(res, args.icons or os.path.join(res, "icons"), args.icon_sheet)
    if args.ticks:
        frames = [compose(res, t) for t in range(args.first_tick, args.first_tick + 14)]
        rows = [np.hstack(frames[i:i + 7]) for i in (0, 7)]
        Image.fromarray(np.vstack(rows)).save(args.ticks)


if __name__ == "__main__":
    sys.exit(main())
