#!/usr/bin/env python3
"""Makes the game's sound clips in assets/sounds/ from small synthesisers.

Effects are 16-bit mono WAV at 22050 Hz; the two music loops are Ogg Vorbis (encoded with
oggenc from vorbis-tools, which only this script needs: the game decodes both formats itself).
The output is deterministic, so running it again changes nothing. Run from anywhere:

    python3 tools/make_sounds.py
"""
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sounds")


def write_wav(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.9 / peak if peak > 0.9 else 1.0
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s * scale)) * 32767))
                               for s in samples))


def seconds(s):
    return range(int(s * RATE))


def env(t, attack, length):
    """Quick attack, exponential-ish fall to silence at `length`."""
    if t < attack:
        return t / attack
    return max(0.0, 1.0 - (t - attack) / (length - attack)) ** 2


def tone(freq, t, kind="sine"):
    ph = (freq * t) % 1.0
    if kind == "square":
        return 1.0 if ph < 0.5 else -1.0
    if kind == "saw":
        return 2.0 * ph - 1.0
    if kind == "tri":
        return 4.0 * abs(ph - 0.5) - 1.0
    return math.sin(2 * math.pi * ph)


def lowpass(samples, k):
    out, y = [], 0.0
    for s in samples:
        y += k * (s - y)
        out.append(y)
    return out


def notes(seq, note_len, kind, vol=0.5):
    """seq: frequencies (0 = rest), each note_len seconds."""
    out = []
    for f in seq:
        for i in seconds(note_len):
            t = i / RATE
            out.append(0.0 if f == 0 else vol * env(t, 0.005, note_len) * tone(f, t, kind))
    return out


def midi(n):
    return 440.0 * 2 ** ((n - 69) / 12)


def click(rng):
    return [env(i / RATE, 0.001, 0.04) * (0.6 * tone(2000, i / RATE) + 0.4 * rng.uniform(-1, 1))
            for i in seconds(0.04)]


def engine_loop(rng):
    # 0.5 s holds whole cycles of 60 Hz and 120 Hz, so the loop has no seam.
    out = []
    for i in seconds(0.5):
        t = i / RATE
        firing = 0.55 * tone(60, t, "saw") + 0.3 * tone(120, t, "square") + 0.15 * tone(240, t)
        out.append(0.7 * firing)
    return lowpass(out, 0.25)


def noise_burst(rng, length, k, attack=0.003):
    raw = [rng.uniform(-1, 1) * env(i / RATE, attack, length) for i in seconds(length)]
    return lowpass(raw, k)


def crash(rng):
    boom = [0.8 * env(i / RATE, 0.002, 0.6) * tone(55 - 30 * i / RATE, i / RATE)
            for i in seconds(0.9)]
    grit = noise_burst(rng, 0.9, 0.3)
    return [a + b for a, b in zip(boom, grit)]


def splash(rng):
    body = noise_burst(rng, 0.7, 0.5, attack=0.02)
    return [s * (0.6 + 0.4 * tone(7, i / RATE)) for i, s in enumerate(body)]


def sweep(f0, f1, length, kind="sine"):
    out, ph = [], 0.0
    for i in seconds(length):
        t = i / RATE
        f = f0 + (f1 - f0) * t / length
        ph += f / RATE
        out.append(0.5 * env(t, 0.005, length) * tone(1.0, ph % 1.0, kind))
    return out


def balloon(rng):
    pop = noise_burst(rng, 0.05, 0.9, attack=0.0005)
    return pop + sweep(300, 1200, 0.3, "tri")


def chord_loop(chords, bpm, bass_kind, arp_kind, rng):
    """Four beats per chord: a bass note on each beat, an arpeggio in eighths, soft hats."""
    beat = 60.0 / bpm
    bars = []
    for root, third, fifth in chords:
        bass = notes([midi(root - 12)] * 4, beat, bass_kind, 0.45)
        arp = notes([midi(n) for n in (root, third, fifth, root + 12) * 2], beat / 2, arp_kind, 0.18)
        hats = []
        for _ in range(8):
            hats += [0.05 * rng.uniform(-1, 1) * env(i / RATE, 0.001, 0.03)
                     for i in seconds(0.03)] + [0.0] * (int(beat / 2 * RATE) - int(0.03 * RATE))
        n = min(len(bass), len(arp), len(hats))
        bars += [bass[i] + arp[i] + hats[i] for i in range(n)]
    return bars


def write_ogg(path, samples):
    if not shutil.which("oggenc"):
        sys.exit("oggenc not found: apt-get install vorbis-tools")
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "in.wav")
        write_wav(wav, samples)
        # A fixed stream serial keeps the file the same from run to run.
        subprocess.run(["oggenc", "-Q", "-q", "1", "--serial", "20240", "--resample", str(RATE),
                        "-o", path, wav], check=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = random.Random(2024)  # the same clips on every run
    effects = {
        "click.wav": click(rng),
        "engine_loop.wav": engine_loop(rng),
        "crash.wav": crash(rng),
        "splash.wav": splash(rng),
        "collect.wav": notes([midi(76), midi(83)], 0.12, "square", 0.35),
        "fuel.wav": sweep(200, 900, 0.4, "saw"),
        "balloon.wav": balloon(rng),
        "level_complete.wav": notes([midi(n) for n in (60, 64, 67, 72, 72)], 0.22, "tri", 0.6),
        "level_failed.wav": notes([midi(n) for n in (67, 63, 60, 55)], 0.25, "square", 0.35),
        "gift.wav": notes([midi(n) for n in (72, 76, 79, 84, 88, 91)], 0.11, "sine", 0.5),
    }
    for name, samples in effects.items():
        write_wav(os.path.join(OUT, name), samples)
    # 8 s loops: four chords of four beats at 120 bpm.
    write_ogg(os.path.join(OUT, "music_menu.ogg"),
              chord_loop([(60, 64, 67), (57, 60, 64), (53, 57, 60), (55, 59, 62)], 120, "tri",
                         "sine", rng))
    write_ogg(os.path.join(OUT, "music_level.ogg"),
              chord_loop([(57, 60, 64), (53, 57, 60), (55, 59, 62), (52, 55, 59)], 120, "saw",
                         "tri", rng))
    for name in sorted(os.listdir(OUT)):
        print(f"{name}: {os.path.getsize(os.path.join(OUT, name))} bytes")


if __name__ == "__main__":
    main()
