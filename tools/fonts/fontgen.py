#!/usr/bin/env python3
"""Brings the game's fonts into <assets>/fonts from their packages.

  fontgen.py --packages <node_modules> --locale <locale dir> --out <asset dir>

- Barlow SemiBold and Big Shoulders Display Black (npm font packages), renamed;
- the Noto Sans fallback slices (npm @fontsource packages), copied under their own names;
- the four CJK fallbacks, subset per face from Debian's Noto Sans CJK collection to the
  characters the game shows (catalogues of ja / zh_CN / zh_TW / ko, sample lines, kana, CJK
  punctuation, ASCII), written as WOFF2;
- DejaVu Sans from Debian as the symbols fallback;
- every family's licence text under fonts/licenses/, and OFL.txt: the notice the credits show.
Needs Debian's python3-fonttools and python3-brotli (run with the system interpreter).
"""

import argparse
import glob
import os
import re
import shutil
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

CJK_TTC = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
NOTO_CJK_COPYRIGHT = "/usr/share/doc/fonts-noto-cjk/copyright"
DEJAVU_COPYRIGHT = "/usr/share/doc/fonts-dejavu-core/copyright"

MAIN_FONTS = [
    # (package path below node_modules, output name, family for the credits)
    ("@expo-google-fonts/barlow/600SemiBold/Barlow_600SemiBold.ttf", "Barlow-SemiBold.ttf", "Barlow"),
    ("@expo-google-fonts/big-shoulders-display/BigShouldersDisplay_900Black.ttf", "BigShoulders-Black.ttf",
     "Big Shoulders Display"),
]

LATINISH = ["latin-ext", "vietnamese", "cyrillic", "cyrillic-ext", "greek", "greek-ext"]
SCRIPTS = ["arabic", "hebrew", "devanagari", "thai"]

# Face name in the collection -> (output file, catalogues whose characters it must carry).
CJK_FACES = [
    ("Noto Sans CJK JP", "NotoSansCJK-JP-Medium-subset.woff2", ["ja"]),
    ("Noto Sans CJK SC", "NotoSansCJK-SC-Medium-subset.woff2", ["zh_CN", "zh"]),
    ("Noto Sans CJK TC", "NotoSansCJK-TC-Medium-subset.woff2", ["zh_TW", "zh_HK"]),
    ("Noto Sans CJK KR", "NotoSansCJK-KR-Medium-subset.woff2", ["ko"]),
]

# Lines the interface review shows in every language, and the one large mixed line.
SAMPLE_LINES = [
    "日本語: 屋上で7日間生き延びろ",
    "简体中文: 在屋顶上生存7天",
    "繁體中文: 在屋頂上生存7天",
    "한국어: 옥상에서 7일 동안 살아남아라",
    "БАГ · ΣΑΚΙΔΙΟ · 背包 · 가방 · حقيبة",
]

BASE_RANGES = [
    (0x20, 0x7E),       # ASCII
    (0x3000, 0x303F),   # CJK symbols and punctuation
    (0x3040, 0x309F),   # Hiragana
    (0x30A0, 0x30FF),   # Katakana
    (0xFF00, 0xFFEF),   # half- and full-width forms
]
EXTRA_CHARS = "·…—–×°›‹«»“”‘’"


def log(text):
    print("fontgen: " + text, flush=True)


def po_strings(path):
    """Every msgstr of a gettext catalogue, joined (enough to collect its characters)."""
    out = []
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except (OSError, UnicodeDecodeError) as e:
        log("skipping unreadable catalogue %s (%s)" % (path, e))
        return ""
    for m in re.finditer(r'^msgstr(?:\[\d+\])?\s+((?:"(?:[^"\\]|\\.)*"\s*)+)', text, re.M):
        for part in re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(1)):
            out.append(part)
    return "".join(out)


def copy(src, dst):
    if not os.path.isfile(src):
        sys.exit("fontgen: missing %s (run scripts/setup.sh, or npm ci in tools/fonts)" % src)
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    shutil.copyfile(src, dst + ".part")
    os.replace(dst + ".part", dst)
    log("%s (%d KB)" % (os.path.relpath(dst, ARGS.out), os.path.getsize(dst) // 1024))


def subset_cjk(face_name, out_path, text):
    collection = TTCollection(CJK_TTC, lazy=True)
    index = None
    for i, font in enumerate(collection.fonts):
        if font["name"].getDebugName(1) == face_name:
            index = i
            break
    if index is None:
        sys.exit("fontgen: %s has no face %s" % (CJK_TTC, face_name))
    options = subset.Options()
    options.flavor = "woff2"
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.hinting = False
    options.notdef_outline = True
    options.font_number = index
    font = subset.load_font(CJK_TTC, options)
    sub = subset.Subsetter(options)
    sub.populate(unicodes=sorted({ord(c) for c in text}))
    sub.subset(font)
    subset.save_font(font, out_path + ".part", options)
    os.replace(out_path + ".part", out_path)
    glyphs = len(TTFont(out_path).getGlyphOrder())
    log("%s (%d glyphs, %d KB)" % (os.path.relpath(out_path, ARGS.out), glyphs, os.path.getsize(out_path) // 1024))


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".part", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".part", path)


def ofl_body(licence_text):
    """The SIL OFL 1.1 text itself: from its first rule line on."""
    start = licence_text.find("-----")
    if start < 0:
        sys.exit("fontgen: a licence file holds no OFL text")
    return licence_text[start:].strip() + "\n"


def main():
    global ARGS
    ap = argparse.ArgumentParser()
    ap.add_argument("--packages", required=True, help="node_modules folder of tools/fonts")
    ap.add_argument("--locale", required=True, help="folder of the .po catalogues")
    ap.add_argument("--out", required=True, help="asset folder")
    ARGS = ap.parse_args()
    fonts = os.path.join(ARGS.out, "fonts")
    fallback = os.path.join(fonts, "fallback")
    licences = os.path.join(fonts, "licenses")
    pk = ARGS.packages

    for src, name, _ in MAIN_FONTS:
        copy(os.path.join(pk, src), os.path.join(fonts, name))
    for slice_name in LATINISH:
        f = "noto-sans-%s-600-normal.woff2" % slice_name
        copy(os.path.join(pk, "@fontsource/noto-sans/files", f), os.path.join(fallback, f))
    for script in SCRIPTS:
        f = "noto-sans-%s-%s-600-normal.woff2" % (script, script)
        copy(os.path.join(pk, "@fontsource/noto-sans-%s/files" % script, f), os.path.join(fallback, f))
    copy(DEJAVU, os.path.join(fallback, "DejaVuSans.ttf"))

    base = "".join(chr(c) for lo, hi in BASE_RANGES for c in range(lo, hi + 1)) + EXTRA_CHARS + "".join(SAMPLE_LINES)
    for face, out_name, langs in CJK_FACES:
        text = base
        for lang in langs:
            po = os.path.join(ARGS.locale, lang + ".po")
            if os.path.isfile(po):
                text += po_strings(po)
        subset_cjk(face, os.path.join(fallback, out_name), text)

    # Licence texts, one per family, and the credits' OFL notice.
    barlow_licence = read(os.path.join(pk, "@expo-google-fonts/barlow/LICENSE_FONT"))
    ofl = ofl_body(barlow_licence)
    attributions = []
    for src, _, family in MAIN_FONTS:
        copyright_line = TTFont(os.path.join(pk, src))["name"].getDebugName(0).strip()
        attributions.append(copyright_line)
        write(os.path.join(licences, family.replace(" ", "") + ".txt"),
              copyright_line + "\n\nThis Font Software is licensed under the SIL Open Font License, Version 1.1.\n"
              "This license is copied below, and is also available with a FAQ at:\nhttps://openfontlicense.org\n\n\n" + ofl)
    write(os.path.join(licences, "OFL.txt"),
          "\n".join(attributions) + "\n\nThis Font Software is licensed under the SIL Open Font License, Version 1.1.\n"
          "This license is copied below, and is also available with a FAQ at:\nhttps://openfontlicense.org\n\n\n" + ofl)
    write(os.path.join(licences, "NotoSans.txt"), read(os.path.join(pk, "@fontsource/noto-sans/LICENSE")))
    write(os.path.join(licences, "NotoSansCJK.txt"), read(NOTO_CJK_COPYRIGHT))
    write(os.path.join(licences, "DejaVuSans.txt"), read(DEJAVU_COPYRIGHT))
    log("licence texts in %s" % os.path.relpath(licences, ARGS.out))


if __name__ == "__main__":
    main()
