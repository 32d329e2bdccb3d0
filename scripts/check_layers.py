#!/usr/bin/env python3
"""Checks that every include points down the layers.

platform: plain C++, includes only platform headers, never Qt.
core:     never a ui header nor a Widgets or Gui header; inside core a folder
          includes only itself and the folders below it.
ui:       the same rule among its own folders.
tools:    core only (no ui header, no Widgets).
Prints each offending include with its file and line; exit 1 when any.
"""
import pathlib
import re
import sys

# Folder ranks inside a layer: a folder may include its own rank's folder
# (itself only) and any lower rank.
CORE_RANKS = {"text": 0, "probes": 1, "register": 2, "ftp": 2, "correction": 3, "compress": 3, "upgrade": 4}
UI_RANKS = {"dialogs": 0, "ftp": 1, "compress": 1, "correction": 2, "upgrade": 2, "app": 3}
WIDGET_HEADER = re.compile(r"^(QtWidgets/|QtGui/|Q(Widget|Application|GuiApplication|Label|Painter|Screen|Image|"
                           r"Pixmap|Font|FontDatabase|MessageBox|Dialog|ToolButton|PushButton|LineEdit|"
                           r"ListWidget|ProgressBar|TabWidget|Palette|Color|MouseEvent|CloseEvent|ShowEvent)\b)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def includes(path):
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        m = INCLUDE.match(line)
        if m:
            yield number, m.group(1) == "<", m.group(2)


def folder_rule(layer, ranks, own, target):
    if not target.startswith(layer + "/"):
        return None
    parts = target.split("/")
    if len(parts) < 3:
        return None
    other = parts[1]
    if other == own:
        return None
    if other not in ranks or own not in ranks:
        return f"folder {other} or {own} has no place in the {layer} order"
    if ranks[other] >= ranks[own]:
        return f"{layer}/{own} may not include {layer}/{other} (same level or above)"
    return None


def check(root):
    problems = []
    src = root / "src"
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        rel = path.relative_to(src)
        layer = rel.parts[0]
        own = rel.parts[1] if len(rel.parts) > 2 else ""
        for number, angled, target in includes(path):
            why = None
            if layer == "platform":
                if angled and target.startswith("Q"):
                    why = "Qt in the platform layer"
                elif not angled and not target.startswith("platform/"):
                    why = "the platform layer includes only itself"
            elif layer == "core":
                if not angled and target.startswith("ui/"):
                    why = "core includes ui"
                elif angled and WIDGET_HEADER.match(target):
                    why = "a Widgets or Gui header in core"
                elif not angled:
                    why = folder_rule("core", CORE_RANKS, own, target)
            elif layer == "ui" and not angled:
                why = folder_rule("ui", UI_RANKS, own, target)
            if why:
                problems.append(f"src/{rel}:{number}: #include {target}: {why}")
    for path in sorted((root / "tools").rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for number, angled, target in includes(path):
            if (not angled and target.startswith("ui/")) or (angled and WIDGET_HEADER.match(target)):
                problems.append(f"{path.relative_to(root)}:{number}: #include {target}: tools use the core only")
    return problems


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    problems = check(root)
    for p in problems:
        print(p)
    print(f"check_layers: {len(problems)} include(s) against the layers")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
