"""Pillow's side of a benchmark job: converts each input into OUTDIR/<name><EXT>,
optionally turned 90 degrees clockwise, with a JPEG quality where the output is JPEG.
One process handles all inputs, as a user's script would."""
import os
import sys

from PIL import Image


def main(argv):
    rotate, quality, args = False, None, argv[1:]
    while args and args[0].startswith("--"):
        if args[0] == "--rotate":
            rotate, args = True, args[1:]
        elif args[0] == "--quality":
            quality, args = int(args[1]), args[2:]
        else:
            sys.exit("pil_job: unknown option " + args[0])
    if len(args) < 3:
        sys.exit("usage: pil_job.py [--rotate] [--quality Q] EXT OUTDIR FILE...")
    extension, folder, inputs = args[0], args[1], args[2:]
    options = {} if quality is None else {"quality": quality}
    for path in inputs:
        image = Image.open(path)
        if rotate:
            image = image.transpose(Image.Transpose.ROTATE_270)
        stem = os.path.splitext(os.path.basename(path))[0]
        image.save(os.path.join(folder, stem + extension), **options)


if __name__ == "__main__":
    main(sys.argv)
