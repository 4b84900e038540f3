#!/usr/bin/env python3
"""Writes the driver's DRC property file for the ZANTO MR36x58x family.

The media size table below is the printer's own table (dots at 360 dpi); every number in
the DRC that describes paper is derived from it here, so the file can be checked by hand
against the table: millimetres = dots / 360 * 25.4.

Regenerate (from the repository root):
    python3 platform/pm/tools/make_drc.py > res/en-US/zanto_mr36x58x_en15_32_12.DRC
The output is deterministic; commit the script and the file together.
"""

import json
import sys

FILE_TYPE_DRC = 5
UNITS_MM = 1
MM_PER_INCH = 25.4
BASE_DPI = 360

# Media sources: name -> display text.
SOURCES = [
    ("P0", "Roll Paper"),
    ("P1", "Save Roll Paper"),
    ("P2", "Roll Paper Borderless"),
    ("P3", "Manual Feed"),
]

# Per source: (row name, width, height, printable width, printable height), dots at 360 dpi.
# The user-defined last row of each list is not here: it has no fixed size.
MEDIA = {
    "P0": [
        ("A4 Roll Paper Portrait", 2976, 4209, 2892, 4125),
        ("A4 Roll Paper Landscape", 4209, 2976, 4125, 2892),
        ("A3 Roll Paper Portrait", 4209, 5953, 4125, 5869),
        ("A3 Roll Paper Landscape", 5953, 4209, 5869, 4125),
        ("A2 Roll Paper Portrait", 5953, 8419, 5869, 8335),
        ("A2 Roll Paper Landscape", 8419, 5953, 8335, 5869),
        ("A1 Roll Paper Portrait", 8419, 11920, 8335, 11836),
        ("A1 Roll Paper Landscape", 11920, 8419, 11836, 8335),
        ("A0 Roll Paper Portrait", 11920, 16852, 11836, 16768),
        ("ANSI B Roll Paper Portrait", 3960, 6120, 3876, 6036),
        ("ANSI B Roll Paper Landscape", 6120, 3960, 6036, 3876),
        ("ANSI C Roll Paper Portrait", 6120, 7920, 6036, 7836),
        ("ANSI C Roll Paper Landscape", 7920, 6120, 7836, 6036),
        ("ANSI D Roll Paper Portrait", 7920, 12240, 7836, 12156),
        ("ANSI D Roll Paper Landscape", 12240, 7920, 12156, 7836),
        ("ANSI E Roll Paper Portrait", 12240, 15840, 12156, 15756),
        ("ANSI E Roll Paper Landscape", 15840, 12240, 15756, 12156),
        ("ARCH A Roll Paper Portrait", 3240, 4320, 3156, 4236),
        ("ARCH A Roll Paper Landscape", 4320, 3240, 4236, 3156),
        ("ARCH B Roll Paper Portrait", 4320, 6480, 4236, 6396),
        ("ARCH B Roll Paper Landscape", 6480, 4320, 6396, 4236),
        ("ARCH C Roll Paper Portrait", 6480, 8640, 6396, 8556),
        ("ARCH C Roll Paper Landscape", 8640, 6480, 8556, 6396),
        ("ARCH D Roll Paper Portrait", 8640, 12960, 8556, 12876),
        ("ARCH D Roll Paper Landscape", 12960, 8640, 12876, 8556),
        ("ARCH E Roll Paper Portrait", 12960, 17280, 12876, 17196),
    ],
    "P1": [
        ("A4 Save Roll Paper", 2976, 4209, 2892, 4209),
        ("A3 Save Roll Paper", 4209, 5953, 4125, 5953),
        ("A2 Save Roll Paper", 5953, 8419, 5869, 8419),
        ("A1 Save Roll Paper", 8419, 11920, 8335, 11920),
        ("A0 Save Roll Paper", 11920, 16852, 11836, 16852),
        ("ANSI B Save Roll Paper", 3960, 6120, 3876, 6120),
        ("ANSI C Save Roll Paper", 6120, 7920, 6036, 7920),
        ("ANSI D Save Roll Paper", 7920, 12240, 7836, 12240),
        ("ANSI E Save Roll Paper", 12240, 15840, 12156, 15840),
        ("ARCH A Save Roll Paper", 3240, 4320, 3156, 4320),
        ("ARCH B Save Roll Paper", 4320, 6480, 4236, 6480),
        ("ARCH C Save Roll Paper", 6480, 8640, 6396, 8640),
        ("ARCH D Save Roll Paper", 8640, 12960, 8556, 12960),
        ("ARCH E Save Roll Paper", 12960, 17280, 12876, 17280),
    ],
    "P2": [
        ("A2 Roll Borderless Landscape", 8419, 5981, 8503, 5981),
        ("A1 Roll Borderless Portrait", 8419, 11948, 8503, 11948),
        ("ANSI B Roll Borderless Landscape", 6120, 3988, 6204, 3988),
        ("ANSI C Roll Borderless Portrait", 6120, 7948, 6204, 7948),
        ("ANSI E Roll Borderless Landscape", 15840, 12268, 15924, 12268),
        ("ARCH C Roll Borderless Landscape", 8640, 6508, 8724, 6508),
        ("ARCH D Roll Borderless Portrait", 8640, 12988, 8724, 12988),
        ("ARCH D Roll Borderless Landscape", 12960, 8668, 13044, 8668),
        ("ARCH E Roll Borderless Portrait", 12960, 17308, 13044, 17308),
    ],
    "P3": [
        ("A4 Manual Feed", 2976, 4209, 2892, 3969),
        ("A3 Manual Feed", 4209, 5953, 4125, 5713),
        ("A2 Manual Feed", 5953, 8419, 5869, 8179),
        ("A1 Manual Feed", 8419, 11920, 8335, 11680),
        ("A0 Manual Feed", 11920, 16852, 11836, 16612),
        ("ANSI B Manual Feed", 3960, 6120, 3876, 5880),
        ("ANSI C Manual Feed", 6120, 7920, 6036, 7680),
        ("ANSI D Manual Feed", 7920, 12240, 7836, 12000),
        ("ANSI E Manual Feed", 12240, 15840, 12156, 15600),
        ("ARCH A Manual Feed", 3240, 4320, 3156, 4080),
        ("ARCH B Manual Feed", 4320, 6480, 4236, 6240),
        ("ARCH C Manual Feed", 6480, 8640, 6396, 8400),
        ("ARCH D Manual Feed", 8640, 12960, 8556, 12720),
        ("ARCH E Manual Feed", 12960, 17280, 12876, 17040),
    ],
}

# One user-defined size per source (the driver maps every name beginning with "User-" to
# the user-defined row of the source's list and takes its size from the printable bounds).
USER_SIZE_MM = (500.0, 800.0)
USER_SIZES = {
    "P0": "User-Roll_Paper",
    "P1": "User-Save_Roll_Paper",
    "P2": "User-Roll_Borderless",
    "P3": "User-Manual_Feed",
}

DEFAULT_SOURCE = "P0"
DEFAULT_SIZE_IDENTIFIER = "A4_Roll_Paper_Portrait"

# Resolution-and-colour entries: (name, text, colour system, colour depth, colour mode value).
# Colour system 0 palette, 1 true colour, 2 bitonal. A negative colour mode value asks for
# grey output; 0 is monochrome (bitonal), 1 colour.
RES_COLOR_ENTRIES = [
    ("Palette_Color", "256 Colors", 0, 256, 1),
    ("True_Color", "True Color (24 bit)", 1, 4, 1),
    ("Monochrome", "Monochrome", 2, 2, 0),
    ("Palette_Grayscale", "256 Shades of Gray", 0, -256, -1),
    ("True_Grayscale", "Grayscale (24 bit)", 1, -4, -1),
]
RESOLUTIONS = [("360_dpi", 360), ("720_dpi", 720)]

# Custom capabilities (name -> default value), in the order of the custom key table.
# The three image-engine capabilities are texts; every printer setting is a long.
# Defaults of the printer settings: the wide variant (Device_ID 2, up to 36 inches) that
# the family is named after, Matte Black, colour 10 mode on, position 0 of every paper
# list, "Photo-realistic", gamma "2.2" (position 1), mono gamma "2.2" (position 3),
# bidirectional on, no adjustments, paper thickness 0.1 mm, back tension and platen gap
# "Auto" -- the values of the paper defaults table.
PER_RESOLUTION_DEFAULTS = [
    ("GammaMode", 1),
    ("BothSideProcess", 1),
    ("FeedOffset", 0),
    ("InkDensity", 0),
    ("PathDelayTime", 0),
    ("PaperThick", 1),
    ("VacuumIndex", 0),
    ("PlatenGapMode", 0),
    ("MonoGammaMode", 3),
    ("RollTensionMode", 0),
]
PRINTER_SETTINGS = [
    ("Device_ID", 2),
    ("PaperKindMode_mk_color", 0),
    ("PaperKindMode_mk_mono", 0),
    ("PaperKindMode_pk_color", 0),
    ("PaperKindMode_pk_mono", 0),
    ("ColorCorrectMode", 0),
    ("CartrigeOpt", 0),
    ("Color10Mode", 1),
] + [(f"{name}_{dpi}", value) for dpi in (360, 720) for name, value in PER_RESOLUTION_DEFAULTS]

IMAGE_ENGINE_CAPABILITIES = [
    ("RASTER_IE_File_Type", "BMP"),
    ("RASTER_IE_Compression_Type", "UNCOMPRESSED"),
    ("RASTER_IE_Module_Name", "iebmpwr.dll"),
]

WHITE = 0xFFFFFF  # a true COLORREF (background)
RED, GREEN, BLUE = 0x0000FF, 0x00FF00, 0xFF0000  # item colours, red in the low byte
ITEM_BLACK = 0xFFFFFF  # item colours store black and white exchanged: "Black" is 0xFFFFFF

COLOR_ITEMS = [
    ("RASTER_RGB_Back_Color", WHITE),
    ("RASTER_ChangeColor", False),
    ("RASTER_Draw2Black", False),
    ("RASTER_ConvertColor1", False),
    ("RASTER_ConvertColor2", False),
    ("RASTER_ConvertColor3", False),
    ("RASTER_RGB_Compare1_IndexColor", RED),
    ("RASTER_RGB_Compare2_IndexColor", GREEN),
    ("RASTER_RGB_Compare3_IndexColor", BLUE),
    ("RASTER_RGB_Swap1_IndexColor", ITEM_BLACK),
    ("RASTER_RGB_Swap2_IndexColor", ITEM_BLACK),
    ("RASTER_RGB_Swap3_IndexColor", ITEM_BLACK),
]


def mm(dots):
    """Millimetres of a length in dots at 360 dpi, to 0.1 micrometre."""
    return round(dots / BASE_DPI * MM_PER_INCH, 4)


def identifier(row_name):
    return row_name.replace(" ", "_")


def size_note(width_mm, height_mm):
    return f"({width_mm:.1f}_x_{height_mm:.1f}_MM)"


def build():
    descriptions = {}
    sizes = {}
    default_size = None
    for source, _ in SOURCES:
        for name, w, h, pw, ph in MEDIA[source]:
            ident = identifier(name)
            descriptions[ident] = {
                "units": UNITS_MM,
                "size": [mm(w), mm(h)],
                "printable_bounds": [0.0, mm(pw), 0.0, mm(ph)],
            }
            size_name = f"{ident}_{size_note(w / BASE_DPI * MM_PER_INCH, h / BASE_DPI * MM_PER_INCH)}"
            sizes[size_name] = {"source": source, "description": ident}
            if ident == DEFAULT_SIZE_IDENTIFIER:
                default_size = size_name
        user = USER_SIZES[source]
        uw, uh = USER_SIZE_MM
        descriptions[user] = {
            "units": UNITS_MM,
            "size": [uw, uh],
            "printable_bounds": [0.0, uw, 0.0, uh],
        }
        sizes[f"{user}_{size_note(uw, uh)}"] = {"source": source, "description": user}

    entries = {}
    for name, text, system, depth, mode in RES_COLOR_ENTRIES:
        entries[name] = {
            "description": text,
            "color_system": system,
            "color_depth": depth,
            "color_mode": mode,
            "resolutions": {res: [dpi, dpi] for res, dpi in RESOLUTIONS},
        }

    capabilities = dict(IMAGE_ENGINE_CAPABILITIES)
    capabilities.update(PRINTER_SETTINGS)
    configuration = dict(COLOR_ITEMS)
    configuration.update(PRINTER_SETTINGS)

    return {
        "comment": "ZANTO MR36x58x driver resource catalogue. Generated by "
                   "platform/pm/tools/make_drc.py; edit the script, not this file.",
        "file_type": FILE_TYPE_DRC,
        "root": {
            "DPIA_directory": {
                "ZANTO_MR36x58x": {
                    "descriptor": "ZANTO|ZANTO MR36x58x",
                    "info": "ZANTO large-format ink-jet printers|"
                            "MR36x58x roll-fed large-format ink-jet printer, 360 and 720 dpi",
                },
            },
            "media": {
                "default_source": DEFAULT_SOURCE,
                "default_size": default_size,
                "sources": dict(SOURCES),
                "descriptions": descriptions,
                "sizes": sizes,
            },
            "res_color_mem": {
                "default_entry": RES_COLOR_ENTRIES[0][0],
                "default_resolution": RESOLUTIONS[0][0],
                "entries": entries,
            },
            "custom_capabilities": capabilities,
            "custom_configuration": configuration,
        },
    }


def dump(value, indent=0):
    """JSON with two-space indentation; lists of plain values stay on one line."""
    pad = "  " * indent
    if isinstance(value, dict):
        if not value:
            return "{}"
        items = [f'{pad}  {json.dumps(k, ensure_ascii=False)}: {dump(v, indent + 1)}'
                 for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list):
        return "[" + ", ".join(dump(v, indent) for v in value) + "]"
    return json.dumps(value, ensure_ascii=False)


def main():
    identifiers = [identifier(row[0]) for rows in MEDIA.values() for row in rows]
    if len(identifiers) != 63 or len(set(identifiers)) != 63:
        sys.exit("the media table must hold 63 distinct identifiers")
    sys.stdout.write(dump(build()) + "\n")


if __name__ == "__main__":
    main()
