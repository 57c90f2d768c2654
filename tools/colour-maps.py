#!/usr/bin/env python3
"""Writes the colour-map tables of draw/colour_map_tables.inc.

viridis: the 256 entries matplotlib publishes (_viridis_data), read from the
Debian package python3-matplotlib as text, without importing matplotlib.

coolwarm: Moreland's diverging map, 256 entries computed by his Msh
interpolation from the end points Msh (80, 1.08, -1.1) and (80, 1.08, 0.5)
through a white of M 88 in the middle (sRGB, D65). The script checks the
result at the 33 points of his CoolWarmFloat33 table, which matplotlib ships
as _coolwarm_data, and stops when any channel is off by 1e-4 or more.

gray: black to white, entry i is i / 255.

Usage: python3 tools/colour-maps.py > draw/colour_map_tables.inc
"""
import math
import re
import sys

MATPLOTLIB = '/usr/lib/python3/dist-packages/matplotlib'


def viridis():
    text = open(MATPLOTLIB + '/_cm_listed.py').read()
    start = text.index('_viridis_data = [')
    body = text[start:text.index(']]', start) + 2]
    rows = re.findall(r'\[\s*([\d.]+),\s*([\d.]+),\s*([\d.]+)\s*\]', body)
    assert len(rows) == 256, len(rows)
    return [tuple(r) for r in rows]  # the published decimals, as text


# --- Moreland's Msh space -------------------------------------------------

WHITE = (0.95047, 1.0, 1.08883)  # D65
TO_RGB = ((3.2406, -1.5372, -0.4986), (-0.9689, 1.8758, 0.0415), (0.0557, -0.2040, 1.0570))


def linear_to_srgb(c):
    return 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055


def finv(t):
    return t ** 3 if t > 6 / 29 else 3 * (6 / 29) ** 2 * (t - 4 / 29)


def msh_to_rgb(msh):
    m, s, h = msh
    lab = (m * math.cos(s), m * math.sin(s) * math.cos(h), m * math.sin(s) * math.sin(h))
    fy = (lab[0] + 16) / 116
    fxyz = (fy + lab[1] / 500, fy, fy - lab[2] / 200)
    xyz = [finv(t) * w for t, w in zip(fxyz, WHITE)]
    return tuple(linear_to_srgb(sum(row[k] * xyz[k] for k in range(3))) for row in TO_RGB)


def adjust_hue(saturated, unsaturated_m):
    m, s, h = saturated
    if m >= unsaturated_m:
        return h
    spin = s * math.sqrt(unsaturated_m ** 2 - m ** 2) / (m * math.sin(s))
    return h + spin if h > -math.pi / 3 else h - spin


def interpolate(c1, c2, x):
    (m1, s1, h1), (m2, s2, h2) = c1, c2
    if s1 > 0.05 and s2 > 0.05 and abs(h1 - h2) > math.pi / 3:
        mid = max(m1, m2, 88)
        if x < 0.5:
            m2, s2, h2, x = mid, 0, 0, 2 * x
        else:
            m1, s1, h1, x = mid, 0, 0, 2 * x - 1
    if s1 < 0.05 and s2 > 0.05:
        h1 = adjust_hue((m2, s2, h2), m1)
    elif s2 < 0.05 and s1 > 0.05:
        h2 = adjust_hue((m1, s1, h1), m2)
    return ((1 - x) * m1 + x * m2, (1 - x) * s1 + x * s2, (1 - x) * h1 + x * h2)


def coolwarm_at(x):
    return msh_to_rgb(interpolate((80, 1.08, -1.1), (80, 1.08, 0.5), x))


def check_coolwarm():
    text = open(MATPLOTLIB + '/_cm.py').read()
    start = text.index('_coolwarm_data = {')
    body = text[start:text.index('}', start)]
    channels = []
    for name in ('red', 'green', 'blue'):
        part = body[body.index("'" + name + "'"):]
        part = part[:part.index(']')]
        channels.append([float(v) for _, v in re.findall(r'\(([\d.]+), ([\d.]+), [\d.]+\)', part)])
    assert all(len(c) == 33 for c in channels)
    worst = max(abs(coolwarm_at(i / 32)[c] - channels[c][i]) for i in range(33) for c in range(3))
    if worst >= 1e-4:
        sys.exit('coolwarm is off by %g against CoolWarmFloat33' % worst)


def main():
    check_coolwarm()
    out = ['// Written by tools/colour-maps.py; the entries of each map from its',
           '// lowest value to its highest, red, green and blue from 0 to 1.', '']
    out.append('// viridis, as matplotlib publishes it')
    out.append('constexpr double kViridisTable[256][3] = {')
    out += ['    {%s, %s, %s},' % row for row in viridis()]
    out.append('};')
    out.append('')
    out.append("// Moreland's cool to warm")
    out.append('constexpr double kCoolwarmTable[256][3] = {')
    for i in range(256):
        rgb = [min(1.0, max(0.0, c)) for c in coolwarm_at(i / 255)]
        out.append('    {%.6f, %.6f, %.6f},' % tuple(rgb))
    out.append('};')
    print('\n'.join(out))


if __name__ == '__main__':
    main()
