#!/usr/bin/env python3
"""Audio files for the host test: writes the test phrase over a recorded take and
measures and compares exports. Standard library only."""
import math
import random
import struct
import sys


def read_wav(path):
    """Channel 0 of a PCM (16/24/32-bit) or 32-bit float WAV file, as floats, and its rate."""
    data = open(path, 'rb').read()
    if data[:4] != b'RIFF' or data[8:12] != b'WAVE':
        raise SystemExit(f'{path}: not a WAV file')
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b'fmt ':
            tag, channels, rate = struct.unpack('<HHI', body[:8])
            bits = struct.unpack('<H', body[14:16])[0]
            if tag == 0xFFFE:
                tag = struct.unpack('<H', body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif chunk == b'data':
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise SystemExit(f'{path}: no format or data chunk')
    tag, channels, rate, bits = fmt
    width = bits // 8
    frame = width * channels
    out = []
    for i in range(0, len(samples) - frame + 1, frame):
        s = samples[i:i + width]
        if tag == 3 and bits == 32:
            out.append(struct.unpack('<f', s)[0])
        elif tag == 1 and bits == 16:
            out.append(struct.unpack('<h', s)[0] / 32768.0)
        elif tag == 1 and bits == 24:
            out.append(int.from_bytes(s, 'little', signed=True) / 8388608.0)
        elif tag == 1 and bits == 32:
            out.append(struct.unpack('<i', s)[0] / 2147483648.0)
        else:
            raise SystemExit(f'{path}: sample format {tag}/{bits} not read')
    return out, rate


def phrase(rate, length):
    """Plucked guitar notes (Karplus-Strong) at -12 dBFS peak after half a second of
    silence, then silence up to length samples."""
    out = [0.0] * length
    rng = random.Random(17)
    notes = [82.41, 110.0, 146.83, 196.0, 246.94, 329.63, 196.0, 110.0]
    start, note_length = int(0.5 * rate), int(0.25 * rate)
    for n, hz in enumerate(notes):
        period = max(2, round(rate / hz))
        line, smoothed = [], 0.0
        for _ in range(period):
            smoothed = 0.5 * smoothed + 0.5 * (rng.random() * 2.0 - 1.0)
            line.append(smoothed)
        for i in range(note_length):
            at = start + n * note_length + i
            if at >= length:
                break
            k = i % period
            out[at] += line[k]
            line[k] = 0.996 * 0.5 * (line[k] + line[(k + 1) % period])
    peak = max(abs(x) for x in out) or 1.0
    scale = 10 ** (-12 / 20) / peak
    return [x * scale for x in out]


def write_phrase(take):
    """Replaces the take's samples with the phrase, keeping its length and format."""
    data = bytearray(open(take, 'rb').read())
    pos = 12
    rate = None
    while pos + 8 <= len(data):
        chunk, size = bytes(data[pos:pos + 4]), struct.unpack('<I', data[pos + 4:pos + 8])[0]
        if chunk == b'fmt ':
            tag, channels, rate = struct.unpack('<HHI', data[pos + 8:pos + 16])
            bits = struct.unpack('<H', data[pos + 22:pos + 24])[0]
            if not (tag == 3 and bits == 32 and channels == 1):
                raise SystemExit(f'{take}: expected a mono 32-bit float take, found {tag}/{bits}/{channels}')
        elif chunk == b'data':
            count = size // 4
            data[pos + 8:pos + 8 + count * 4] = struct.pack(f'<{count}f', *phrase(rate, count))
            open(take, 'wb').write(bytes(data))
            return
        pos += 8 + size + (size & 1)
    raise SystemExit(f'{take}: no data chunk')


def rms_db(x):
    total = sum(v * v for v in x)
    return 10 * math.log10(total / max(1, len(x)) + 1e-30)


def peak_db(x):
    return 20 * math.log10(max((abs(v) for v in x), default=0.0) + 1e-30)


def compare(first_path, second_path, tolerance_db):
    """Both exports sound (RMS above -60 dB) and match: equal RMS within the tolerance
    and a difference at least 30 dB below the signal. Prints the figures."""
    first, rate = read_wav(first_path)
    second, _ = read_wav(second_path)
    n = min(len(first), len(second))
    first, second = first[:n], second[:n]
    a, b = rms_db(first), rms_db(second)
    diff = rms_db([p - q for p, q in zip(first, second)])
    print(f'first export: RMS {a:.2f} dB, peak {peak_db(first):.2f} dBFS; '
          f'reopened export: RMS {b:.2f} dB, peak {peak_db(second):.2f} dBFS; difference {diff:.2f} dB')
    ok = a > -60 and b > -60 and abs(a - b) <= tolerance_db and diff <= min(a, b) - 30
    if not ok:
        print('MISMATCH: ' + ('silent' if min(a, b) <= -60 else 'the exports differ'))
    return ok


def onset(x):
    """The first sample above a hundredth of the peak."""
    peak = max((abs(v) for v in x), default=0.0)
    return next((i for i, v in enumerate(x) if peak > 0 and abs(v) > 0.01 * peak), 0)


def shifted(first_path, second_path):
    """Whether the second export is the first moved in time by some samples: the
    lag between their onsets, at which the difference is at least 30 dB below the
    signal, as compare asks. Prints the lag (positive: the second is later)."""
    first, _ = read_wav(first_path)
    second, _ = read_wav(second_path)
    lag = onset(second) - onset(first)
    if lag == 0:
        return False
    a, b = (first, second[lag:]) if lag > 0 else (first[-lag:], second)
    n = min(len(a), len(b))
    a, b = a[:n], b[:n]
    same = rms_db([p - q for p, q in zip(a, b)]) <= min(rms_db(a), rms_db(b)) - 30
    if same:
        print(lag)
    return same


if __name__ == '__main__':
    if sys.argv[1] == 'phrase':
        write_phrase(sys.argv[2])
    elif sys.argv[1] == 'compare':
        sys.exit(0 if compare(sys.argv[2], sys.argv[3], float(sys.argv[4])) else 1)
    elif sys.argv[1] == 'shifted':
        sys.exit(0 if shifted(sys.argv[2], sys.argv[3]) else 1)
    elif sys.argv[1] == 'rms':
        samples, _ = read_wav(sys.argv[2])
        print(f'{rms_db(samples):.2f}')
    else:
        raise SystemExit('usage: wav_tools.py phrase TAKE | compare FIRST SECOND TOLERANCE_DB | shifted FIRST SECOND | rms FILE')
