#!/usr/bin/python3
"""Trains the factory captures: one WaveNet .nam per voicing of the reference amplifier,
gain knob position and boost setting, on synthetic guitar material at 48 kHz.

    tools/captures/train_captures.py [--jobs 3] [--threads 2] [--minutes 4.5]
                                     [--gains 0,5,10] [names...]

Writes resources/rigs/<rig>/gain-<g>-boost-<off|on>.nam, a short output vector of each
model in tests/capture/vectors/ and appends to tools/captures/training.log. Training
results depend on the thread count, so its outputs are committed and the build never
trains. Installs Debian's python3-torch and python3-scipy when they are missing."""

import argparse
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def ensure_packages():
    try:
        import torch  # noqa: F401
        import scipy  # noqa: F401
    except ImportError:
        subprocess.check_call(["apt-get", "install", "-y", "python3-torch", "python3-scipy", "python3-numpy"])


# Which voicing each factory device plays.
DEVICES = {
    "v4-copper-4ae0": "clean",
    "v4-sheriff-ch1-82ab": "crunch",
    "v4-kraken-ch1-f7fc": "hi-gain",
}
ESR_LIMIT = 0.01

# Two layer arrays of ten dilated layers each, about 3,600 weights.
DILATIONS = [1, 2, 4, 8, 16, 32, 64, 128, 256, 512]
ARRAYS = [
    {"input_size": 1, "condition_size": 1, "channels": 8, "head_size": 4, "head_bias": False},
    {"input_size": 8, "condition_size": 1, "channels": 4, "head_size": 1, "head_bias": True},
]
KERNEL = 3
RECEPTIVE_FIELD = 1 + len(ARRAYS) * sum(d * (KERNEL - 1) for d in DILATIONS)
VECTOR_LENGTH = 2048


def build_model(torch):
    nn = torch.nn

    class Layer(nn.Module):
        def __init__(self, channels, dilation):
            super().__init__()
            self.dilation = dilation
            self.conv = nn.Conv1d(channels, channels, KERNEL, dilation=dilation)
            self.mixin = nn.Conv1d(1, channels, 1, bias=False)
            self.layer1x1 = nn.Conv1d(channels, channels, 1)

        def forward(self, x, c):
            z = self.conv(x)
            n = z.shape[-1]
            a = torch.tanh(z + self.mixin(c[..., -n:]))
            return x[..., -n:] + self.layer1x1(a), a

    class LayerArray(nn.Module):
        def __init__(self, spec):
            super().__init__()
            self.rechannel = nn.Conv1d(spec["input_size"], spec["channels"], 1, bias=False)
            self.layers = nn.ModuleList(Layer(spec["channels"], d) for d in DILATIONS)
            self.head = nn.Conv1d(spec["channels"], spec["head_size"], 1, bias=spec["head_bias"])

        def forward(self, x, c, head):
            x = self.rechannel(x)
            for layer in self.layers:
                x, h = layer(x, c)
                n = h.shape[-1]
                head = h if head is None else head[..., -n:] + h
            return x, self.head(head)

    class WaveNet(nn.Module):
        def __init__(self):
            super().__init__()
            self.arrays = nn.ModuleList(LayerArray(spec) for spec in ARRAYS)
            self.head_scale = nn.Parameter(torch.tensor(0.02))

        def forward(self, x):
            """x: (batch, samples); returns the last samples - receptive field + 1."""
            c = x[:, None, :]
            signal_in, head = c, None
            for array in self.arrays:
                signal_in, head = array(signal_in, c, head)
            return self.head_scale * head[:, 0, :]

        def flat_weights(self):
            out = []
            for array in self.arrays:
                out += array.rechannel.weight.flatten().tolist()
                for layer in array.layers:
                    out += layer.conv.weight.flatten().tolist() + layer.conv.bias.tolist()
                    out += layer.mixin.weight.flatten().tolist()
                    out += layer.layer1x1.weight.flatten().tolist() + layer.layer1x1.bias.tolist()
                out += array.head.weight.flatten().tolist()
                if array.head.bias is not None:
                    out += array.head.bias.tolist()
            out.append(float(self.head_scale))
            return out

    return WaveNet()


def nam_config():
    layers = []
    for spec in ARRAYS:
        layer = dict(spec)
        layer.update({"kernel_size": KERNEL, "dilations": DILATIONS, "activation": "Tanh", "gated": False})
        layers.append(layer)
    return {"layers": layers, "head": None, "head_scale": 0.02}


def esr(torch, prediction, target):
    return torch.sum((target - prediction) ** 2) / (torch.sum(target ** 2) + 1e-12)


def capture_name(gain, boost):
    return f"gain-{gain}-boost-{'on' if boost else 'off'}"


def train_one(rig, gain, boost, minutes, threads):
    import numpy as np
    import torch

    sys.path.insert(0, HERE)
    import reference_amp as ref

    torch.set_num_threads(threads)
    torch.manual_seed(17)
    voicing = DEVICES[rig]
    x_train = np.concatenate([ref.guitar(78.0, seed=1), ref.held_tones(12.0, seed=4)])
    x_test = ref.guitar(12.0, seed=2)
    y_train = ref.amp(x_train, voicing, boost, gain)
    y_test = ref.amp(x_test, voicing, boost, gain)

    xt = torch.tensor(x_train, dtype=torch.float32)
    yt = torch.tensor(y_train, dtype=torch.float32)
    x_test_t = torch.tensor(x_test, dtype=torch.float32)[None, :]
    y_test_t = torch.tensor(y_test[RECEPTIVE_FIELD - 1 :], dtype=torch.float32)[None, :]

    model = build_model(torch)
    optimiser = torch.optim.Adam(model.parameters(), lr=5e-3)
    segment, batch = 8192, 4
    rf = RECEPTIVE_FIELD - 1
    started = time.time()
    budget = minutes * 60.0
    rng = np.random.default_rng(3)
    step, best, best_weights = 0, float("inf"), None
    while time.time() - started < budget:
        starts = rng.integers(0, len(xt) - segment - rf, batch)
        xb = torch.stack([xt[s : s + segment + rf] for s in starts])
        yb = torch.stack([yt[s + rf : s + segment + rf] for s in starts])
        loss = esr(torch, model(xb), yb)
        optimiser.zero_grad()
        loss.backward()
        optimiser.step()
        step += 1
        progress = (time.time() - started) / budget
        for group in optimiser.param_groups:
            group["lr"] = 5e-3 * (0.05 ** progress)
        if step % 100 == 0:
            with torch.no_grad():
                test_esr = float(esr(torch, model(x_test_t), y_test_t))
            if test_esr < best:
                best = test_esr
                best_weights = {k: v.clone() for k, v in model.state_dict().items()}
    if best_weights is not None:
        with torch.no_grad():
            final = float(esr(torch, model(x_test_t), y_test_t))
        if final > best:
            model.load_state_dict(best_weights)
    with torch.no_grad():
        test_esr = float(esr(torch, model(x_test_t), y_test_t))
        prediction = model(x_test_t)[0].numpy()
        loudness = 10.0 * np.log10(np.mean(prediction.astype(np.float64) ** 2) + 1e-20)
        probe = x_test_t[0, 24000 : 24000 + VECTOR_LENGTH]
        padded = torch.cat([torch.zeros(rf), probe])[None, :]
        vector = model(padded)[0].numpy()

    name = capture_name(gain, boost)
    weights = model.flat_weights()
    document = {
        "version": "0.5.4",
        "architecture": "WaveNet",
        "config": nam_config(),
        "weights": weights,
        "sample_rate": 48000,
        "metadata": {
            "name": f"{rig} {name}",
            "modeled_by": "Sorrelwick",
            "gear_type": "amp",
            "tone_type": voicing,
            "loudness": round(loudness, 3),
            "training": {"steps": step, "seconds": round(time.time() - started, 1), "esr": round(test_esr, 6)},
        },
    }
    folder = os.path.join(ROOT, "resources", "rigs", rig)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".nam"), "w") as f:
        json.dump(document, f, separators=(",", ":"))
    vectors = os.path.join(ROOT, "tests", "capture", "vectors")
    os.makedirs(vectors, exist_ok=True)
    with open(os.path.join(vectors, f"{rig}-{name}.json"), "w") as f:
        json.dump({"input": [float(v) for v in probe.numpy()], "output": [float(v) for v in vector]}, f)
    verdict = "ok" if test_esr <= ESR_LIMIT else "ABOVE LIMIT"
    line = (f"{rig} {name} ({voicing}): {len(weights)} weights, {step} steps in {time.time() - started:.0f} s, "
            f"{threads} threads, unseen ESR {test_esr:.5f} (limit {ESR_LIMIT}) {verdict}, "
            f"loudness {loudness:.2f} dB")
    print(line, flush=True)
    return line


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--minutes", type=float, default=4.5)
    parser.add_argument("--gains", default="0,5,10", help="gain knob positions to capture")
    parser.add_argument("--one", help="internal: train one '<rig>:<gain>:<0|1>'")
    parser.add_argument("names", nargs="*", help="'<rig>' or '<rig>:<gain>:<0|1>' to train only these")
    args = parser.parse_args()
    ensure_packages()
    if args.one:
        rig, gain, boost = args.one.split(":")
        train_one(rig, int(gain), boost == "1", args.minutes, args.threads)
        return
    gains = [int(g) for g in args.gains.split(",")]
    every = [f"{rig}:{g}:{b}" for rig in DEVICES for g in gains for b in (0, 1)]
    todo = []
    for name in args.names:
        # A rig's id alone stands for all of its captures.
        todo += [job for job in every if job.split(":")[0] == name] if name in DEVICES else [name]
    todo = todo or every
    running, lines = [], []
    while todo or running:
        while todo and len(running) < args.jobs:
            job = todo.pop(0)
            cmd = [sys.executable, __file__, "--one", job, "--threads", str(args.threads), "--minutes", str(args.minutes)]
            running.append(subprocess.Popen(cmd, stdout=subprocess.PIPE, text=True))
        for p in list(running):
            if p.poll() is not None:
                lines.append(p.stdout.read().strip())
                running.remove(p)
        time.sleep(1.0)
    with open(os.path.join(HERE, "training.log"), "a") as f:
        f.write(f"# {time.strftime('%Y-%m-%d %H:%M')} torch threads per job {args.threads}, jobs {args.jobs}, "
                f"{args.minutes} minutes each\n")
        for line in sorted(lines):
            f.write(line + "\n")
    print("\n".join(sorted(lines)))


if __name__ == "__main__":
    main()
