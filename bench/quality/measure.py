"""What one JPEG file costs and keeps of its original: the bytes, SSIM computed here,
and Butteraugli's 3-norm from libjxl's butteraugli_main, both on one decode by Pillow
(the codec library with its defaults)."""
import os
import re
import subprocess
import tempfile

import numpy as np
from PIL import Image
from scipy.ndimage import gaussian_filter

BUTTERAUGLI = "/usr/bin/butteraugli_main"

# Wang, Bovik, Sheikh and Simoncelli (2004): an 11-tap Gaussian window of sigma 1.5,
# K1 = 0.01, K2 = 0.03 for samples of 0..255.
SIGMA = 1.5
TRUNCATE = 3.5  # radius 5: the 11-tap window
C1 = (0.01 * 255) ** 2
C2 = (0.03 * 255) ** 2
BORDER = 5  # where the window reaches past the image, the map is not counted


def load_rgb(path):
    with Image.open(path) as image:
        return np.asarray(image.convert("RGB"), dtype=np.float64)


def ssim_channel(x, y):
    blur = lambda a: gaussian_filter(a, SIGMA, truncate=TRUNCATE, mode="reflect")
    mx, my = blur(x), blur(y)
    vx = blur(x * x) - mx * mx
    vy = blur(y * y) - my * my
    cxy = blur(x * y) - mx * my
    ssim_map = ((2 * mx * my + C1) * (2 * cxy + C2)) / ((mx * mx + my * my + C1) * (vx + vy + C2))
    return ssim_map[BORDER:-BORDER, BORDER:-BORDER].mean()


def ssim(reference, distorted):
    """The mean SSIM of the red, green and blue planes."""
    return float(np.mean([ssim_channel(reference[..., c], distorted[..., c]) for c in range(3)]))


def butteraugli_3norm(reference_png, distorted_png):
    result = subprocess.run([BUTTERAUGLI, reference_png, distorted_png],
                            capture_output=True, text=True, check=True)
    match = re.search(r"3-norm:\s*([0-9.eE+-]+)", result.stdout)
    if not match:
        raise RuntimeError("butteraugli_main printed no 3-norm: " + result.stdout)
    return float(match.group(1))


def measure(reference_png, jpeg_path):
    """(bytes, butteraugli 3-norm, SSIM) of jpeg_path against reference_png."""
    reference = load_rgb(reference_png)
    with Image.open(jpeg_path) as image:
        decoded = image.convert("RGB")
    with tempfile.TemporaryDirectory() as folder:
        decoded_png = os.path.join(folder, "decoded.png")
        decoded.save(decoded_png)
        distance = butteraugli_3norm(reference_png, decoded_png)
    return os.path.getsize(jpeg_path), distance, ssim(reference, np.asarray(decoded, dtype=np.float64))
