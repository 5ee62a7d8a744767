#!/usr/bin/python3
"""Draws the sample workpiece pictures of a first start: a machined plate
with bored holes, a slot, a notch and chamfered edges, lit from behind, as
the camera of the machine sees it. Writes <out>/sample.bmp (colour) and
<out>/sample_grey.bmp (grey), both 24-bit BMP."""
import random
import sys

from PIL import Image, ImageDraw, ImageFilter

W, H = 800, 600


def plate(draw, fill, hole):
    # Outline with chamfered corners and a notch on the right edge.
    draw.polygon([(120, 90), (660, 90), (690, 120), (690, 250), (640, 250), (640, 350),
                  (690, 350), (690, 480), (660, 510), (120, 510), (90, 480), (90, 120)], fill=fill)
    for cx, cy, r in [(200, 190, 45), (200, 410, 45), (470, 300, 70), (590, 160, 25), (590, 440, 25)]:
        draw.ellipse([cx - r, cy - r, cx + r, cy + r], fill=hole)
    # Slot with round ends.
    draw.rounded_rectangle([290, 160, 410, 200], radius=20, fill=hole)
    draw.rounded_rectangle([290, 400, 410, 440], radius=20, fill=hole)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    random.seed(7)
    img = Image.new("RGB", (W, H), (228, 232, 236))
    plate(ImageDraw.Draw(img), (52, 58, 70), (226, 230, 234))
    img = img.filter(ImageFilter.GaussianBlur(1.2))
    px = img.load()
    for _ in range(6000):  # sensor noise
        x, y = random.randrange(W), random.randrange(H)
        r, g, b = px[x, y]
        d = random.randint(-12, 12)
        px[x, y] = (max(0, min(255, r + d)), max(0, min(255, g + d)), max(0, min(255, b + d)))
    img.save(f"{out}/sample.bmp")
    img.convert("L").convert("RGB").save(f"{out}/sample_grey.bmp")


if __name__ == "__main__":
    main()
