#!/usr/bin/env python3
"""Sample-exact impairments for the tuning set (16-bit mono WAV in, 16-bit mono WAV out).

Every random choice comes from a generator seeded on the command line, so the same call gives
the same bytes. Usage: impair.py COMMAND IN OUT [ARGS]; "impair.py level IN" prints the active
speech level in dBFS.
"""
import array
import math
import random
import sys
import wave


def read(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            sys.exit(f"{path}: 16-bit mono expected")
        x = array.array("h", w.readframes(w.getnframes()))
        if sys.byteorder != "little":
            x.byteswap()
        return list(x), w.getframerate()


def write(path, x, rate):
    a = array.array("h", (max(-32768, min(32767, int(round(v)))) for v in x))
    if sys.byteorder != "little":
        a.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(a.tobytes())


def frame_levels(x, rate, ms=10):
    n = rate * ms // 1000
    out = []
    for s in range(0, len(x) - n + 1, n):
        p = sum(v * v for v in x[s:s + n]) / n
        out.append(10 * math.log10(p / (32768.0 ** 2)) if p > 0 else -140.0)
    return out, n


def active_level(x, rate):
    """Level of the speech frames, dBFS: frames of 10 ms within 30 dB of the loudest 1 % and at
    least 15 dB above the quietest 10 % (the recording's own floor) count as speech."""
    lv, _ = frame_levels(x, rate)
    srt = sorted(lv)
    floor = srt[len(srt) // 10]
    top = srt[min(len(srt) - 1, len(srt) * 99 // 100)]
    thr = max(floor + 15.0, top - 30.0)
    act = [l for l in lv if l >= thr]
    p = sum(10 ** (l / 10) for l in act) / max(1, len(act))
    return 10 * math.log10(p), floor, len(act) / max(1, len(lv))


def active_frames(x, rate):
    lv, n = frame_levels(x, rate)
    a, _, _ = active_level(x, rate)
    return [i * n for i, l in enumerate(lv) if l >= a - 15.0], n


def spread_positions(x, rate, count, length):
    """count start positions inside speech, one near each of count evenly spaced points."""
    starts, _ = active_frames(x, rate)
    starts = [s for s in starts if s + length < len(x)]
    out = []
    for k in range(count):
        target = len(x) * (k + 0.5) / count
        out.append(min(starts, key=lambda s: abs(s - target)))
    return out


def main():
    cmd = sys.argv[1]
    if cmd == "level":
        x, rate = read(sys.argv[2])
        a, floor, share = active_level(x, rate)
        print(f"{a:.2f} {floor:.2f} {share:.3f}")
        return
    if cmd == "cut":  # IN SECONDS: where to end an excerpt of at most SECONDS
        # The whole recording when it is not longer; otherwise the middle of the quietest
        # 20 ms frame of its last 2 s before SECONDS, so that the excerpt ends in a pause and
        # not inside a word.
        x, rate = read(sys.argv[2])
        most = float(sys.argv[3])
        if len(x) <= most * rate:
            print(f"{len(x) / rate:.6f}")
            return
        n = rate // 50
        first, last = int((most - 2) * rate), int(most * rate) - n
        q = min(range(first, last + 1, n), key=lambda s: sum(v * v for v in x[s:s + n]))
        print(f"{(q + n // 2) / rate:.6f}")
        return
    src, dst = sys.argv[2], sys.argv[3]
    args = sys.argv[4:]
    x, rate = read(src)
    if cmd == "normalise":  # TARGET_DBFS
        a, _, _ = active_level(x, rate)
        g = 10 ** ((float(args[0]) - a) / 20)
        y = [v * g for v in x]
    elif cmd == "gain":  # DB (saturates like a codec's limits)
        g = 10 ** (float(args[0]) / 20)
        y = [v * g for v in x]
    elif cmd == "mix":  # NOISE_WAV SNR_DB: noise scaled to the speech active level minus SNR
        n, _ = read(args[0])
        a, _, _ = active_level(x, rate)
        pn = sum(v * v for v in n[:len(x)]) / len(x)
        want = 10 ** ((a - float(args[1])) / 10) * 32768.0 ** 2
        g = math.sqrt(want / pn)
        y = [v + g * n[i] for i, v in enumerate(x)]
    elif cmd == "dropouts":  # COUNT MS: zeroed stretches inside speech
        count, ms = int(args[0]), float(args[1])
        length = int(rate * ms / 1000)
        y = list(x)
        for s in spread_positions(x, rate, count, length):
            y[s:s + length] = [0] * length
    elif cmd == "clicks":  # PER_SECOND SEED: two-sample impulses of 8000..20000
        rnd = random.Random(int(args[1]))
        count = int(round(float(args[0]) * len(x) / rate))
        y = list(x)
        for _ in range(count):
            p = rnd.randrange(1, len(x) - 2)
            amp = rnd.uniform(8000, 20000) * rnd.choice((-1, 1))
            y[p] += amp
            y[p + 1] -= 0.6 * amp
    elif cmd == "repeats":  # SHARE SEED: 20 ms frames replaced by the frame before (concealment)
        rnd = random.Random(int(args[1]))
        share = float(args[0])
        n = rate // 50
        y = list(x)
        for s in range(n, len(x) - n, n):
            if rnd.random() < share:
                y[s:s + n] = y[s - n:s]
    elif cmd == "deadair":  # SECONDS: digital silence inserted at the middle pause
        sec = float(args[0])
        lv, n = frame_levels(x, rate)
        mid = len(lv) // 2
        q = min(range(len(lv) // 3, 2 * len(lv) // 3), key=lambda i: (lv[i], abs(i - mid)))
        y = x[:q * n] + [0] * int(rate * sec) + x[q * n:]
    elif cmd == "gate":  # DB HANGOVER_MS: silence suppression without comfort noise
        # 20 ms frames whose RMS is more than DB below full scale are set to digital zero, except
        # the frames within HANGOVER_MS after a louder frame.
        thr = -float(args[0])
        n = rate // 50
        hang = int(round(float(args[1]) / 20))
        y = list(x)
        keep = 0
        for s in range(0, len(x), n):
            f = x[s:s + n]
            p = sum(v * v for v in f) / len(f)
            loud = p > 0 and 10 * math.log10(p / (32768.0 ** 2)) > thr
            if loud:
                keep = hang
            elif keep > 0:
                keep -= 1
            else:
                y[s:s + n] = [0] * len(f)
    elif cmd == "echo":  # DELAY_MS GAIN: one delayed copy
        d = int(rate * float(args[0]) / 1000)
        g = float(args[1])
        y = [v + (g * x[i - d] if i >= d else 0) for i, v in enumerate(x)]
    else:
        sys.exit(f"unknown command {cmd}")
    write(dst, y, rate)


if __name__ == "__main__":
    main()
