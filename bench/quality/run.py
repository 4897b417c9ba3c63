"""pressel -trellis against pressel at the same Butteraugli 3-norm and the same SSIM.

For each photo, quality and mode (sequential, progressive) the trellis file's bytes
are set against the bytes plain pressel needs for the same score, read off pressel's
own quality curve (every quality from 30 to 100) by linear interpolation between the
two curve points around the score. Usage: run.py BUILD_FOLDER PHOTO.png...
"""
import concurrent.futures
import hashlib
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

from measure import measure

QUALITIES = [int(q) for q in os.environ.get("QUALITY_LEVELS", "75 85 92").split()]
CURVE = range(30, 101)
MODES = {"sequential": [], "progressive": ["-progressive"]}
RUNS = int(os.environ.get("QUALITY_RUNS", "5"))
JOBS = int(os.environ.get("QUALITY_JOBS", "8"))
METRICS = ("butteraugli", "ssim")


def compress(pressel, photo, out, switches):
    subprocess.run([pressel, "-quiet", "-existing", "replace", *switches, "-outfile", out, photo],
                   check=True, stdin=subprocess.DEVNULL)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


def curve_point(job):
    """Bytes of both modes and the scores at one quality of plain pressel."""
    pressel, photo, quality, folder, cached = job
    point = {"quality": quality}
    for mode, switches in MODES.items():
        out = os.path.join(folder, f"{os.path.basename(photo)}.{mode}.q{quality}.jpg")
        compress(pressel, photo, out, ["-quality", str(quality), *switches])
        point[mode] = os.path.getsize(out)
        if mode == "sequential":
            point["digest"] = digest(out)
            if cached and cached.get("digest") == point["digest"]:
                point["butteraugli"], point["ssim"] = cached["butteraugli"], cached["ssim"]
            else:
                _, point["butteraugli"], point["ssim"] = measure(photo, out)
    return point


def trellis_point(job):
    pressel, photo, quality, mode, folder = job
    out = os.path.join(folder, f"{os.path.basename(photo)}.{mode}.q{quality}.trellis.jpg")
    compress(pressel, photo, out, ["-trellis", "-quality", str(quality), *MODES[mode]])
    size, distance, similarity = measure(photo, out)
    return {"photo": photo, "quality": quality, "mode": mode, "bytes": size,
            "butteraugli": distance, "ssim": similarity}


def bytes_at_score(curve, mode, metric, score):
    """The least bytes on pressel's curve that reach score (lower Butteraugli, higher
    SSIM is better): the curve's best-so-far envelope in order of bytes, interpolated
    linearly between its two points around score."""
    better = (lambda a, b: a < b) if metric == "butteraugli" else (lambda a, b: a > b)
    envelope = []
    for point in sorted(curve, key=lambda p: p[mode]):
        if not envelope or better(point[metric], envelope[-1][1]):
            envelope.append((point[mode], point[metric]))
    if not better(envelope[-1][1], score) and envelope[-1][1] != score:
        return None  # beyond the curve
    if not better(score, envelope[0][1]):
        return envelope[0][0] if envelope[0][1] == score else None
    for (b0, s0), (b1, s1) in zip(envelope, envelope[1:]):
        if not better(score, s1):
            return b0 + (b1 - b0) * (score - s0) / (s1 - s0)
    return None


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL)
    return time.perf_counter() - start


def time_ratio(pressel, photo, quality, mode, folder):
    """Median wall time of -trellis over that of plain pressel, runs taking turns."""
    out = os.path.join(folder, "timing.jpg")
    base = [pressel, "-quiet", "-existing", "replace", "-quality", str(quality), *MODES[mode],
            "-outfile", out]
    plain, trellis = [], []
    for _ in range(RUNS):
        plain.append(timed(base + [photo]))
        trellis.append(timed(base[:1] + ["-trellis"] + base[1:] + [photo]))
    return statistics.median(trellis) / statistics.median(plain)


def geometric_mean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values))


def load_cache(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def main():
    build, photos = sys.argv[1], sys.argv[2:]
    pressel = os.path.join(build, "bin", "pressel")
    cache_path = os.path.join(build, "bench-quality", "curves.json")
    os.makedirs(os.path.dirname(cache_path), exist_ok=True)
    cache = load_cache(cache_path)
    with tempfile.TemporaryDirectory(dir="/dev/shm" if os.path.isdir("/dev/shm") else None) as folder:
        with concurrent.futures.ProcessPoolExecutor(JOBS) as pool:
            jobs = [(pressel, p, q, folder, cache.get(p, {}).get(str(q))) for p in photos for q in CURVE]
            curves = {}
            for point, job in zip(pool.map(curve_point, jobs), jobs):
                curves.setdefault(job[1], []).append(point)
            cache = {p: {str(pt["quality"]): pt for pt in curves[p]} for p in photos}
            with open(cache_path, "w") as f:
                json.dump(cache, f)
            jobs = [(pressel, p, q, m, folder) for p in photos for q in QUALITIES for m in MODES]
            results = list(pool.map(trellis_point, jobs))
        rows = []
        for r in results:
            row = dict(r)
            plain = next(pt for pt in curves[r["photo"]] if pt["quality"] == r["quality"])
            row["plain_bytes"] = plain[r["mode"]]
            for metric in METRICS:
                needed = bytes_at_score(curves[r["photo"]], r["mode"], metric, r[metric])
                row[metric + "_saving"] = None if needed is None else 1 - r["bytes"] / needed
            if RUNS > 0:
                row["time"] = time_ratio(pressel, r["photo"], r["quality"], r["mode"], folder)
            rows.append(row)
    report(rows)


def percent(value):
    return "beyond curve" if value is None else f"{100 * value:.1f} %"


def report(rows):
    print("| photo | Q | mode | pressel bytes | -trellis bytes | Butteraugli | saving at equal Butteraugli | SSIM | saving at equal SSIM | time ratio |")
    print("|---|---:|---|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        name = os.path.splitext(os.path.basename(r["photo"]))[0]
        time_text = f"{r['time']:.1f}x" if "time" in r else "-"
        print(f"| {name} | {r['quality']} | {r['mode']} | {r['plain_bytes']} | {r['bytes']} | "
              f"{r['butteraugli']:.3f} | {percent(r['butteraugli_saving'])} | {r['ssim']:.4f} | "
              f"{percent(r['ssim_saving'])} | {time_text} |")
    print()
    print("Geometric means over the photos and qualities (saving as 1 - bytes ratio):")
    print()
    print("| mode | saving at equal Butteraugli | saving at equal SSIM | time ratio |")
    print("|---|---:|---:|---:|")
    for mode in MODES:
        mine = [r for r in rows if r["mode"] == mode]
        cells = []
        for metric in METRICS:
            ratios = [1 - r[metric + "_saving"] for r in mine if r[metric + "_saving"] is not None]
            cells.append(percent(1 - geometric_mean(ratios)) if ratios else "-")
        times = [r["time"] for r in mine if "time" in r]
        cells.append(f"{geometric_mean(times):.1f}x" if times else "-")
        print(f"| {mode} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
