"""The reference amplifier the factory captures are trained on, and the synthetic
guitar material they are trained with.

The amplifier is a chain of filters and asymmetric soft-clipping stages, run at
four times the sample rate so that its clipping does not alias into the targets.
Three voicings (clean, crunch, hi-gain), each with and without a boost pedal in
front of it, and a gain knob (0 to 10) in front of the first clipping stage that
moves its drive by the voicing's "db_per_step" per step from the middle position 5.

The voicings are set by what a guitarist expects of their names, measured with a
187.5 Hz sine at -18 dBFS (run this file to print the table): the clean one stays
under 1 % distortion at gain 0 and breaks up at 10; the crunch one sits near 30 %
at 5; the hi-gain one cascades three stages and keeps its harmonics within a few
dB of the fundamental. The crunch and hi-gain voicings tighten the lows after
their last stage and push the mids, as such amplifiers do, which also lets their
harmonics stand above the fundamental."""

import numpy as np
from scipy import signal

RATE = 48000
OVERSAMPLING = 4
GAIN_MIDDLE = 5


def _sos_highpass(hz, rate, order=1):
    return signal.butter(order, hz, "highpass", fs=rate, output="sos")


def _sos_lowpass(hz, rate, order=2):
    return signal.butter(order, hz, "lowpass", fs=rate, output="sos")


def _peaking(hz, gain_db, q, rate):
    """RBJ peaking filter as one second-order section."""
    a = 10.0 ** (gain_db / 40.0)
    w = 2.0 * np.pi * hz / rate
    alpha = np.sin(w) / (2.0 * q)
    b = [1 + alpha * a, -2 * np.cos(w), 1 - alpha * a]
    den = [1 + alpha / a, -2 * np.cos(w), 1 - alpha / a]
    return np.array([[b[0] / den[0], b[1] / den[0], b[2] / den[0], 1.0, den[1] / den[0], den[2] / den[0]]])


def _clip(x, drive, bias):
    """Asymmetric soft clipping: a tanh with its operating point moved off centre,
    so that the two half-waves clip differently, with the offset taken back out."""
    return np.tanh(drive * x + bias) - np.tanh(bias)


# Each stage: (high-pass Hz before it, drive, bias, low-pass Hz after it).
# Tone: (bass dB at 110 Hz, mid dB at "mid_hz", treble dB at 3.2 kHz), after a
# high-pass at "tight" Hz. The gain knob moves the first stage's drive by "db_per_step" per step
# from the middle position. Level scales the output.
VOICINGS = {
    "clean": {
        "input_hp": 70.0,
        "db_per_step": 3.5,
        "stages": [(70.0, 2.0, 0.25, 9000.0)],
        "tight": 40.0,
        "tone": (2.0, -2.0, 3.0),
        "mid_hz": 650.0,
        "power": (1.2, 0.1),
        "cab_lp": 7500.0,
        "level": 0.8,
    },
    "crunch": {
        "input_hp": 90.0,
        "db_per_step": 2.5,
        "stages": [(90.0, 12.0, 0.35, 7000.0), (160.0, 2.5, -0.25, 6500.0)],
        "tight": 220.0,
        "tone": (-1.0, 5.0, 3.0),
        "mid_hz": 650.0,
        "power": (1.0, 0.15),
        "cab_lp": 7000.0,
        "level": 0.7,
    },
    "hi-gain": {
        "input_hp": 130.0,
        "db_per_step": 2.5,
        "stages": [(130.0, 8.0, 0.3, 7000.0), (300.0, 10.0, -0.15, 6000.0), (250.0, 10.0, 0.1, 5500.0)],
        "tight": 350.0,
        "tone": (-3.0, 6.0, 3.0),
        "mid_hz": 800.0,
        "power": (1.0, 0.1),
        "cab_lp": 6000.0,
        "level": 0.6,
    },
}


def _boost(x, rate):
    """A boost pedal: lifts the mids and highs over the lows by about 15 dB and
    rounds its own peaks off before the amplifier sees them."""
    hp = signal.sosfilt(_sos_highpass(650.0, rate), x)
    y = x + 5.0 * hp
    y = signal.sosfilt(_sos_lowpass(6000.0, rate, 1), y)
    return 0.9 * np.tanh(y / 0.9)


def gain_factor(gain, voicing):
    """The first stage's extra drive at a gain knob position; 1 at the middle."""
    return 10.0 ** ((gain - GAIN_MIDDLE) * VOICINGS[voicing]["db_per_step"] / 20.0)


def amp(x, voicing, boost, gain=GAIN_MIDDLE):
    """Runs the reference amplifier on a 48 kHz signal and returns 48 kHz output."""
    v = VOICINGS[voicing]
    rate = RATE * OVERSAMPLING
    up = signal.resample_poly(np.asarray(x, dtype=np.float64), OVERSAMPLING, 1)
    y = up
    if boost:
        y = _boost(y, rate)
    y = signal.sosfilt(_sos_highpass(v["input_hp"], rate), y)
    for index, (hp_hz, drive, bias, lp_hz) in enumerate(v["stages"]):
        y = signal.sosfilt(_sos_highpass(hp_hz, rate), y)
        if index == 0:
            drive *= gain_factor(gain, voicing)
        y = _clip(y, drive, bias)
        y = signal.sosfilt(_sos_lowpass(lp_hz, rate, 1), y)
    y = signal.sosfilt(_sos_highpass(v["tight"], rate), y)
    bass, mid, treble = v["tone"]
    for hz, db in ((110.0, bass), (v["mid_hz"], mid), (3200.0, treble)):
        y = signal.sosfilt(_peaking(hz, db, 0.7, rate), y)
    drive, bias = v["power"]
    y = _clip(y, drive, bias) / drive
    y = signal.sosfilt(_sos_lowpass(v["cab_lp"], rate, 2), y)
    down = signal.resample_poly(y, 1, OVERSAMPLING)
    return (v["level"] * down[: len(x)]).astype(np.float64)


# --------------------------------------------------------------------------------------------
# Guitar-like material: plucked strings (Karplus-Strong as a comb filter), single notes,
# strummed chords and palm-muted chugs at many levels, through a pickup-like low-pass.

_OPEN_STRINGS = [82.41, 110.0, 146.83, 196.0, 246.94, 329.63]


def _pluck(freq, seconds, brightness, decay, rng):
    n = int(seconds * RATE)
    period = max(2, int(round(RATE / freq)))
    burst = rng.uniform(-1.0, 1.0, period)
    burst = signal.lfilter([brightness], [1.0, brightness - 1.0], burst)
    excitation = np.zeros(n)
    excitation[:period] = burst
    a = np.zeros(period + 2)
    a[0] = 1.0
    a[period] = -0.5 * decay
    a[period + 1] = -0.5 * decay
    return signal.lfilter([1.0], a, excitation)


def guitar(seconds, seed):
    """A take of synthetic playing: returns float64 samples at 48 kHz."""
    rng = np.random.default_rng(seed)
    total = int(seconds * RATE)
    out = np.zeros(total + RATE * 3)
    t = 0
    while t < total:
        kind = rng.choice(["note", "chord", "chug", "rest"], p=[0.35, 0.3, 0.25, 0.1])
        level = 10.0 ** (rng.uniform(-30.0, -4.0) / 20.0)
        if kind == "rest":
            t += int(rng.uniform(0.1, 0.6) * RATE)
            continue
        if kind == "note":
            s = rng.integers(0, 6)
            f = _OPEN_STRINGS[s] * 2.0 ** (rng.integers(0, 15) / 12.0)
            length = rng.uniform(0.3, 1.5)
            tone = _pluck(f, length, rng.uniform(0.3, 0.9), rng.uniform(0.990, 0.9995), rng)
            parts = [tone]
        else:
            root = rng.integers(0, 8)
            shape = [0, 7, 12, 16, 19, 24] if rng.random() < 0.5 else [0, 7, 12]
            length = rng.uniform(0.12, 0.3) if kind == "chug" else rng.uniform(0.6, 2.0)
            decay = rng.uniform(0.95, 0.98) if kind == "chug" else rng.uniform(0.993, 0.9995)
            parts = []
            for i, semis in enumerate(shape):
                f = _OPEN_STRINGS[0] * 2.0 ** ((root + semis) / 12.0)
                tone = _pluck(f, length, rng.uniform(0.3, 0.8), decay, rng)
                delay = int(i * rng.uniform(0.002, 0.012) * RATE)
                parts.append(np.concatenate([np.zeros(delay), tone]))
        mix = np.zeros(max(len(p) for p in parts))
        for p in parts:
            mix[: len(p)] += p
        peak = np.max(np.abs(mix)) + 1e-12
        mix *= level / peak
        out[t : t + len(mix)] += mix
        t += int(len(mix) * rng.uniform(0.4, 1.0))
    out = signal.sosfilt(_sos_lowpass(4500.0, RATE, 2), out)
    out = signal.sosfilt(_sos_highpass(60.0, RATE), out)
    return np.clip(out[:total], -1.0, 1.0)


def held_tones(seconds, seed):
    """Held sine notes across the guitar's range at many levels, each faded in and
    out: steady tones teach a capture how the amplifier treats a sustained note,
    which plucked material alone shows it only briefly."""
    rng = np.random.default_rng(seed)
    total = int(seconds * RATE)
    out = np.zeros(total)
    t = 0
    while t < total:
        n = min(int(rng.uniform(0.3, 0.8) * RATE), total - t)
        f = 80.0 * 2.0 ** rng.uniform(0.0, 3.6)
        level = 10.0 ** (rng.uniform(-30.0, -6.0) / 20.0)
        fade = np.minimum(1.0, np.minimum(np.arange(n), np.arange(n)[::-1]) / (0.02 * RATE))
        out[t : t + n] = level * fade * np.sin(2.0 * np.pi * f * np.arange(n) / RATE + rng.uniform(0.0, 2.0 * np.pi))
        t += n
    return out


def thd(y, f0=187.5):
    """Harmonics' RMS over the fundamental's, of a steady tone whose period is a
    whole number of samples, from its last second."""
    period = int(round(RATE / f0))
    tail = y[-(RATE // period) * period :]
    spectrum = np.abs(np.fft.rfft(tail))
    k0 = len(tail) // period
    harmonics = spectrum[2 * k0 :: k0]
    return float(np.sqrt(np.sum(harmonics ** 2)) / spectrum[k0])


if __name__ == "__main__":
    probe = 10.0 ** (-18.0 / 20.0) * np.sin(2.0 * np.pi * 187.5 * np.arange(2 * RATE) / RATE)
    print("THD of a 187.5 Hz sine at -18 dBFS at gain 0, 2, 5, 8 and 10")
    for name in VOICINGS:
        for boost in (False, True):
            cells = [f"{100.0 * thd(amp(probe, name, boost, g)):5.1f} %" for g in (0, 2, 5, 8, 10)]
            print(f"{name:8s} boost {'on ' if boost else 'off'}  " + "  ".join(cells))
