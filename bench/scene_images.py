"""Makes the photo-like quality benchmark: rendered outdoor scenes, each with
several ground truths of different granularity.

Usage: scene_images.py OUTPUT_DIR [COUNT [FIRST [WIDTH [JOBS]]]]
Writes, for NN = FIRST .. FIRST+COUNT-1 (default 30 scenes from 0, 481 pixels
wide, two thirds as high): OUTPUT_DIR/img_NN.ppm, its ground truths
OUTPUT_DIR/img_NN_truth_T.bsi for T = 0 .. 3, and OUTPUT_DIR/images.txt with
one line per scene: "NN kind jpeg-quality regions-of-each-truth...".

A scene is drawn from its seed alone and described in scene units (the width
is 1), so the same seed at another width renders the same scene with more or
fewer pixels: geometry, colours and textures stay, the finest texture
octaves appear only once pixels can hold them, and the camera's blur, noise
and compression act per pixel, as a camera's do.

What makes the images behave like photographs:
- light: a sky that grades from zenith to horizon with a glow around the
  sun, clouds, shaded surfaces (bodies lit as ellipsoids, walls by their
  side), cast shadows on the ground, haze that pales the distance, a
  vignette;
- textures at several scales: fractal noise for colour patches, oriented
  strokes for grass, bark and fur, clumps for foliage, ripples on water,
  bricks; ground textures shrink towards the horizon;
- weak boundaries: hills that fade into the haze, dark animals in front of
  dark bushes, objects whose colour is drawn close to their background's;
- thin and small objects: legs, poles, wires, masts, branches, birds,
  windows; objects made of parts (head, body, legs; trunk and crown; walls,
  roof, windows and door; hull, cabin and sail);
- the camera: a lens blur (with a shallow depth of field in close-ups),
  signal-dependent sensor noise with a colour part, a display gamma, and
  JPEG compression at a customary quality (70 to 95) with its colour
  subsampling.

The ground truths play four annotators: 0 the coarsest (objects whole, small
and thin objects left out, taken by what lies behind them), 1 and 2 the
objects whole with the small ones (2 leaves out a random half of them), 3
the objects with their parts. Each traces the boundaries with a hand of its
own: the labels are displaced by a smooth random field of about 0.2 % of the
width.
"""

import os
import sys

import numpy as np
from scipy import ndimage

from pnm import write_pnm

# The package's file readers need numpy only, not its native part.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bindings", "python"))
import quarrow  # noqa: E402

ASPECT = 2.0 / 3.0  # height over width
SUPERSAMPLE = 2     # colours are rendered at twice the resolution, then averaged
KINDS = ("landscape", "village", "lake", "close-up")
JPEG_QUALITIES = (70, 75, 80, 85, 90, 95)
TRUTHS = 4
# Which truths draw a layer: WHOLE objects every truth, MINOR ones (small,
# thin) truths 1 and 3 and, for a random half of them, truth 2. Truth 3 gives
# every part of an object a region of its own; the others label an object's
# parts with the object.
WHOLE, MINOR = 0, 1


# --- noise --------------------------------------------------------------------------------------------------------

class Noise:
    """Smooth random fields in scene units, the same at every resolution.

    Each field is a sum of octaves; octave o is a lattice of normal values
    with cells of `cell / 2^o` scene units, read by cubic B-spline
    interpolation. The lattice of an octave comes from its own generator
    (seed, key, octave), so a field does not depend on where or how finely it
    is sampled; octaves whose cells are under 1.5 pixels are left out."""

    def __init__(self, seed, pixel):
        self.seed = seed
        self.pixel = pixel  # scene units per pixel of the output image

    def field(self, key, u, v, cell, octaves=1, persistence=0.5, stretch=1.0, angle=0.0):
        """The field `key` at the points (u, v); `stretch` lengthens the cells
        along the direction `angle` (radians from the u axis). The lattice
        covers the whole scene, whatever points are read."""
        c, s = np.cos(angle), np.sin(angle)
        a = u * c + v * s
        b = -u * s + v * c
        # The lattice covers the rotated scene rectangle, whatever part is sampled.
        corners = np.array([[-0.1, -0.1], [1.1, -0.1], [-0.1, ASPECT + 0.1], [1.1, ASPECT + 0.1]])
        ra = corners[:, 0] * c + corners[:, 1] * s
        rb = -corners[:, 0] * s + corners[:, 1] * c
        total = np.zeros(np.shape(u))
        amplitude = 1.0
        for octave in range(octaves):
            across = cell / 2 ** octave
            along = across * stretch
            if across < 1.5 * self.pixel:
                break
            rng = np.random.default_rng([self.seed, key, octave])
            na = int(np.ceil((ra.max() - ra.min()) / along)) + 4
            nb = int(np.ceil((rb.max() - rb.min()) / across)) + 4
            lattice = rng.standard_normal((nb, na))
            ia = (a - ra.min()) / along + 1.5
            ib = (b - rb.min()) / across + 1.5
            total += amplitude * 2.0 * ndimage.map_coordinates(lattice, [ib, ia], order=3, mode="nearest",
                                                               prefilter=False)
            amplitude *= persistence
        return total

    def on_ground(self, key, u, v, horizon, cell, octaves=1, stretch=1.0, angle=0.0):
        """A field on the ground below the horizon whose cells shrink with the
        distance (`cell` at a depth of 1 below the horizon): fields of fixed
        cells for depths 0.02, 0.032, ... (ratio 1.6), each point blended from
        the two whose depths enclose its own. Strokes keep their direction on
        the image, as upright blades do."""
        depth = np.clip(v - horizon, 0.02, 1.0)
        place = np.log(depth / 0.02) / np.log(1.6)
        total = np.zeros(np.shape(u))
        for band in range(int(np.floor(place.max())) + 2):
            weight = np.clip(1.0 - np.abs(place - band), 0.0, 1.0)
            inside = weight > 0
            if not inside.any():
                continue
            band_cell = cell * 0.02 * 1.6 ** band
            total[inside] += weight[inside] * self.field(key * 64 + band, u[inside], v[inside], band_cell, octaves,
                                                         stretch=stretch, angle=angle)
        return total

    def curve(self, key, u, cell, octaves=3):
        """A smooth random function of u alone (ridges, outlines)."""
        return self.field(key, u, np.zeros_like(u), cell, octaves)


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3 - 2 * t)


# --- shapes: each returns a boolean mask over the sample points -------------------------------------------------

def ellipse(u, v, cu, cv, ru, rv, angle=0.0):
    c, s = np.cos(angle), np.sin(angle)
    x = ((u - cu) * c + (v - cv) * s) / ru
    y = (-(u - cu) * s + (v - cv) * c) / rv
    return x * x + y * y <= 1.0


def capsule(u, v, u0, v0, u1, v1, radius):
    """Points within `radius` of the segment (u0, v0)-(u1, v1): legs, poles, branches."""
    du, dv = u1 - u0, v1 - v0
    t = np.clip(((u - u0) * du + (v - v0) * dv) / max(du * du + dv * dv, 1e-12), 0.0, 1.0)
    return (u - u0 - t * du) ** 2 + (v - v0 - t * dv) ** 2 <= radius * radius


def polygon(u, v, points):
    """Even-odd rule over the sides."""
    inside = np.zeros(np.shape(u), dtype=bool)
    n = len(points)
    for i in range(n):
        (u0, v0), (u1, v1) = points[i], points[(i + 1) % n]
        if v0 == v1:
            continue
        crosses = (v >= min(v0, v1)) & (v < max(v0, v1))
        ucross = u0 + (v - v0) * (u1 - u0) / (v1 - v0)
        inside ^= crosses & (u < ucross)
    return inside


def blob(noise, key, u, v, cu, cv, ru, rv, roughness):
    """An ellipse whose radius wanders with the angle: crowns, bushes, rocks."""
    angle = np.arctan2((v - cv) / rv, (u - cu) / ru)
    r = np.hypot((u - cu) / ru, (v - cv) / rv)
    wobble = noise.field(key, np.cos(angle) * 0.3, np.sin(angle) * 0.3, 0.12, octaves=4)
    return r <= 1.0 + roughness * wobble


# --- materials: colours in linear light ------------------------------------------------------------------------

def lambert(u, v, cu, cv, ru, rv, light, ambient=0.35):
    """Shading of an ellipsoid seen face on, lit from the direction `light`."""
    x = np.clip((u - cu) / ru, -1, 1)
    y = np.clip((v - cv) / rv, -1, 1)
    z = np.sqrt(np.clip(1.0 - x * x - y * y, 0.0, 1.0))
    diffuse = np.clip(x * light[0] + y * light[1] + z * light[2], 0.0, 1.0)
    return ambient + (1.0 - ambient) * diffuse


def tint(colour, shade):
    return np.asarray(colour)[None, :] * np.asarray(shade)[:, None]


class Layer:
    """One thing painted over the ones before it: its mask, its colour, and
    the labels it gives in each truth (object, part) with its granularity."""

    def __init__(self, mask, colour, obj, part, level, far=False, shadow=None):
        self.mask = mask      # (u, v) -> bool array
        self.colour = colour  # (u, v) -> (n, 3) linear colour of the points given
        self.obj = obj
        self.part = part
        self.level = level    # WHOLE or MINOR
        self.far = far        # behind the close-up's focus: blurred by the depth of field
        self.shadow = shadow  # (u, v) -> darkening factor in 0..1 on what lies below, or None


class Scene:
    """The layers of one scene and the camera that takes it, from one seed."""

    def __init__(self, seed):
        self.seed = seed
        self.rng = np.random.default_rng(seed)
        # The fields are sampled while rendering, at the render's resolution,
        # which sets their finest octave (Renderer sets the pixel size).
        self.noise = Noise(seed, None)
        rng = self.rng
        self.kind = KINDS[seed % len(KINDS)]
        self.layers = []
        self.objects = 0
        self.sun = np.array([rng.uniform(-0.7, 0.7), rng.uniform(-0.8, -0.3), 0.0])
        self.sun[2] = np.sqrt(max(0.05, 1.0 - self.sun[0] ** 2 - self.sun[1] ** 2))
        self.sun /= np.linalg.norm(self.sun)
        self.exposure = rng.uniform(0.8, 1.2)
        self.jpeg = int(rng.choice(JPEG_QUALITIES))
        self.lens_blur = rng.uniform(0.4, 0.9)       # pixels
        self.shot_noise = rng.uniform(0.0004, 0.004)  # variance per unit of light
        self.read_noise = rng.uniform(0.00002, 0.0002)
        self.vignette = rng.uniform(0.0, 0.35)
        self.jitter = [rng.uniform(0.0012, 0.0025) for _ in range(TRUTHS)]
        self.keep_small = rng.random(64) < 0.5  # which small objects annotator 2 keeps
        self.depth_of_field = 0.0
        self.horizon = rng.uniform(0.28, 0.5) * ASPECT
        build = {"landscape": self.landscape, "village": self.village, "lake": self.lake,
                 "close-up": self.close_up}[self.kind]
        build()

    # labels ------------------------------------------------------------------------------------------------------

    def new_object(self):
        self.objects += 1
        return self.objects

    def add(self, mask, colour, obj, part=0, level=WHOLE, far=False, shadow=None):
        self.layers.append(Layer(mask, colour, obj, part, level, far, shadow))

    # pieces of scenery -------------------------------------------------------------------------------------------

    def sky(self, noise):
        rng = self.rng
        overcast = rng.random() < 0.3
        if overcast:
            grey = rng.uniform(0.45, 0.75)
            zenith = np.array([grey, grey, grey * rng.uniform(1.0, 1.1)]) * 0.8
            horizon = np.array([grey, grey, grey]) * rng.uniform(1.0, 1.2)
        else:
            zenith = np.array([rng.uniform(0.05, 0.2), rng.uniform(0.15, 0.35), rng.uniform(0.5, 0.9)])
            horizon = np.array([rng.uniform(0.55, 0.85), rng.uniform(0.65, 0.9), rng.uniform(0.8, 1.0)])
        sun_u, sun_v = rng.uniform(0.1, 0.9), rng.uniform(-0.1, self.horizon * 0.7)
        glow = rng.uniform(0.1, 0.5)
        clouds = rng.uniform(0.0, 0.8)
        cloud_cell = rng.uniform(0.15, 0.4)
        key = int(rng.integers(1 << 30))
        top = self.horizon + 0.02

        def colour(u, v):
            t = np.clip(v / top, 0.0, 1.0) ** 0.7
            c = zenith[None, :] * (1 - t[:, None]) + horizon[None, :] * t[:, None]
            c = c + glow * np.exp(-((u - sun_u) ** 2 + (v - sun_v) ** 2) / 0.05)[:, None]
            n = noise.field(key, u, v * 2.5, cloud_cell, octaves=5, stretch=2.0)
            cover = clouds * smoothstep(0.2, 1.2, n)
            shade = 0.85 + 0.15 * np.clip(noise.field(key + 1, u, v, cloud_cell / 2, octaves=3), -1, 1)
            white = np.array([0.92, 0.92, 0.95])[None, :] * shade[:, None]
            return c * (1 - cover[:, None]) + white * cover[:, None]

        # The sky lies behind everything: whatever the other layers leave is sky.
        self.add(lambda u, v: np.ones(np.shape(u), dtype=bool), colour, self.new_object())
        self.sky_horizon = horizon

    def ridge(self, noise, base, height, colour, haze, texture, far=False):
        """A band of hills up from `base`, hazed towards the sky's horizon colour."""
        rng = self.rng
        key = int(rng.integers(1 << 30))
        cell = rng.uniform(0.15, 0.4)
        albedo = np.asarray(colour) * (1 - haze) + self.sky_horizon * haze

        def mask(u, v):
            return v >= base - height * (0.6 + 0.4 * noise.curve(key, u, cell, octaves=4))

        def paint(u, v):
            n = noise.field(key + 1, u, v, 0.05, octaves=5)
            return tint(albedo, np.clip(1.0 + texture * (1 - haze) * n, 0.2, 2.0))

        self.add(mask, paint, self.new_object(), far=far)

    def grass(self, noise, top, colour, strength):
        """A field from `top` down: blades that shrink towards the horizon,
        patches of other colour at a larger scale."""
        rng = self.rng
        key = int(rng.integers(1 << 30))
        patch = np.asarray(colour) * rng.uniform(0.6, 1.4, 3)
        horizon = self.horizon
        lean = rng.uniform(-0.3, 0.3)

        def paint(u, v):
            blades = noise.on_ground(key, u, v, horizon, 0.012, octaves=3, stretch=5.0, angle=np.pi / 2 + lean)
            tufts = noise.on_ground(key + 2, u, v, horizon, 0.1, octaves=2)
            patches = smoothstep(-0.6, 0.8, noise.on_ground(key + 1, u, v, horizon, 0.8, octaves=3))
            albedo = np.asarray(colour)[None, :] * (1 - patches[:, None]) + patch[None, :] * patches[:, None]
            shade = np.clip(1.0 + strength * np.tanh(blades) + 0.15 * tufts, 0.3, 2.0)
            return albedo * shade[:, None]

        self.add(lambda u, v: v >= top, paint, self.new_object())

    def path(self, noise, colour):
        """A road or path that narrows towards a point on the horizon."""
        rng = self.rng
        vanish = rng.uniform(0.2, 0.8)
        near_left, near_right = sorted(rng.uniform(-0.3, 1.3, 2))
        if near_right - near_left < 0.25:
            near_right = near_left + 0.25
        key = int(rng.integers(1 << 30))
        points = [(vanish - 0.004, self.horizon), (vanish + 0.004, self.horizon), (near_right, ASPECT + 0.01),
                  (near_left, ASPECT + 0.01)]

        def paint(u, v):
            n = noise.field(key, u, v, 0.02, octaves=5)
            return tint(colour, np.clip(1.0 + 0.25 * n, 0.3, 2.0))

        self.add(lambda u, v: polygon(u, v, points), paint, self.new_object())

    def shadow_of(self, cu, base, ru, strength):
        """A soft darkening on the ground below an object (not a region of its own)."""
        light_u = -self.sun[0]

        def shade(u, v):
            d = ((u - cu - light_u * ru * 0.6) / (ru * 1.2)) ** 2 + ((v - base) / (ru * 0.25)) ** 2
            return 1.0 - strength * np.exp(-d * 2.0)

        return shade

    def animal(self, noise, cu, base, size, colour=None, level=WHOLE):
        """Body, head, legs and tail, shaded as ellipsoids, with fur."""
        rng = self.rng
        if colour is None:
            colour = [np.array([0.25, 0.14, 0.06]), np.array([0.05, 0.04, 0.03]), np.array([0.6, 0.55, 0.5]),
                      np.array([0.4, 0.25, 0.12]), np.array([0.15, 0.15, 0.15])][int(rng.integers(5))]
            colour = colour * rng.uniform(0.8, 1.2, 3)
        facing = 1 if rng.random() < 0.5 else -1
        obj = self.new_object()
        body_ru, body_rv = size * 0.5, size * rng.uniform(0.2, 0.3)
        leg = size * rng.uniform(0.3, 0.55)
        body_v = base - leg - body_rv * 0.7
        key = int(rng.integers(1 << 30))
        fur_angle = rng.uniform(0, np.pi)
        fur = rng.uniform(0.05, 0.25)
        light = self.sun

        def furred(cu_, cv_, ru_, rv_, c):
            def paint(u, v):
                n = noise.field(key, u, v, size * 0.012, octaves=3, stretch=5.0, angle=fur_angle)
                shade = lambert(u, v, cu_, cv_, ru_, rv_, light) * np.clip(1.0 + fur * n, 0.3, 2.0)
                return tint(c, shade)
            return paint

        # Legs first, so that the body covers their tops.
        legs = [cu - body_ru * 0.7, cu - body_ru * 0.45, cu + body_ru * 0.45, cu + body_ru * 0.7]
        radius = size * rng.uniform(0.025, 0.05)
        for i, lu in enumerate(legs):
            step = rng.uniform(-0.08, 0.08) * size
            self.add(lambda u, v, lu=lu, step=step: capsule(u, v, lu, body_v, lu + step, base, radius),
                     furred(lu, (body_v + base) / 2, radius * 2, leg, colour * 0.8), obj, 10 + i, level)
        tail_u = cu - facing * body_ru
        self.add(lambda u, v: capsule(u, v, tail_u, body_v - body_rv * 0.3, tail_u - facing * size * 0.2,
                                      body_v + body_rv * 0.8, size * 0.02),
                 furred(tail_u, body_v, size * 0.1, size * 0.2, colour), obj, 20, level)
        self.add(lambda u, v: ellipse(u, v, cu, body_v, body_ru, body_rv),
                 furred(cu, body_v, body_ru, body_rv, colour), obj, 1, level,
                 shadow=self.shadow_of(cu, base, body_ru, rng.uniform(0.2, 0.5)))
        head_u = cu + facing * body_ru * 0.95
        head_v = body_v - body_rv * rng.uniform(0.6, 1.3)
        head_r = size * rng.uniform(0.13, 0.2)
        neck = size * 0.08
        self.add(lambda u, v: capsule(u, v, cu + facing * body_ru * 0.6, body_v, head_u, head_v, neck),
                 furred(head_u, body_v, neck * 3, body_rv, colour), obj, 2, level)
        head_colour = colour * rng.uniform(0.7, 1.3, 3) if rng.random() < 0.4 else colour
        self.add(lambda u, v: ellipse(u, v, head_u + facing * head_r * 0.3, head_v, head_r * 1.3, head_r, 0.2 * facing),
                 furred(head_u, head_v, head_r * 1.3, head_r, head_colour), obj, 3, level)
        return obj

    def tree(self, noise, cu, base, size, far=False):
        """A trunk with bark and a crown of foliage, sometimes with a bare branch."""
        rng = self.rng
        obj = self.new_object()
        trunk_r = size * rng.uniform(0.03, 0.07)
        crown_v = base - size * rng.uniform(0.55, 0.8)
        crown_ru, crown_rv = size * rng.uniform(0.3, 0.5), size * rng.uniform(0.3, 0.45)
        bark = np.array([0.18, 0.12, 0.07]) * rng.uniform(0.7, 1.4, 3)
        leaves = np.array([0.08, 0.2, 0.04]) * rng.uniform(0.6, 1.5, 3)
        light = self.sun
        key = int(rng.integers(1 << 30))

        def bark_paint(u, v):
            n = noise.field(key, u, v, trunk_r * 0.5, octaves=3, stretch=8.0, angle=np.pi / 2)
            shade = 0.5 + 0.5 * np.clip(1 - np.abs(u - cu) / trunk_r, 0, 1) * (1 + light[0] * np.sign(u - cu))
            return tint(bark, shade * np.clip(1 + 0.3 * n, 0.3, 2))

        def leaf_paint(u, v):
            clumps = noise.field(key + 1, u, v, size * 0.08, octaves=5, persistence=0.7)
            shade = lambert(u, v, cu, crown_v, crown_ru * 1.2, crown_rv * 1.2, light, 0.25)
            return tint(leaves, shade * np.clip(1 + 0.45 * np.tanh(clumps), 0.2, 2))

        self.add(lambda u, v: capsule(u, v, cu, base, cu, crown_v, trunk_r), bark_paint, obj, 1, WHOLE, far,
                 shadow=self.shadow_of(cu, base, crown_ru, 0.35))
        if rng.random() < 0.5:
            side = 1 if rng.random() < 0.5 else -1
            tip_u, tip_v = cu + side * crown_ru * 1.3, crown_v + crown_rv * rng.uniform(0.2, 0.8)
            self.add(lambda u, v: capsule(u, v, cu, crown_v + crown_rv * 0.9, tip_u, tip_v, trunk_r * 0.3),
                     bark_paint, obj, 2, WHOLE, far)
        self.add(lambda u, v: blob(noise, key + 2, u, v, cu, crown_v, crown_ru, crown_rv, 0.25), leaf_paint,
                 obj, 3, WHOLE, far)
        return obj

    def bush(self, noise, cu, base, size, colour=None):
        rng = self.rng
        obj = self.new_object()
        ru, rv = size * rng.uniform(0.4, 0.7), size * rng.uniform(0.25, 0.4)
        if colour is None:
            colour = np.array([0.06, 0.14, 0.03]) * rng.uniform(0.6, 1.4, 3)
        key = int(rng.integers(1 << 30))
        light = self.sun

        def paint(u, v):
            clumps = noise.field(key, u, v, size * 0.06, octaves=5, persistence=0.7)
            return tint(colour, lambert(u, v, cu, base - rv * 0.6, ru, rv, light, 0.3) *
                        np.clip(1 + 0.5 * np.tanh(clumps), 0.2, 2))

        self.add(lambda u, v: blob(noise, key + 1, u, v, cu, base - rv * 0.6, ru, rv, 0.3), paint, obj)
        return obj, colour

    def rock(self, noise, cu, base, size):
        rng = self.rng
        obj = self.new_object()
        ru, rv = size * rng.uniform(0.12, 0.3), size * rng.uniform(0.08, 0.18)
        grey = rng.uniform(0.15, 0.45)
        colour = np.array([grey, grey * rng.uniform(0.9, 1.05), grey * rng.uniform(0.8, 1.0)])
        key = int(rng.integers(1 << 30))
        light = self.sun

        def paint(u, v):
            grain = noise.field(key, u, v, size * 0.03, octaves=4)
            return tint(colour, lambert(u, v, cu, base - rv * 0.5, ru, rv, light, 0.3) * np.clip(1 + 0.2 * grain, 0.3, 2))

        self.add(lambda u, v: blob(noise, key + 1, u, v, cu, base - rv * 0.5, ru, rv, 0.15), paint, obj, 0,
                 shadow=self.shadow_of(cu, base, ru, 0.4))

    def birds(self, noise, count):
        rng = self.rng
        for _ in range(count):
            obj = self.new_object()
            cu, cv = rng.uniform(0.05, 0.95), rng.uniform(0.03, self.horizon * 0.8)
            span = rng.uniform(0.006, 0.02)
            dark = np.array([0.03, 0.03, 0.035]) * rng.uniform(0.5, 2.0)
            self.add(lambda u, v, cu=cu, cv=cv, span=span:
                     capsule(u, v, cu - span, cv - span * 0.3, cu, cv, span * 0.18) |
                     capsule(u, v, cu, cv, cu + span, cv - span * 0.3, span * 0.18),
                     lambda u, v, dark=dark: tint(dark, np.ones(len(u))), obj, 0, MINOR)

    def pole_line(self, noise):
        """Poles with a wire between them: thin objects across the sky."""
        rng = self.rng
        obj = self.new_object()
        count = int(rng.integers(2, 4))
        us = np.sort(rng.uniform(0.05, 0.95, count))
        base = self.horizon + rng.uniform(0.05, 0.25)
        height = (base - self.horizon) * rng.uniform(2.0, 3.0) + 0.1
        radius = rng.uniform(0.0025, 0.006)
        wood = np.array([0.12, 0.09, 0.06]) * rng.uniform(0.6, 1.5)
        for i, pu in enumerate(us):
            self.add(lambda u, v, pu=pu: capsule(u, v, pu, base, pu, base - height, radius),
                     lambda u, v: tint(wood, 0.8 + 0.4 * (u > 0)), obj, i + 1, MINOR)
        for a, b in zip(us[:-1], us[1:]):
            sag = rng.uniform(0.01, 0.04)
            top = base - height * 0.95

            def wire(u, v, a=a, b=b, sag=sag, top=top):
                t = np.clip((u - a) / (b - a), 0, 1)
                curve_v = top + sag * 4 * t * (1 - t)
                return (u >= a) & (u <= b) & (np.abs(v - curve_v) <= 0.0012)

            self.add(wire, lambda u, v: tint(np.array([0.05, 0.05, 0.05]), np.ones(len(u))), obj, 10, MINOR)

    def house(self, noise, cu, base, size):
        """Front wall, side wall, roof, windows and a door: an object of parts."""
        rng = self.rng
        obj = self.new_object()
        w, h = size * rng.uniform(0.6, 1.0), size * rng.uniform(0.4, 0.7)
        side = size * rng.uniform(0.15, 0.35) * (1 if rng.random() < 0.5 else -1)
        wall = np.array([rng.uniform(0.3, 0.8), rng.uniform(0.25, 0.7), rng.uniform(0.2, 0.6)])
        roof = np.array([[0.35, 0.1, 0.06], [0.12, 0.12, 0.14], [0.25, 0.2, 0.15]][int(rng.integers(3))])
        roof = roof * rng.uniform(0.7, 1.3, 3)
        left, right, top = cu - w / 2, cu + w / 2, base - h
        lit = 0.9 if side * self.sun[0] < 0 else 0.55
        key = int(rng.integers(1 << 30))
        bricks = rng.random() < 0.4

        def wall_paint(shade_level):
            def paint(u, v):
                n = noise.field(key, u, v, 0.03, octaves=4)
                shade = shade_level * (1.0 + 0.08 * n) * (1.0 - 0.25 * (v - top) / h * self.sun[1])
                if bricks:
                    row = np.floor((v - top) / (size * 0.03))
                    course = ((u - left) / (size * 0.06) + 0.5 * (row % 2)) % 1.0
                    joint = (((v - top) / (size * 0.03)) % 1.0 < 0.12) | (course < 0.06)
                    shade = shade * np.where(joint, 0.75, 1.0)
                return tint(wall, shade)
            return paint

        edge = right if side > 0 else left
        side_points = [(edge, base), (edge, top), (edge + side, top - abs(side) * 0.3), (edge + side, base - abs(side) * 0.3)]
        self.add(lambda u, v: polygon(u, v, side_points), wall_paint(1.45 - lit), obj, 2,
                 shadow=self.shadow_of(cu, base, w * 0.6, 0.3))
        self.add(lambda u, v: (u >= left) & (u <= right) & (v >= top) & (v <= base), wall_paint(lit), obj, 1)
        ridge = top - h * rng.uniform(0.3, 0.6)
        roof_points = [(left - w * 0.05, top), (right + w * 0.05, top), (cu, ridge)]
        if rng.random() < 0.5:
            roof_points = [(left - w * 0.05, top), (right + w * 0.05, top), (right - w * 0.2, ridge), (left + w * 0.2, ridge)]

        def roof_paint(u, v):
            tiles = noise.field(key + 1, u, v * 3, 0.01, octaves=2)
            return tint(roof, (0.9 + 0.1 * np.tanh(tiles)) * (0.8 + 0.3 * (ridge - v) / (top - ridge) + 0.3))

        self.add(lambda u, v: polygon(u, v, roof_points), roof_paint, obj, 3)
        glass = np.array([0.05, 0.07, 0.1]) * rng.uniform(0.5, 3.0)
        rows, cols = int(rng.integers(1, 3)), int(rng.integers(2, 5))
        pane_w, pane_h = w / (cols * 2.2), h / (rows * 3.0)
        for r in range(rows):
            for c in range(cols):
                pu = left + w * (c + 0.5) / cols
                pv = top + h * (r + 0.5) / (rows + 0.6)
                self.add(lambda u, v, pu=pu, pv=pv: (np.abs(u - pu) <= pane_w / 2) & (np.abs(v - pv) <= pane_h / 2),
                         lambda u, v, pv=pv: tint(glass, 1.0 + 0.6 * (pv - v) / pane_h), obj, 10 + r * cols + c)
        door_u = left + w * rng.uniform(0.2, 0.8)
        door = np.array([0.2, 0.1, 0.05]) * rng.uniform(0.5, 2.0)
        self.add(lambda u, v: (np.abs(u - door_u) <= w * 0.07) & (v >= base - h * 0.45) & (v <= base),
                 lambda u, v: tint(door, np.ones(len(u))), obj, 30)

    def car(self, noise, cu, base, size):
        rng = self.rng
        obj = self.new_object()
        w, h = size * 0.9, size * 0.25
        paint_colour = np.array([rng.uniform(0.05, 0.7), rng.uniform(0.05, 0.5), rng.uniform(0.05, 0.6)])
        light = self.sun
        wheel_r = h * 0.35
        for wu in (cu - w * 0.3, cu + w * 0.3):
            self.add(lambda u, v, wu=wu: ellipse(u, v, wu, base - wheel_r, wheel_r, wheel_r),
                     lambda u, v: tint(np.array([0.03, 0.03, 0.03]), np.ones(len(u))), obj, 10 + int(wu > cu))
        body_top = base - wheel_r - h
        self.add(lambda u, v: (np.abs(u - cu) <= w / 2) & (v >= body_top) & (v <= base - wheel_r * 0.8),
                 lambda u, v: tint(paint_colour, lambert(u, v, cu, body_top + h / 2, w * 0.6, h, light, 0.4)),
                 obj, 1, shadow=self.shadow_of(cu, base, w * 0.5, 0.5))
        cabin = [(cu - w * 0.3, body_top), (cu + w * 0.25, body_top), (cu + w * 0.15, body_top - h * 0.8),
                 (cu - w * 0.2, body_top - h * 0.8)]
        self.add(lambda u, v: polygon(u, v, cabin),
                 lambda u, v: tint(np.array([0.1, 0.12, 0.16]), 1.0 + 0.8 * (v - body_top + h) / h), obj, 2)

    def person(self, noise, cu, base, size):
        rng = self.rng
        obj = self.new_object()
        skin = np.array([0.6, 0.4, 0.3]) * rng.uniform(0.4, 1.1)
        shirt = rng.uniform(0.03, 0.7, 3)
        trousers = rng.uniform(0.03, 0.4, 3)
        light = self.sun
        hip = base - size * 0.45
        shoulder = base - size * 0.8
        for i, du in enumerate((-0.05, 0.05)):
            self.add(lambda u, v, du=du: capsule(u, v, cu + du * size * 0.6, hip, cu + du * size, base, size * 0.04),
                     lambda u, v: tint(trousers, lambert(u, v, cu, (hip + base) / 2, size * 0.1, size * 0.3, light)),
                     obj, 10 + i)
        self.add(lambda u, v: ellipse(u, v, cu, (hip + shoulder) / 2, size * 0.1, (hip - shoulder) / 2 * 1.1),
                 lambda u, v: tint(shirt, lambert(u, v, cu, (hip + shoulder) / 2, size * 0.1, size * 0.2, light)),
                 obj, 1, shadow=self.shadow_of(cu, base, size * 0.15, 0.3))
        for i, du in enumerate((-1, 1)):
            self.add(lambda u, v, du=du: capsule(u, v, cu + du * size * 0.09, shoulder + size * 0.03,
                                                 cu + du * size * 0.16, hip, size * 0.028),
                     lambda u, v: tint(shirt, lambert(u, v, cu, hip, size * 0.2, size * 0.2, light)), obj, 20 + i)
        head_v = shoulder - size * 0.09
        self.add(lambda u, v: ellipse(u, v, cu, head_v, size * 0.065, size * 0.085),
                 lambda u, v: tint(skin, lambert(u, v, cu, head_v, size * 0.065, size * 0.085, light)), obj, 2)

    def boat(self, noise, cu, base, size):
        rng = self.rng
        obj = self.new_object()
        w = size
        hull = rng.uniform(0.05, 0.8, 3)
        light = self.sun
        hull_points = [(cu - w / 2, base - size * 0.15), (cu + w / 2, base - size * 0.15), (cu + w * 0.38, base),
                       (cu - w * 0.38, base)]
        self.add(lambda u, v: polygon(u, v, hull_points),
                 lambda u, v: tint(hull, 0.7 + 0.3 * (base - v) / (size * 0.15)), obj, 1)
        if rng.random() < 0.5:
            mast_top = base - size * rng.uniform(0.8, 1.2)
            self.add(lambda u, v: capsule(u, v, cu, base - size * 0.15, cu, mast_top, size * 0.008),
                     lambda u, v: tint(np.array([0.3, 0.25, 0.2]), np.ones(len(u))), obj, 2)
            sail = [(cu + size * 0.01, mast_top + size * 0.05), (cu + size * 0.01, base - size * 0.2),
                    (cu + w * 0.4, base - size * 0.2)]
            cloth = np.array([0.85, 0.83, 0.78]) * rng.uniform(0.7, 1.0)
            self.add(lambda u, v: polygon(u, v, sail),
                     lambda u, v: tint(cloth, lambert(u, v, cu + w * 0.2, base - size * 0.5, w * 0.4, size * 0.5,
                                                      light, 0.6)), obj, 3)
        else:
            cabin = rng.uniform(0.4, 0.9, 3)
            self.add(lambda u, v: (np.abs(u - cu + w * 0.05) <= w * 0.18) & (v >= base - size * 0.35) &
                     (v <= base - size * 0.15), lambda u, v: tint(cabin, np.ones(len(u)) * 0.9), obj, 2)

    def water(self, noise, top):
        rng = self.rng
        key = int(rng.integers(1 << 30))
        deep = np.array([0.03, 0.08, 0.12]) * rng.uniform(0.6, 1.6, 3)
        sky = self.sky_horizon
        horizon = self.horizon

        def paint(u, v):
            ripples = noise.on_ground(key, u, v, horizon, 0.04, octaves=3, stretch=8.0)
            fresnel = np.clip(0.9 - (v - top) / (ASPECT - top) * 0.7, 0.1, 0.9)
            c = deep[None, :] * (1 - fresnel[:, None]) + sky[None, :] * fresnel[:, None] * 0.8
            return c * np.clip(1 + 0.25 * np.tanh(ripples), 0.3, 2)[:, None]

        self.add(lambda u, v: v >= top, paint, self.new_object())

    # scene kinds -------------------------------------------------------------------------------------------------

    def place(self, count, least=0.03):
        """Positions (u, base) of `count` things on the ground, farthest first."""
        rng = self.rng
        spots = [(rng.uniform(0.05, 0.95), rng.uniform(self.horizon + least, ASPECT + 0.05)) for _ in range(count)]
        return sorted(spots, key=lambda spot: spot[1])

    def landscape(self):
        rng = self.rng
        noise = self.noise
        self.sky(noise)
        for i in range(int(rng.integers(1, 3))):
            self.ridge(noise, self.horizon, rng.uniform(0.03, 0.12) / (i + 1),
                       [0.15, 0.25, 0.12] * rng.uniform(0.5, 1.3, 3), rng.uniform(0.2, 0.75) / (i + 1), 0.3)
        ground = np.array([0.1, 0.22, 0.05]) * rng.uniform(0.6, 1.5, 3)
        self.grass(noise, self.horizon, ground, rng.uniform(0.1, 0.45))
        if rng.random() < 0.5:
            self.path(noise, np.array([0.35, 0.28, 0.2]) * rng.uniform(0.6, 1.3, 3))
        things = self.place(int(rng.integers(3, 8)))
        for cu, base in things:
            size = (base - self.horizon) * rng.uniform(0.8, 1.6)
            choice = rng.random()
            if choice < 0.3:
                self.tree(noise, cu, base, size * 2.2)
            elif choice < 0.6:
                # A dark animal in front of a bush of about its own brightness: weak boundaries.
                if rng.random() < 0.5:
                    _, leaves = self.bush(noise, cu + rng.uniform(-0.05, 0.05), base - size * 0.05, size * 1.3)
                    self.animal(noise, cu, base, size * 0.8, leaves * rng.uniform(0.8, 1.6, 3))
                else:
                    self.animal(noise, cu, base, size * 0.8)
            elif choice < 0.8:
                self.bush(noise, cu, base, size)
            else:
                self.rock(noise, cu, base, size)
        self.birds(noise, int(rng.integers(0, 4)))
        if rng.random() < 0.3:
            self.pole_line(noise)

    def village(self):
        rng = self.rng
        noise = self.noise
        self.sky(noise)
        if rng.random() < 0.6:
            self.ridge(noise, self.horizon, rng.uniform(0.03, 0.1), [0.2, 0.22, 0.15] * rng.uniform(0.6, 1.3, 3),
                       rng.uniform(0.3, 0.7), 0.2)
        self.grass(noise, self.horizon, np.array([0.12, 0.2, 0.06]) * rng.uniform(0.6, 1.5, 3), rng.uniform(0.1, 0.3))
        asphalt = rng.uniform(0.06, 0.2)
        road_top = self.horizon + rng.uniform(0.05, 0.15)

        def road(u, v):
            n = noise.field(77, u, v, 0.01, octaves=4)
            return tint(np.array([asphalt, asphalt, asphalt * 1.05]), np.clip(1 + 0.15 * n, 0.5, 1.5))

        phase = rng.uniform(0, 6)
        self.add(lambda u, v: v >= road_top + 0.02 * np.sin(u * 3 + phase), road, self.new_object())
        for i, (cu, base) in enumerate(sorted([(rng.uniform(0.1, 0.9), self.horizon + rng.uniform(0.02, road_top - self.horizon))
                                               for _ in range(int(rng.integers(1, 4)))], key=lambda s: s[1])):
            self.house(noise, cu, base, (base - self.horizon + 0.05) * rng.uniform(2.5, 4.0))
        if rng.random() < 0.6:
            self.tree(noise, rng.uniform(0.05, 0.95), road_top + rng.uniform(-0.02, 0.01), rng.uniform(0.2, 0.4))
        if rng.random() < 0.7:
            self.pole_line(noise)
        things = self.place(int(rng.integers(1, 4)), least=road_top - self.horizon + 0.05)
        for cu, base in things:
            size = (base - self.horizon) * rng.uniform(0.7, 1.2)
            if rng.random() < 0.5:
                self.car(noise, cu, base, size)
            else:
                self.person(noise, cu, base, size * 1.3)
        self.birds(noise, int(rng.integers(0, 3)))

    def lake(self):
        rng = self.rng
        noise = self.noise
        self.sky(noise)
        shore = self.horizon
        self.ridge(noise, shore + 0.005, rng.uniform(0.04, 0.12), [0.1, 0.2, 0.08] * rng.uniform(0.5, 1.4, 3),
                   rng.uniform(0.1, 0.5), 0.5)
        self.water(noise, shore)
        if rng.random() < 0.6:
            near = rng.uniform(0.8, 0.95) * ASPECT
            self.grass(noise, near, np.array([0.15, 0.2, 0.07]) * rng.uniform(0.6, 1.4, 3), 0.4)
        for cu, base in self.place(int(rng.integers(1, 3)), least=0.04):
            if base < ASPECT * 0.8:
                self.boat(noise, cu, base, min(0.3, (base - self.horizon) * rng.uniform(0.6, 1.2)))
        self.birds(noise, int(rng.integers(1, 5)))

    def close_up(self):
        """A large animal, bird or plant in front of a blurred background of foliage or sky."""
        rng = self.rng
        noise = self.noise
        self.horizon = rng.uniform(0.1, 0.5) * ASPECT
        self.sky(noise)
        leaves = np.array([0.07, 0.16, 0.04]) * rng.uniform(0.5, 1.5, 3)
        key = int(rng.integers(1 << 30))
        top = self.horizon * rng.uniform(0.5, 1.0)

        def foliage(u, v):
            clumps = noise.field(key, u, v, 0.06, octaves=4, persistence=0.6)
            return tint(leaves, np.clip(1 + 0.6 * np.tanh(clumps), 0.2, 2))

        self.add(lambda u, v: v >= top + 0.05 * noise.curve(key + 1, u, 0.2), foliage, self.new_object(), far=True)
        self.depth_of_field = rng.uniform(1.5, 5.0)  # pixels of blur at 481 pixels' width
        ground = self.horizon + rng.uniform(0.25, 0.4)
        self.grass(noise, ground, np.array([0.12, 0.18, 0.06]) * rng.uniform(0.6, 1.4, 3), 0.3)
        cu = rng.uniform(0.3, 0.7)
        size = rng.uniform(0.3, 0.5)
        if rng.random() < 0.6:
            colour = leaves * rng.uniform(0.8, 1.8, 3) if rng.random() < 0.5 else None
            self.animal(noise, cu, min(ground + 0.08, ASPECT - 0.02), size, colour)
        else:
            self.tree(noise, cu, ASPECT + 0.02, size * 1.6)
        if rng.random() < 0.5:
            self.rock(noise, rng.uniform(0.05, 0.95), ASPECT - 0.01, size * 0.5)


class Renderer:
    """Renders a scene at a width: the image, and the label map of each truth."""

    def __init__(self, scene, width):
        self.scene = scene
        self.width = width
        self.height = int(round(width * ASPECT))

    def grid(self, factor):
        """Scene coordinates of the centres of the pixels, `factor` samples a pixel each way."""
        w, h = self.width * factor, self.height * factor
        v, u = np.mgrid[0:h, 0:w].astype(np.float64)
        return (u + 0.5) / w, (v + 0.5) / w

    def colours(self):
        scene = self.scene
        factor = SUPERSAMPLE
        u, v = self.grid(factor)
        flat_u, flat_v = u.ravel(), v.ravel()
        image = np.zeros((flat_u.size, 3))
        for layer in scene.layers:
            if layer.shadow is not None:
                image *= layer.shadow(flat_u, flat_v)[:, None]
            mask = layer.mask(flat_u, flat_v)
            if mask.any():
                image[mask] = scene.exposure * layer.colour(flat_u[mask], flat_v[mask])
        image = image.reshape(u.shape + (3,))
        if scene.depth_of_field > 0:
            # Everything up to the last far layer is out of focus: blur the
            # picture as it stood then, and let the near layers cover it.
            near = np.zeros(u.shape, dtype=bool)
            seen_far = False
            for layer in reversed(scene.layers):
                if layer.far:
                    seen_far = True
                    break
                near |= layer.mask(u, v)
            if seen_far:
                background = self.render_until_far(u, v)
                blur = scene.depth_of_field * self.width / 481.0 * factor
                for c in range(3):
                    background[:, :, c] = ndimage.gaussian_filter(background[:, :, c], blur, mode="nearest")
                image = np.where(near[:, :, None], image, background)
        for c in range(3):
            image[:, :, c] = ndimage.gaussian_filter(image[:, :, c], scene.lens_blur * factor, mode="nearest")
        image = image.reshape(self.height, factor, self.width, factor, 3).mean(axis=(1, 3))
        return image

    def render_until_far(self, u, v):
        scene = self.scene
        last = max(i for i, layer in enumerate(scene.layers) if layer.far)
        flat_u, flat_v = u.ravel(), v.ravel()
        image = np.zeros((flat_u.size, 3))
        for layer in scene.layers[:last + 1]:
            mask = layer.mask(flat_u, flat_v)
            if mask.any():
                image[mask] = scene.exposure * layer.colour(flat_u[mask], flat_v[mask])
        return image.reshape(u.shape + (3,))

    def camera(self, linear):
        """Vignette, sensor noise, gamma, 8 bits and JPEG compression."""
        scene = self.scene
        rng = np.random.default_rng([scene.seed, self.width, 7])
        v, u = np.mgrid[0:self.height, 0:self.width].astype(np.float64)
        r2 = ((u - self.width / 2) / (self.width / 2)) ** 2 + ((v - self.height / 2) / (self.width / 2)) ** 2
        linear = linear * (1.0 - scene.vignette * r2)[:, :, None]
        linear = np.clip(linear, 0.0, 1.0)
        sd = np.sqrt(scene.shot_noise * linear + scene.read_noise)
        grain = rng.standard_normal(linear.shape) * 0.8 + rng.standard_normal(linear.shape[:2])[:, :, None] * 0.6
        noisy = np.clip(linear + sd * grain, 0.0, 1.0)
        pixels = np.clip(np.floor(255.0 * noisy ** (1 / 2.2) + 0.5), 0, 255).astype(np.uint8)
        import cv2

        ok, data = cv2.imencode(".jpg", pixels[:, :, ::-1], [cv2.IMWRITE_JPEG_QUALITY, scene.jpeg])
        assert ok
        return cv2.imdecode(data, cv2.IMREAD_COLOR)[:, :, ::-1].copy()

    def truths(self):
        """The four annotators' label maps at the output pixels."""
        scene = self.scene
        u, v = self.grid(1)
        flat_u, flat_v = u.ravel(), v.ravel()
        result = []
        for t in range(TRUTHS):
            # Each annotator's hand: a smooth displacement of the points it labels.
            jitter = scene.jitter[t]
            du = scene.noise.field(1000 + 2 * t, flat_u, flat_v, 0.03, octaves=2) * jitter
            dv = scene.noise.field(1001 + 2 * t, flat_u, flat_v, 0.03, octaves=2) * jitter
            pu, pv = flat_u + du, flat_v + dv
            labels = np.zeros(flat_u.size, dtype=np.int64)
            for layer in scene.layers:
                if layer.level == MINOR and not (t in (1, 3) or (t == 2 and scene.keep_small[layer.obj % 64])):
                    continue
                mask = layer.mask(pu, pv)
                labels[mask] = layer.obj * 100 + (layer.part if t == 3 else 0)
            _, dense = np.unique(labels, return_inverse=True)
            result.append(dense.reshape(self.height, self.width))
        return result


def render(seed, width):
    scene = Scene(seed)
    scene.noise.pixel = 1.0 / width
    renderer = Renderer(scene, width)
    image = renderer.camera(renderer.colours())
    return scene, image, renderer.truths()


def write_scene(out_dir, index, width):
    """Renders one scene into its files; returns its line of images.txt."""
    scene, pixels, truths = render(index, width)
    write_pnm(os.path.join(out_dir, "img_%02d.ppm" % index), pixels)
    for t, labels in enumerate(truths):
        quarrow.write_bsi(os.path.join(out_dir, "img_%02d_truth_%d.bsi" % (index, t)), labels)
    return "%02d %s %d %s\n" % (index, scene.kind, scene.jpeg,
                                " ".join(str(int(labels.max()) + 1) for labels in truths))


def main():
    out_dir = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    width = int(sys.argv[4]) if len(sys.argv) > 4 else 481
    jobs = int(sys.argv[5]) if len(sys.argv) > 5 else 1
    os.makedirs(out_dir, exist_ok=True)
    import concurrent.futures

    with concurrent.futures.ProcessPoolExecutor(jobs) as pool:
        lines = list(pool.map(write_scene, [out_dir] * count, range(first, first + count), [width] * count))
    # The list last, so that a folder with a list holds every scene.
    with open(os.path.join(out_dir, "images.txt") + ".partial", "w") as f:
        f.writelines(lines)
    os.replace(os.path.join(out_dir, "images.txt") + ".partial", os.path.join(out_dir, "images.txt"))


if __name__ == "__main__":
    main()
