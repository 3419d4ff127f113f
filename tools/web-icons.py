#!/usr/bin/env python3
"""Makes the browser game's icons (web/icons/) from the game's own art: the first picture of the
first pack under the silver scratch cover, with a scratched stroke across it, as the player sees a
level half played. Run it again when that art changes; the build only copies the results.

  python3 tools/web-icons.py        (needs python3-pil)
"""
import os
from PIL import Image, ImageDraw

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
ASSETS = os.path.join(ROOT, "assets")
OUT = os.path.join(ROOT, "web", "icons")
BACKGROUND = (247, 217, 150, 255)  # the picture's own warm backdrop, for the maskable bleed


def scratched(size):
    """The picture with the cover over it, scratched along a zig-zag, at size x size."""
    picture = Image.open(os.path.join(ASSETS, "packs/1/01.png")).convert("RGBA").resize((size, size), Image.LANCZOS)
    cover = Image.open(os.path.join(ASSETS, "cover.png")).convert("RGBA").resize((size, size), Image.LANCZOS)
    # Drawn at 4x and scaled down for smooth stroke edges.
    big = size * 4
    mask = Image.new("L", (big, big), 255)
    draw = ImageDraw.Draw(mask)
    points = [(0.08, 0.30), (0.42, 0.14), (0.30, 0.46), (0.70, 0.26), (0.58, 0.62), (0.92, 0.44)]
    xy = [(x * big, y * big) for x, y in points]
    width = int(big * 0.2)
    draw.line(xy, fill=0, width=width, joint="curve")
    r = width // 2
    for x, y in (xy[0], xy[-1]):
        draw.ellipse((x - r, y - r, x + r, y + r), fill=0)
    mask = mask.resize((size, size), Image.LANCZOS)
    return Image.composite(cover, picture, mask)


def rounded(image, radius):
    mask = Image.new("L", (image.width * 4, image.height * 4), 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, mask.width - 1, mask.height - 1), radius * 4, fill=255)
    out = Image.new("RGBA", image.size, (0, 0, 0, 0))
    out.paste(image, (0, 0), mask.resize(image.size, Image.LANCZOS))
    return out


def maskable(size):
    # The launcher may cut the icon to any shape inside the central 80% circle: the card sits in the
    # middle 70% on the picture's own colour.
    out = Image.new("RGBA", (size, size), BACKGROUND)
    inner = int(size * 0.7)
    card = rounded(scratched(inner), inner // 8)
    out.paste(card, ((size - inner) // 2, (size - inner) // 2), card)
    return out


def save(image, name):
    # 256 colours are plenty for this art and keep the files small.
    image.quantize(256, method=Image.FASTOCTREE).save(os.path.join(OUT, name), optimize=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    for size in (192, 512):
        save(rounded(scratched(size), size // 8), "icon-%d.png" % size)
    save(maskable(512), "maskable-512.png")
    # iOS draws its own rounded corners and wants no transparency.
    scratched(180).convert("RGB").save(os.path.join(OUT, "apple-touch-icon.png"), optimize=True)
    small = rounded(scratched(64), 8)
    small.save(os.path.join(OUT, "favicon.ico"), sizes=[(16, 16), (32, 32), (48, 48)])


if __name__ == "__main__":
    main()
