#!/usr/bin/env python3
"""Writes a copy of a font whose family names are replaced: make_test_font.py SOURCE FAMILY OUT.

The Windows label tests need a face of the family the program asks for there; a free font
renamed stands in for it, so no vendor's font is ever shipped or fetched."""
import os
import sys

from fontTools.ttLib import TTFont


def main() -> None:
    source, family, out = sys.argv[1:4]
    font = TTFont(source)
    names = font["name"]
    for record in names.names:
        # Family and typographic family; the full and PostScript names do not take part in matching.
        if record.nameID in (1, 16):
            record.string = family
    os.makedirs(os.path.dirname(out), exist_ok=True)
    font.save(out)


if __name__ == "__main__":
    main()
