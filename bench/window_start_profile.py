#!/usr/bin/env python3
"""Tables of where a start goes, from window_start_profile.sh's measurements.

    window_start_profile.py WORK_DIR

WORK_DIR holds, for each program NAME (window, floor):
  cg.NAME.*      callgrind parts, one per phase (--dump-before at the phase's
                 first function; the part's "Trigger:" line names it)
  smaps.NAME     /proc/PID/smaps of the settled process
  strace.NAME    strace -f -e trace=%file,%process of the same start
  plugins.NAME   its QT_DEBUG_PLUGINS=1 output
Prints Markdown tables: instructions by phase, instructions of the named
pieces of work wherever they ran, resident memory by mapping, file opens and
plugins. Instruction counts do not depend on the machine's load, so two runs
on a busy machine compare; the time ratio comes from window_start.
"""
import collections
import glob
import os
import re
import subprocess
import sys

PROGRAMS = ("window", "floor")

# Phase names by the function whose entry starts them; the first part starts
# at the process's start.
PHASES = [
    ("start", "library loading and static set-up, up to main"),
    ("main", "main, up to QApplication"),
    ("QApplication::QApplication", "QApplication: platform plugin, X connection, input context"),
    ("lanxitong::setUpApplication", "set-up: identity, icon, font substitutes, translations, style"),
    ("lanxitong::MainWindow::MainWindow", "window: layout, controls, settings read"),
    ("lanxitong::MainWindow::showCentred", "show: polish, layouts, map"),
    ("QWidget::show", "show: polish, layouts, map"),
    ("QApplication::exec", "event loop: expose, first paint, until settled"),
]

# Pieces of work, wherever they ran, by the function that does them
# (inclusive instructions; a recursive function counted once).
PIECES = [
    ("dynamic loading after start (dlopen: plugins)", "dlopen@@GLIBC_2.34"),
    ("fonts: database, matching, font engines", "QFontDatabasePrivate::load(QFontPrivate const*, int)"),
    ("text shaping", "QTextEngine::shapeText(int) const"),
    ("image decoding", "QImageReader::read(QImage*)"),
    ("image format detection", "QImageReader::format() const"),
    ("translations", "lanxitong::installTranslations("),
    ("style: palette, sheet parsed", "lanxitong::applyStyle("),
    ("style sheet rules matched", "QCss::StyleSelector::styleRulesForNode("),
    ("layout (.ui), fonts it first asks for included", "Ui_MainWindow::setupUi("),
    ("settings read", "lanxitong::MainWindow::restoreCardNumber("),
    ("paint (all paints until settled)", "QWidgetRepaintManager::paintAndFlush()"),
]

LINE = re.compile(r"^\s*([\d,]+) \([ \d.]+%\)\s+(?:\S*?:)?(.*?)(?: \[[^\]]*\])?$")


def annotate(path):
    """Inclusive instructions by function name, and the part's total and trigger."""
    text = subprocess.run(
        ["callgrind_annotate", "--inclusive=yes", "--threshold=100", path],
        capture_output=True, text=True, check=True).stdout
    total = 0
    trigger = ""
    costs = {}
    for line in text.splitlines():
        if line.startswith("Trigger:"):
            trigger = line.split(":", 1)[1].strip()
        m = LINE.match(line)
        if not m:
            continue
        value = int(m.group(1).replace(",", ""))
        name = m.group(2)
        if name == "PROGRAM TOTALS":
            total = value
        elif name not in costs:  # the outermost of a recursive function
            costs[name] = value
    return total, trigger, costs


def phase_of(trigger):
    m = re.match(r"--dump-before=(.*)", trigger)
    if not m:
        return None
    called = m.group(1)
    for key, label in PHASES:
        if called.startswith(key):
            return label
    return called


def callgrind(work, name):
    # cg.NAME.1, cg.NAME.2, ... in the order of the dumps, then cg.NAME, the
    # part written at the end.
    parts = sorted(glob.glob(os.path.join(work, f"cg.{name}.*[0-9]")),
                   key=lambda p: int(p.rsplit(".", 1)[1]))
    parts.append(os.path.join(work, f"cg.{name}"))
    # Each part holds what ran since the previous dump; it is named by the
    # dump that ends it, so part k belongs to the phase that part k-1's
    # trigger opened.
    phases = collections.Counter()
    pieces = collections.Counter()
    current = PHASES[0][1]
    for path in parts:
        total, trigger, costs = annotate(path)
        phases[current] += total
        for label, function in PIECES:
            pieces[label] += sum(v for k, v in costs.items() if k.startswith(function))
        opened = phase_of(trigger)
        if opened:
            current = opened
    return phases, pieces


def smaps(path):
    groups = collections.Counter()
    name = None
    for line in open(path):
        m = re.match(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$", line)
        if m:
            name = m.group(1)
            continue
        if line.startswith("Rss:"):
            groups[group_of(name)] += int(line.split()[1])
    return groups


def group_of(mapping):
    base = os.path.basename(mapping)
    if re.search(r"\.(ttc|ttf|otf)$", base):
        return "font files"
    if base.startswith("libQt6"):
        return "Qt libraries"
    if "/plugins/" in mapping:
        return "Qt plugins"
    if ".so" in base:
        return "other libraries"
    if mapping in ("[heap]", ""):
        return "heap and anonymous memory"
    if mapping.startswith("["):
        return "stack and kernel"
    if base in ("lanxitong", "window_start_floor"):
        return "the program"
    return "other files (caches, locale)"


def opens(path):
    done = failed = 0
    for line in open(path):
        if re.search(r"\bopen(at)?\(", line):
            if "= -1" in line:
                failed += 1
            else:
                done += 1
    return done, failed


def plugins(path):
    return sorted({os.path.basename(m.group(1)) for m in
                   re.finditer(r'"([^"]+)" loaded library', open(path).read())})


def mi(value):
    return f"{value / 1e6:.1f} M"


def main():
    work = sys.argv[1]
    cg = {n: callgrind(work, n) for n in PROGRAMS}
    print("Instructions (callgrind, whole process until the screen settled), by phase:\n")
    print("| phase | window | floor |\n|---|---:|---:|")
    labels = list(dict.fromkeys(label for _, label in PHASES))
    for label in labels:
        w, f = cg["window"][0][label], cg["floor"][0][label]
        if w or f:
            print(f"| {label} | {mi(w)} | {mi(f) if f else '—'} |")
    print(f"| **total** | **{mi(sum(cg['window'][0].values()))}** | **{mi(sum(cg['floor'][0].values()))}** |")
    print("\nThe same instructions by piece of work, wherever it ran (pieces overlap: "
          "the layout includes the fonts it first asks for):\n")
    print("| piece | window | floor |\n|---|---:|---:|")
    for label, _ in PIECES:
        w, f = cg["window"][1][label], cg["floor"][1][label]
        print(f"| {label} | {mi(w) if w else '—'} | {mi(f) if f else '—'} |")

    mem = {n: smaps(os.path.join(work, f"smaps.{n}")) for n in PROGRAMS}
    print("\nResident memory of the settled process (smaps Rss, KiB):\n")
    print("| mapping | window | floor | more |\n|---|---:|---:|---:|")
    groups = sorted(set(mem["window"]) | set(mem["floor"]),
                    key=lambda g: -(mem["window"][g] - mem["floor"][g]))
    for g in groups:
        w, f = mem["window"][g], mem["floor"][g]
        print(f"| {g} | {w} | {f} | {w - f:+d} |")
    w, f = sum(mem["window"].values()), sum(mem["floor"].values())
    print(f"| **total** | **{w}** | **{f}** | **{w - f:+d}** |")

    print("\nFiles and plugins:\n")
    print("| | window | floor |\n|---|---|---|")
    o = {n: opens(os.path.join(work, f"strace.{n}")) for n in PROGRAMS}
    print(f"| files opened (found / not found) | {o['window'][0]} / {o['window'][1]} "
          f"| {o['floor'][0]} / {o['floor'][1]} |")
    p = {n: plugins(os.path.join(work, f"plugins.{n}")) for n in PROGRAMS}
    print(f"| plugins loaded | {', '.join(p['window'])} | {', '.join(p['floor'])} |")


if __name__ == "__main__":
    main()
