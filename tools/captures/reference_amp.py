"""The reference amplifier the factory captures are trained on, and the synthetic
guitar material they are trained with.

The amplifier is a chain of filters and asymmetric soft-clipping stages, run at
four times the sample rate so that its clipping does not alias into the targets.
Three voicings (clean, crunch, hi-gain), each with and without a boost pedal in
front of it, and a gain knob (0 to 10) in front of the first clipping stage that
moves its drive by GAIN_DB_PER_STEP per step from the middle position 5."""

import numpy as np
from scipy import signal

RATE = 48000
OVERSAMPLING = 4
GAIN_MIDDLE = 5
GAIN_DB_PER_STEP = 2.0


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
# Tone: (bass dB at 110 Hz, mid dB at 650 Hz, treble dB at 3.2 kHz). Level scales the output.
VOICINGS = {
    "clean": {
        "input_hp": 70.0,
        "stages": [(70.0, 1.6, 0.25, 9000.0)],
        "tone": (2.0, -2.0, 3.0),
        "power": (1.2, 0.1),
        "cab_lp": 7500.0,
        "level": 0.8,
    },
    "crunch": {
        "input_hp": 90.0,
        "stages": [(90.0, 6.0, 0.35, 7000.0), (160.0, 2.5, -0.25, 6500.0)],
        "tone": (1.0, 2.0, 2.0),
        "power": (1.4, 0.15),
        "cab_lp": 7000.0,
        "level": 0.7,
    },
    "hi-gain": {
        "input_hp": 130.0,
        "stages": [(130.0, 10.0, 0.4, 8000.0), (220.0, 5.0, -0.3, 6500.0), (120.0, 2.0, 0.2, 6000.0)],
        "tone": (3.0, -4.0, 2.5),
        "power": (1.3, 0.12),
        "cab_lp": 6500.0,
        "level": 0.6,
    },
}


def _boost(x, rate):
    """A boost pedal: lifts the mids and highs over the lows by about 12 dB and
    rounds its own peaks off before the amplifier sees them."""
    hp = signal.sosfilt(_sos_highpass(650.0, rate), x)
    y = 0.5 * x + 3.5 * hp
    y = signal.sosfilt(_sos_lowpass(6000.0, rate, 1), y)
    return 0.9 * np.tanh(y / 0.9)


def gain_factor(gain):
    """The first stage's extra drive at a gain knob position; 1 at the middle."""
    return 10.0 ** ((gain - GAIN_MIDDLE) * GAIN_DB_PER_STEP / 20.0)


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
            drive *= gain_factor(gain)
        y = _clip(y, drive, bias)
        y = signal.sosfilt(_sos_lowpass(lp_hz, rate, 1), y)
    bass, mid, treble = v["tone"]
    for hz, gain in ((110.0, bass), (650.0, mid), (3200.0, treble)):
        y = signal.sosfilt(_peaking(hz, gain, 0.7, rate), y)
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
