#!/usr/bin/env python3
"""The include rule of the tree (docs/house-rules.md), checked on every #include line:

- game/ includes no SDL, GL (GL, GLES, EGL, KHR), Bullet, tinygltf or FreeType header, and no
  engine header that includes one (directly or through other engine headers): it uses engine/.
- engine/ includes nothing from game/ or tools/, and only the render device's own files
  (engine/render/gl_*) include GL (tests and benchmarks may, to set up and read back).
- tools/ include nothing from game/ other than game/content/.
- game/content/ includes nothing from the other game folders (it is shared with the tools).

Usage: check_includes.py [ROOT]   (default: the repository this script is in)
       check_includes.py --self-test
Prints one line per broken rule ("file:line: ...") and exits 1 when there is any.
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]|^\s*#\s*include\s+(FT_[A-Z_]+)')
SOURCE_EXT = ('.h', '.hpp', '.cpp', '.cc', '.c', '.inl')

# Third-party headers game code must not include, by the path written in the include.
THIRD_PARTY = [
    (re.compile(r'^SDL2?/|^SDL[_a-z0-9]*\.h$'), 'SDL'),
    (re.compile(r'^(GL|GLES[0-9]?|EGL|KHR)/'), 'GL'),
    (re.compile(r'^(bullet/|BulletCollision/|BulletDynamics/|LinearMath/|bt[A-Z][A-Za-z0-9]*\.h$)'), 'Bullet'),
    (re.compile(r'^tiny_?gltf'), 'tinygltf'),
    (re.compile(r'^(ft2build\.h$|freetype2?/|FT_)'), 'FreeType'),
]


def third_party(path):
    for pattern, name in THIRD_PARTY:
        if pattern.search(path):
            return name
    return None


def sources(root, top):
    base = os.path.join(root, top)
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames[:] = sorted(d for d in dirnames if d not in ('node_modules', 'build') and not d.startswith('.'))
        for f in sorted(filenames):
            if f.endswith(SOURCE_EXT):
                full = os.path.join(dirpath, f)
                yield os.path.relpath(full, root).replace(os.sep, '/')


def includes(root, rel):
    out = []
    with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as fh:
        for n, line in enumerate(fh, 1):
            m = INCLUDE.match(line)
            if m:
                out.append((n, m.group(2) if m.group(2) else m.group(3)))
    return out


def exposing_engine_headers(root):
    """Engine headers that bring a third-party header of the list along, with the library's name."""
    direct = {}
    edges = {}
    for rel in sources(root, 'engine'):
        if not rel.endswith(('.h', '.hpp', '.inl')):
            continue
        for _, inc in includes(root, rel):
            lib = third_party(inc)
            if lib:
                direct.setdefault(rel, lib)
            elif inc.startswith('engine/'):
                edges.setdefault(rel, []).append(inc)
    exposing = dict(direct)
    changed = True
    while changed:
        changed = False
        for header, deps in edges.items():
            if header in exposing:
                continue
            for d in deps:
                if d in exposing:
                    exposing[header] = exposing[d]
                    changed = True
                    break
    return exposing


def check(root):
    faults = []
    exposing = exposing_engine_headers(root)
    for rel in sources(root, 'game'):
        content = rel.startswith('game/content/')
        for n, inc in includes(root, rel):
            lib = third_party(inc)
            if lib:
                faults.append(f'{rel}:{n}: game code includes {lib} ({inc}); use engine/')
            elif inc in exposing:
                faults.append(f'{rel}:{n}: game code includes {inc}, which brings {exposing[inc]} along')
            elif content and inc.startswith('game/') and not inc.startswith('game/content/'):
                faults.append(f'{rel}:{n}: the content library includes game code ({inc})')
    for rel in sources(root, 'engine'):
        device_file = rel.startswith('engine/render/gl_') or rel.endswith(('_test.cpp', '_bench.cpp'))
        for n, inc in includes(root, rel):
            if inc.startswith(('game/', 'tools/')):
                faults.append(f'{rel}:{n}: engine code includes {inc}')
            elif third_party(inc) == 'GL' and not device_file:
                faults.append(f'{rel}:{n}: GL outside the render device\'s files ({inc})')
    for rel in sources(root, 'tools'):
        for n, inc in includes(root, rel):
            if inc.startswith('game/') and not inc.startswith('game/content/'):
                faults.append(f'{rel}:{n}: a tool includes game code ({inc}); only game/content/ is shared')
    return faults


def self_test():
    """Each rule catches its planted fault, and a clean tree passes."""
    files = {
        'engine/render/gl_inner.h': '#include <GLES3/gl3.h>\n',
        'engine/render/gl_device_test.cpp': '#include <GLES3/gl3.h>\n',
        'engine/render/wraps_gl.h': '#include "engine/render/gl_inner.h"\n',
        'engine/core/clean.h': '#include <glm/glm.hpp>\n#include <string>\n',
        'game/frame/ok.cpp': '#include "engine/core/clean.h"\n#include "game/content/items.h"\n',
        'game/content/items.h': '#include "engine/core/clean.h"\n',
        'tools/towngen/ok.cpp': '#include "game/content/items.h"\n',
    }
    planted = {
        'game/frame/sdl.cpp': ('#include <SDL.h>\n', 'includes SDL'),
        'game/frame/gl.cpp': ('  #  include <GLES3/gl3.h>\n', 'includes GL'),
        'game/frame/bullet.h': ('#include <btBulletCollisionCommon.h>\n', 'includes Bullet'),
        'game/frame/gltf.cpp': ('#include <tiny_gltf.h>\n', 'includes tinygltf'),
        'game/frame/ft.cpp': ('#include <ft2build.h>\n#include FT_FREETYPE_H\n', 'includes FreeType'),
        'game/frame/wrapped.cpp': ('#include "engine/render/wraps_gl.h"\n', 'brings GL along'),
        'engine/scene/up.cpp': ('#include "game/frame/main_node.h"\n', 'engine code includes'),
        'engine/ui/canvas_gl.cpp': ('#include <GLES3/gl3.h>\n', 'GL outside the render device'),
        'tools/iconbake/frame.cpp': ('#include "game/frame/survival.h"\n', 'a tool includes game code'),
        'game/content/reach.h': ('#include "game/frame/main_node.h"\n', 'the content library includes'),
    }
    ok = True
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w', encoding='utf-8') as fh:
                fh.write(text)
        for rel, text in files.items():
            write(rel, text)
        if check(root):
            print('self-test: the clean tree is reported:', check(root))
            ok = False
        for rel, (text, _) in planted.items():
            write(rel, text)
        faults = check(root)
        for rel, (_, words) in planted.items():
            if not any(f.startswith(rel + ':') and words in f for f in faults):
                print(f'self-test: no fault reported for {rel} ({words})')
                ok = False
        if len([f for f in faults if f.startswith('game/frame/ft.cpp:')]) != 2:
            print('self-test: both FreeType includes of ft.cpp should be reported')
            ok = False
        if any(f.startswith(('game/frame/ok.cpp', 'tools/towngen/ok.cpp', 'game/content/items.h')) for f in faults):
            print('self-test: a clean file is reported:', faults)
            ok = False
    print('self-test passed' if ok else 'self-test FAILED')
    return 0 if ok else 1


def main(argv):
    if len(argv) > 1 and argv[1] == '--self-test':
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = check(root)
    for f in faults:
        print(f)
    if faults:
        print(f'{len(faults)} include(s) break the include rule (docs/house-rules.md)')
        return 1
    print('include rule: ok')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
