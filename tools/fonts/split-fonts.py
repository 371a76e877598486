#!/usr/bin/python3
"""Splits the default theme's type faces into a core and the rest of their characters.

A first visit fetches only the core of each face its text uses: ASCII, the French letters and
the punctuation the page writes. The rest of the same Latin set (other accented letters, signs)
sits in a second file that a browser fetches the first time a text needs one of its characters.
The face of large numbers and totals splits its core once more: the table first shows it only in
figures ("24 / 24", the dice's faces), so its letters wait in a file of their own.
Both files hold the glyphs, metrics, kerning and substitutions of the original, untouched.

Run from the repository after `npm ci`: tools/fonts/split-fonts.py
Needs python3-fonttools and python3-brotli; writes web/style/fonts/ and web/style/fonts-split.css,
which are committed, so a normal build does not run it.
"""
import io
import os

from fontTools import subset
from fontTools.ttLib import TTFont

SOURCE = 'node_modules/@fontsource'
OUT_DIR = 'web/style/fonts'
OUT_CSS = 'web/style/fonts-split.css'

# (family, package, weight, letters apart): the faces of the default theme.
FACES = [
    ('IM Fell English SC', 'im-fell-english-sc', 400, False),
    ('IM Fell English', 'im-fell-english', 400, True),
    ('Alegreya Sans', 'alegreya-sans', 400, False),
    ('Alegreya Sans', 'alegreya-sans', 500, False),
    ('Alegreya Sans', 'alegreya-sans', 700, False),
]

FRENCH_LETTERS = 'àâæçéèêëîïôœùûüÿÀÂÆÇÉÈÊËÎÏÔŒÙÛÜŸ'
# Besides ASCII: no-break spaces, guillemets, the middle dot, degree, times and minus signs, the
# euro, and the whole general punctuation block (curly quotes, dashes, ellipsis, thin spaces).
CORE = (
    set(range(0x20, 0x7F))
    | {ord(c) for c in FRENCH_LETTERS}
    | {0xA0, 0xAB, 0xBB, 0xB7, 0xB0, 0xD7, 0x2212, 0x20AC}
    | set(range(0x2000, 0x2070))
)
LETTERS = set(range(0x41, 0x5B)) | set(range(0x61, 0x7B)) | {ord(c) for c in FRENCH_LETTERS}


def subset_woff2(path, unicodes):
    # The source's own date is kept, so that running the script again writes the same files.
    font = TTFont(path, recalcTimestamp=False)
    options = subset.Options()
    options.flavor = 'woff2'
    options.layout_features = ['*']
    options.legacy_kern = True
    options.notdef_outline = True
    options.name_IDs = ['*']
    options.name_languages = ['*']
    options.name_legacy = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def unicode_range(codes):
    """CSS unicode-range of a set of code points, runs folded."""
    runs = []
    for code in sorted(codes):
        if runs and runs[-1][1] == code - 1:
            runs[-1][1] = code
        else:
            runs.append([code, code])
    return ', '.join(f'U+{a:04X}' if a == b else f'U+{a:04X}-{b:04X}' for a, b in runs)


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    rules = ['/* Made by tools/fonts/split-fonts.py from the @fontsource packages: do not edit. */']
    for family, package, weight, letters_apart in FACES:
        path = f'{SOURCE}/{package}/files/{package}-latin-{weight}-normal.woff2'
        covered = set(TTFont(path).getBestCmap())
        # The core keeps the face's own file name: it is the file a French page fetches.
        parts = [('', covered & CORE), ('-rest', covered - CORE)]
        if letters_apart:
            parts = [('', covered & CORE - LETTERS), ('-letters', covered & CORE & LETTERS), ('-rest', covered - CORE)]
        for suffix, codes in parts:
            name = f'{package}-latin-{weight}-normal{suffix}.woff2'
            with open(f'{OUT_DIR}/{name}', 'wb') as f:
                f.write(subset_woff2(path, codes))
            rules.append(
                '@font-face {\n'
                f"  font-family: '{family}';\n"
                '  font-style: normal;\n'
                '  font-display: swap;\n'
                f'  font-weight: {weight};\n'
                f"  src: url(./fonts/{name}) format('woff2');\n"
                f'  unicode-range: {unicode_range(codes)};\n'
                '}'
            )
    with open(OUT_CSS, 'w') as f:
        f.write('\n'.join(rules) + '\n')


if __name__ == '__main__':
    main()
