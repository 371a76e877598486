#!/usr/bin/python3
"""Splits the default theme's type faces into what the local table's first screen writes, the
rest of their core, and the rest of their characters.

A first visit fetches only the first part of each face its text uses: the characters the first
screen writes in it (measured on /?local=1 at 1440 × 900 and 1280 × 720, page text and board
alike, the weights the page asks for between two faces included), with every figure, since the
chat's times and the dice change them from one visit to the next. The text face, which sets the
sentences players type and the texts that change from one visit to the next, widens its part to
all of ASCII and the French letters, so that a word stays in one file and keeps its kerning and
ligatures, whatever the first screen happens to write; the titles',
buttons' and bold faces set short labels and keep only their letters, the kerning between two
files being all they lose. The rest of the core (ASCII, the French letters, the punctuation the
page writes) sits in a second file, and the rest of the same Latin set (other accented letters,
signs) in a third: a browser fetches each the first time a text needs one of its characters.
Every file holds the glyphs, metrics, kerning and substitutions of the original, untouched; only
the hinting programs, which the browsers do not run, are left out.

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

FRENCH_LOWER = 'àâæçéèêëîïôœùûüÿ'
FRENCH_LETTERS = FRENCH_LOWER + FRENCH_LOWER.upper()
# Figures come together: the chat's times and the dice change them from one visit to the next.
DIGITS = '0123456789'
ASCII = ''.join(map(chr, range(0x20, 0x7F)))

# (family, package, weight, first part): the faces of the default theme. The titles show a few
# words and capitals (the board's token initials among them); the face of numbers and totals
# shows only figures and their signs ("24 / 24", the dice's faces); the text face all of ASCII
# and the French letters with the usual French signs; its bold, which also sets the
# semi-bold names, the figures and the letters of the names; the side column's buttons (500),
# hardly more than the letters of their words.
FACES = [
    ('IM Fell English SC', 'im-fell-english-sc', 400, ' AGJMOPRS' + 'abceilnoprstuvé'),
    ('IM Fell English', 'im-fell-english', 400, DIGITS + ' +-−–/%×:.,()?!='),
    ('Alegreya Sans', 'alegreya-sans', 400, ASCII + FRENCH_LETTERS + '\u00a0«»·°×–—’…'),
    ('Alegreya Sans', 'alegreya-sans', 500, ' +Deiors'),
    ('Alegreya Sans', 'alegreya-sans', 700, DIGITS + ' ACEFGJMOS' + 'abcdeghijlmnoprtuvxyèéî'),
]
# Besides ASCII: no-break spaces, guillemets, the middle dot, degree, times and minus signs, the
# euro, and the whole general punctuation block (curly quotes, dashes, ellipsis, thin spaces).
CORE = (
    set(range(0x20, 0x7F))
    | {ord(c) for c in FRENCH_LETTERS}
    | {0xA0, 0xAB, 0xBB, 0xB7, 0xB0, 0xD7, 0x2212, 0x20AC}
    | set(range(0x2000, 0x2070))
)


def subset_woff2(path, unicodes):
    # The source's own date is kept, so that running the script again writes the same files.
    font = TTFont(path, recalcTimestamp=False)
    options = subset.Options()
    options.flavor = 'woff2'
    options.layout_features = ['*']
    options.legacy_kern = True
    options.notdef_outline = True
    # The browsers' rasterisers (FreeType's light hinting, DirectWrite, Core Text) draw web fonts
    # from their outlines, so the TrueType hinting programs only weighed on a first visit.
    options.hinting = False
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
    for family, package, weight, first in FACES:
        path = f'{SOURCE}/{package}/files/{package}-latin-{weight}-normal.woff2'
        covered = set(TTFont(path).getBestCmap())
        first_codes = covered & CORE & {ord(c) for c in first}
        # The first part keeps the face's own file name: it is the file a first visit fetches.
        parts = [('', first_codes), ('-more', covered & CORE - first_codes), ('-rest', covered - CORE)]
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
