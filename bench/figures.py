"""Measures every figure of the performance table and prints it: measured ratio, target, holds.
Run through bench/run, which builds the programs, installs the peers and makes the data."""
import argparse
import datetime
import json
import os
import platform
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import xprobe

SOFTWARE = {"QT_QUICK_BACKEND": "software", "QT_XCB_GL_INTEGRATION": "none"}
# The I key: ш in the Russian group, wide enough to tell from the box's caret.
ACCEPT_KEY = 31
LOOKUP_WORDS = ["house", "dictionary", "run", "zebra", "apple", "table", "water"]


def cpu_and_peak(argv):
    """Runs argv to its end: its CPU seconds and its peak resident memory in bytes, as GNU time in
    a process of its own tells them. The ru_maxrss that wait4 gives for a child started from this
    process counts this process's own peak too (the child begins as a copy of it, or shares it
    under vfork), and this process grows large while it measures the rest."""
    with tempfile.NamedTemporaryFile("r") as out:
        status = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", out.name] + argv,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        if status != 0:
            raise RuntimeError(f"{' '.join(argv)} ended with {status}")
        user, system, peak = out.read().split()[-3:]
        return float(user) + float(system), int(peak) * 1024


def cpu_seconds(argv, cwd=None, env=None):
    proc = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return usage.ru_utime + usage.ru_stime


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


class Bench:
    def __init__(self, args):
        self.a = args
        self.build = os.path.abspath(args.build)
        self.data = os.path.abspath(args.data)
        self.brevdict = os.path.join(self.build, "src/cli/brevdict")
        self.brev = os.path.join(self.build, "src/app/brev")
        self.bare = os.path.join(self.build, "bench/bench_bare_view")
        self.qtwin = os.path.join(self.build, "bench/bench_qt_window")
        self.home = tempfile.mkdtemp(prefix="brev-bench-home-")
        self.rows = []
        self.notes = []

    # ---- command line and store ----

    def lookup_row(self):
        env = dict(os.environ, HOME=self.home)
        brev_cpu, sdcv_cpu, usage_cpu = [], [], []
        stardict = os.path.join(self.data, "mueller7-stardict")
        for _ in range(self.a.rounds):
            for word in LOOKUP_WORDS:
                # The floor of any brevdict command: load Qt, print the usage, exit.
                usage_cpu.append(cpu_seconds([self.brevdict], env=env))
                brev_cpu.append(cpu_seconds([self.brevdict, "-C", os.path.join(self.data, "mueller7"), "lookup", word],
                                            env=env))
                sdcv_cpu.append(cpu_seconds(["sdcv", "-n", "-e", "--data-dir", stardict, word], env=env))
        b, s = median(brev_cpu), median(sdcv_cpu)
        self.add("`brevdict lookup WORD`, one process per lookup, vs `sdcv` (CPU)", b / s, 0.5,
                 f"{b * 1e3:.1f} ms CPU vs {s * 1e3:.1f}")
        u = median(usage_cpu)
        self.notes.append(f"floor of a lookup: `brevdict` printing its usage takes {u * 1e3:.1f} ms CPU, "
                          f"{u / s:.2f}x sdcv's whole lookup")

    def batch_words(self):
        """10,000 words from mueller7: 6 in 10 headwords, 2 inflected (-s, -ed), 2 misspelt (two letters
        swapped), lower-cased as a reader types them; the same words every run."""
        heads = subprocess.run([self.brevdict, "-C", os.path.join(self.data, "mueller7"), "list"],
                               capture_output=True, text=True, check=True).stdout
        simple = [line.split("\t", 1)[1].lower() for line in heads.splitlines()]
        simple = [w for w in simple if w.isascii() and w.isalpha() and len(w) > 2]
        r = random.Random(24)
        words = []
        for i in range(10000):
            w = r.choice(simple)
            k = i % 10
            if k < 6:
                words.append(w)
            elif k < 8:
                words.append(w + ("s" if k == 6 else "ed"))
            else:
                j = r.randrange(len(w) - 1)
                words.append(w[:j] + w[j + 1] + w[j] + w[j + 2:])
        return words

    def batch_row(self):
        env = dict(os.environ, HOME=self.home)
        words = self.batch_words()
        stardict = os.path.join(self.data, "mueller7-stardict")
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write("\n".join(words) + "\n")
            listing = f.name
        brev_cpu, sdcv_cpu, exact_cpu = [], [], []
        for _ in range(max(1, self.a.rounds // 3)):
            with open(listing, "rb") as stdin:
                proc = subprocess.Popen([self.brevdict, "-C", os.path.join(self.data, "mueller7"), "lookup"],
                                        env=env, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                _, _, usage = os.wait4(proc.pid, 0)
                brev_cpu.append(usage.ru_utime + usage.ru_stime)
            # sdcv -n reads no standard input: the same words go as its arguments, one process.
            sdcv_cpu.append(cpu_seconds(["sdcv", "-n", "--data-dir", stardict] + words, env=env))
            exact_cpu.append(cpu_seconds(["sdcv", "-n", "-e", "--data-dir", stardict] + words, env=env))
        os.unlink(listing)
        b, s, e = median(brev_cpu), median(sdcv_cpu), median(exact_cpu)
        self.add("10,000 words (hits, forms, misses) through one `brevdict lookup` on stdin vs `sdcv -n` (CPU)",
                 b / s, 0.5, f"{b:.2f} s CPU vs {s:.2f}")
        self.notes.append(f"batch: `sdcv -n -e` (exact only: no fuzzy match on a miss, where brevdict suggests) "
                          f"takes {e:.2f} s CPU; brevdict is {b / e:.2f}x that")

    def store_rows(self):
        out = subprocess.run(
            [os.path.join(self.build, "bench/store_bench"), "--benchmark_format=json",
             f"--benchmark_repetitions={self.a.rounds}", "--benchmark_enable_random_interleaving=true",
             "--benchmark_filter=MapAndFindLineStarts|ReadOneUnitPerEntry|LoadWordList|FindHeadwordUnindexed/Miss"],
            env=dict(os.environ, BREV_BENCH_MILLION=os.path.join(self.data, "million-flat")),
            capture_output=True, text=True, check=True).stdout
        medians = {}
        for b in json.loads(out)["benchmarks"]:
            if b.get("aggregate_name") == "median":
                medians[b["run_name"]] = b["cpu_time"]
        load, floor = medians["LoadWordList"], medians["MapAndFindLineStarts"]
        self.add("`LoadWordList`, 1M entries, vs mapping the file and finding line starts", load / floor, 2.0,
                 f"{load:.1f} ms vs {floor:.1f}")
        miss, floor = medians["FindHeadwordUnindexed/Miss"], medians["ReadOneUnitPerEntry"]
        self.add("`FindHeadword`, a miss, unindexed, 1M, vs reading one 16-bit value per entry", miss / floor, 2.5,
                 f"{miss:.2f} ms vs {floor:.2f}")

    def suggest_rows(self):
        out = subprocess.run([os.path.join(self.build, "bench/suggestions_bench")],
                             env=dict(os.environ, BREV_BENCH_MILLION=os.path.join(self.data, "million-flat")),
                             capture_output=True, text=True, check=True).stdout
        v = {}
        for line in out.splitlines():
            name, _, value = line.partition(": ")
            v[name] = float(value.split()[0])
        self.add("suggestions for a miss, 1M word forms, p95 of 300 misses, Hunspell included (ms CPU)",
                 v["suggest p95 ms"], 30.0,
                 f"p50 {v['suggest p50 ms']:.1f} ms; {v['misses that ask Hunspell']:.0f} of {v['misses']:.0f} ask "
                 f"Hunspell; edit distances alone p95 {v['edit distances only p95 ms']:.1f} ms", unit=" ms")
        self.add("the suggestion index's memory vs the word list's", v["index over word list"], 2.0,
                 f"{v['index MiB']:.1f} MiB vs {v['word list MiB']:.1f}, built in {v['index build ms']:.0f} ms CPU; "
                 f"a symmetric-deletion index would take at least {v['symmetric deletion MiB at least']:.0f} MiB")

    def builder_row(self):
        figure = "builder, 1M TSV entries, without the full-text index, vs reading input + writing output"
        out = subprocess.run([os.path.join(self.build, "bench/build_bench")], capture_output=True, text=True).stdout
        runs = [float(m) for m in re.findall(r"^run \d+: .* ratio ([0-9.]+)$", out, re.M)]
        if runs:
            self.add(figure, median(runs), 1.5, f"{len(runs)} runs, {min(runs):.2f}–{max(runs):.2f}")
        else:
            self.add(figure, None, 1.5, "not measured: build_bench printed no runs")

    def real_builder_rows(self):
        """gcide (Debian's dict-gcide, 40 MB unpacked, 203,000 keys): a build from its .dict.dz
        against the same data unpacked (CPU, the same output), and the peak memory of the
        unpacked build against its bound, twice the input plus 64 MB."""
        packed = "/usr/share/dictd/gcide.index"
        plain = os.path.join(self.data, "gcide-plain", "gcide.index")
        if not (os.path.exists(packed) and os.path.exists(plain)):
            self.add("builder, gcide from .dict.dz vs unpacked (CPU)", None, 1.5, "not measured: dict-gcide missing")
            return
        out = os.path.join(self.home, "gcide-out")

        def build(index):
            return cpu_and_peak([self.brevdict, "build", "--from", "dictd", index, "-o", out])

        dz_cpu, plain_cpu, peaks = [], [], []
        for _ in range(max(1, self.a.rounds // 2)):
            dz_cpu.append(build(packed)[0])
            cpu, peak = build(plain)
            plain_cpu.append(cpu)
            peaks.append(peak)
        d, p = median(dz_cpu), median(plain_cpu)
        self.add("builder, gcide from .dict.dz vs unpacked (CPU)", d / p, 1.5, f"{d:.2f} s vs {p:.2f}")
        size = os.path.getsize(plain) + os.path.getsize(os.path.join(self.data, "gcide-plain", "gcide.dict"))
        bound = 2 * size + 64 * 1024 * 1024
        peak = max(peaks)
        self.add("builder, gcide, peak RSS vs 2 × input + 64 MB", peak / bound, 1.0,
                 f"{peak / 2**20:.0f} MiB vs {bound / 2**20:.0f}")

    def long_card_row(self):
        """A DSL file of 50 MB that is one card (made by bench/long-card-dsl.py): the builder's peak
        memory against its bound, twice the input plus 64 MB, without the full-text index and with it
        (a pass of its own after the builder's, which holds the one article's text while it
        indexes it)."""
        figure = "builder, 50 MB single-card DSL, peak RSS vs 2 × input + 64 MB"
        dsl = os.path.join(self.data, "long-card", "long-card.dsl")
        if not os.path.exists(dsl):
            self.add(figure, None, 1.0, "not measured: bench/make-data has not made long-card/long-card.dsl")
            return
        out = os.path.join(self.home, "long-card-out")
        bound = 2 * os.path.getsize(dsl) + 64 * 1024 * 1024
        for extra, detail in ((["--no-fts"], "without the full-text index"), ([], "with the full-text index")):
            peaks = []
            for _ in range(max(1, self.a.rounds // 3)):
                peaks.append(cpu_and_peak([self.brevdict, "build", "--from", "dsl", dsl, "-o", out] + extra)[1])
            peak = max(peaks)
            self.add(f"{figure}, {detail}", peak / bound, 1.0, f"{peak / 2**20:.0f} MiB vs {bound / 2**20:.0f}")

    def fulltext_rows(self):
        # The generated dictionary is kept for the viewer's row; its temporary folder goes under the
        # benchmark's home, so that it goes with the home if anything stops short.
        out = subprocess.run([os.path.join(self.build, "bench/fulltext_bench"), "--keep"],
                             env=dict(os.environ, TMPDIR=self.home), capture_output=True, text=True).stdout
        kept = re.search(r"^kept in (.+)$", out, re.M)
        try:
            self.fulltext_query_rows(out)
            self.fulltext_view_row(kept.group(1) if kept else None)
        finally:
            if kept and os.path.dirname(kept.group(1)).startswith(self.home + os.sep):
                shutil.rmtree(os.path.dirname(kept.group(1)), ignore_errors=True)

    def fulltext_query_rows(self, out):
        build = re.search(r"build without index: ([0-9.]+) s CPU .* with: ([0-9.]+) s CPU", out)
        speed = re.search(r"indexing: ([0-9.]+) MB of article text", out)
        text = re.search(r"([0-9.]+) MB of article text$", out, re.M)
        if build and speed:
            plain, indexed = float(build.group(1)), float(build.group(2))
            self.add("building with the full-text index vs without it, 1M entries (CPU)", indexed / plain, 2.5,
                     f"{indexed:.1f} s vs {plain:.1f}; {float(speed.group(1)):.1f} MB of article text per second")
        else:
            self.add("building with the full-text index vs without it, 1M entries (CPU)", None, 2.5,
                     "not measured: fulltext_bench printed no build")
        size = re.search(r"index size: ([0-9.]+) MB, ratio ([0-9.]+)", out)
        self.add("full-text index size vs the plain article text it indexes",
                 float(size.group(2)) if size else None, 0.6,
                 f"{size.group(1)} MB vs {text.group(1) if text else '?'}" if size else "not measured")
        for m in re.finditer(r"^  query (.+?)\s{2,}(.+?)\s+(\d+) results \(of (\d+)\): p95 ([0-9.]+) ms CPU, "
                             r"median ([0-9.]+)", out, re.M):
            name, query, shown, total, p95, p50 = m.groups()
            self.add(f"full-text query, {name.strip()} ({query.strip()}), first 100 with snippets, p95 (ms CPU)",
                     float(p95), 20.0, f"{total} matches; median {float(p50):.1f} ms", unit=" ms")

    def fulltext_view_row(self, folder):
        """fulltext_view_bench on the dictionary fulltext_bench kept (the folder that holds brev/):
        per query, the median of 7 rounds from the click on the full-text button to the first results
        page painted, offscreen; the row is the worst of those medians."""
        figure = ("viewer: first full-text results page painted after the request, 1M entries, "
                  "worst median of five queries (ms)")
        if not folder or not os.path.exists(os.path.join(folder, "brev", "brev.fts")):
            self.add(figure, None, 100.0, "not measured: fulltext_bench kept no indexed dictionary", unit=" ms")
            return
        env = dict(os.environ, HOME=self.home, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=self.home)
        try:
            proc = subprocess.run([os.path.join(self.build, "bench/fulltext_view_bench"), folder], env=env,
                                  capture_output=True, text=True, timeout=900)
        except subprocess.TimeoutExpired:
            self.add(figure, None, 100.0, "not measured: fulltext_view_bench ran past 15 minutes", unit=" ms")
            return
        medians = [(q.strip(), float(m)) for q, m in
                   re.findall(r"^  (.+?)\s+median\s+([0-9.]+) ms, worst", proc.stdout, re.M)]
        if proc.returncode != 0 or len(medians) != 5:
            self.add(figure, None, 100.0, f"not measured: fulltext_view_bench ended with {proc.returncode} "
                     f"after {len(medians)} of 5 queries", unit=" ms")
            return
        self.add(figure, max(m for _, m in medians), 100.0,
                 "; ".join(f"«{q}» {m:.0f} ms" for q, m in medians), unit=" ms")

    # ---- the viewer ----

    def page_file(self, folder, index, name):
        path = os.path.join(self.home, name)
        with open(path, "wb") as f:
            f.write(subprocess.run([self.brevdict, "-C", folder, "page", str(index)], capture_output=True,
                                   check=True).stdout)
        return path

    def goldendict_home(self):
        gd = os.path.join(self.home, ".goldendict")
        os.makedirs(gd, exist_ok=True)
        with open(os.path.join(gd, "config"), "w") as f:
            f.write(f"""<config>
 <paths><path recursive="0">{self.data}/mueller7-dictd</path></paths>
 <preferences>
  <enableTrayIcon>0</enableTrayIcon><startToTray>0</startToTray><checkForNewReleases>0</checkForNewReleases>
  <enableScanPopup>0</enableScanPopup><startWithScanPopupOn>0</startWithScanPopupOn>
 </preferences>
</config>
""")

    def gui(self):
        self.under_xvfb(self.run_gui)

    def history_rows(self):
        self.under_xvfb(self.run_history)

    def under_xvfb(self, work):
        display = f":{self.a.display}"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                                 "+extension", "DAMAGE"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(100):
                if os.path.exists(f"/tmp/.X11-unix/X{self.a.display}"):
                    break
                time.sleep(0.05)
            time.sleep(0.3)
            subprocess.run(["setxkbmap", "-display", display, "-layout", "us,ru"], check=True)
            probe = xprobe.Probe(display)
            work(probe, display)
        finally:
            xvfb.terminate()
            xvfb.wait()

    def run_gui(self, probe, display):
        base_env = dict(os.environ, DISPLAY=display, HOME=self.home, QTWEBENGINE_DISABLE_SANDBOX="1",
                        XDG_RUNTIME_DIR=self.home)
        base_env.pop("QT_QPA_PLATFORM", None)
        self.goldendict_home()
        mueller, million, flat = (os.path.join(self.data, n) for n in ("mueller7", "million", "million-flat"))
        found = subprocess.run([self.brevdict, "-C", flat, "find", "я"], capture_output=True, text=True,
                               check=True).stdout.split("\t")[0]
        pages = {
            "mueller7": self.page_file(mueller, 0, "mueller7-0.html"),
            "million": self.page_file(million, 0, "million-0.html"),
            "typed": self.page_file(flat, int(found), "typed.html"),
        }
        brev_pane = lambda w: (lambda g: (int(g.width * 0.32) + 5, 15, int(g.width * 0.6), int(g.height * 0.45)))(
            w.get_geometry())
        # The search box, where the typing goes: left of the "?" button at the top left.
        search_box = lambda w: (lambda g: (int(g.width * 0.1), 27))(w.get_geometry())
        # The search box's text, inside its frame and left of its arrow.
        search_text = lambda w: (12, 19, 150, 17)
        bare_pane = lambda w: (lambda g: (0, 0, g.width, min(g.height, 400)))(w.get_geometry())

        def run(argv, env, cwd, paint=None, memory=False, typed=None, focus=None, accept=None):
            proc, t0 = probe.start(argv, env, cwd)
            result = {}
            try:
                mapped, window = probe.wait_mapped()
                result["mapped"] = mapped - t0
                if accept:
                    # A letter typed the moment the window is mapped, until it shows in the box.
                    result["accepted"] = probe.wait_typed_letter(window, accept, ACCEPT_KEY) - t0
                if paint:
                    result["painted"] = probe.wait_painted(window, paint) - t0
                if memory:
                    time.sleep(max(0.0, t0 + 5 - time.monotonic()))
                    result["distinct"], result["pss"] = xprobe.memory_of_tree(proc.pid)
                if typed:
                    time.sleep(1.0)
                    if focus:
                        probe.click(window, *focus(window))
                    _, before = probe.dark_pixels(window, paint(window))
                    # The Z key: я in the Russian group, which the viewer locks at start-up.
                    t1 = probe.type_key(window, 52)
                    result["typed"] = probe.wait_painted(window, paint, timeout=30, differs_from=before) - t1
            except TimeoutError as e:
                result["error"] = str(e)
            finally:
                xprobe.stop(proc)
            return result

        # GoldenDict indexes a dictionary on its first start; that is not what is measured.
        warm = run(["goldendict"], base_env, self.home, memory=False)
        time.sleep(15)
        # The viewer composites in software unless BREV_OPENGL is set; the yardsticks are given the
        # same environment by hand.
        modes = {"software compositing (default)": SOFTWARE, "GL (BREV_OPENGL=1)": {"BREV_OPENGL": "1"}}
        samples = {}

        def keep(key, result):
            for k, v in result.items():
                samples.setdefault((key, k), []).append(v)

        for r in range(self.a.rounds):
            print(f"round {r + 1}/{self.a.rounds}", file=sys.stderr)
            keep("goldendict", run(["goldendict"], base_env, self.home, memory=True))
            for mode, extra in modes.items():
                env = dict(base_env, **extra)
                keep((mode, "qt window"), run([self.qtwin], env, self.home))
                keep((mode, "brev mueller7"), run([self.brev], env, mueller, paint=brev_pane, memory=True))
                keep((mode, "bare mueller7"), run([self.bare, pages["mueller7"], pages["mueller7"]], env, self.home,
                                                  paint=bare_pane, memory=True))
                keep((mode, "brev million"), run([self.brev], env, million, paint=brev_pane))
                keep((mode, "bare million"), run([self.bare, pages["million"], pages["million"]], env, self.home,
                                                 paint=bare_pane))
                keep((mode, "bare blank first"), run([self.bare, pages["million"], pages["million"], "--blank-first"],
                                                     env, self.home, paint=bare_pane))
                keep((mode, "brev accepts"), run([self.brev], env, mueller, accept=search_text))
                keep((mode, "brev typed"), run([self.brev], env, flat, paint=brev_pane, typed=True,
                                                focus=search_box))
                keep((mode, "bare typed"), run([self.bare, pages["million"], pages["typed"]], env, self.home,
                                               paint=bare_pane, typed=True))
        self.samples = samples
        m = lambda key, k: median(samples.get((key, k), []))
        gd_map = m("goldendict", "mapped")
        for mode in modes:
            suffix = f" [{mode}]"
            qt = m((mode, "qt window"), "mapped")
            self.notes.append(f"calibration{suffix}: trivial Qt window mapped in {qt * 1e3:.0f} ms"
                              if qt else f"calibration{suffix}: not measured")
            bm = m((mode, "brev mueller7"), "mapped")
            bp = m((mode, "brev mueller7"), "painted")
            self.add("main window mapped vs GoldenDict on mueller7" + suffix, ratio(bm, gd_map), 0.6,
                     ms(bm, gd_map))
            self.add("first article painted vs GoldenDict's window mapped" + suffix, ratio(bp, gd_map), 0.85,
                     ms(bp, gd_map))
            bd, gd = m((mode, "brev mueller7"), "distinct"), m("goldendict", "distinct")
            bpss, gpss = m((mode, "brev mueller7"), "pss"), m("goldendict", "pss")
            self.add("memory of the process tree 5 s after start, distinct pages, vs GoldenDict" + suffix,
                     ratio(bd, gd), 0.9, mib(bd, gd) + (f"; PSS {ratio(bpss, gpss):.2f}x" if bpss and gpss else ""))
            vd, vpss = m((mode, "bare mueller7"), "distinct"), m((mode, "bare mueller7"), "pss")
            self.add("the same vs a bare QWebEngineView showing the same page" + suffix, ratio(bd, vd), 1.05,
                     mib(bd, vd) + (f"; PSS {ratio(bpss, vpss):.2f}x" if bpss and vpss else ""))
            sp, vp = m((mode, "brev million"), "painted"), m((mode, "bare million"), "painted")
            # The bare view shows its window while its first page loads, the order the viewer takes.
            self.add("start-up to first article painted, 1M indexed, vs the bare view" + suffix, ratio(sp, vp), 1.0,
                     ms(sp, vp))
            bf = m((mode, "bare blank first"), "painted")
            self.notes.append(f"floor{suffix}: the bare view showing a blank page first paints the page in "
                              f"{ratio(bf, vp):.2f}x its own time and {ratio(bf, gd_map):.2f}x GoldenDict's mapping"
                              if bf and vp and gd_map else f"floor{suffix}: blank page first not measured")
            ta = m((mode, "brev accepts"), "accepted")
            self.add("exec to a letter typed at the window's mapping shown in the search box, mueller7, vs GoldenDict's "
                     "window mapped" + suffix, ratio(ta, gd_map), 0.7, ms(ta, gd_map))
            tp, vt = m((mode, "brev typed"), "typed"), m((mode, "bare typed"), "typed")
            self.add("typed letter -> article painted, 1M unindexed, vs showing that page alone" + suffix,
                     ratio(tp, vt), 1.2, ms(tp, vt))
        errors = {key: v for (key, k), v in samples.items() if k == "error"}
        for key, v in errors.items():
            self.notes.append(f"{key}: {len(v)} run(s) failed: {v[0]}")

    def run_history(self, probe, display):
        """The viewer on mueller7 with a history of a million lines (about 94 MB in Windows-1251)
        against none: time to the first article painted, and from the close request to the
        process's end, in seconds."""
        env = dict(os.environ, DISPLAY=display, HOME=self.home, QTWEBENGINE_DISABLE_SANDBOX="1",
                   XDG_RUNTIME_DIR=self.home)
        env.pop("QT_QPA_PLATFORM", None)
        rng = random.Random(1)
        with open(os.path.join(self.data, "words-1m.tsv"), encoding="utf-8") as f:
            words = [line.split("\t", 1)[0] for line in f]
        lines = (" ".join(rng.choice(words) for _ in range(8))[:98] for _ in range(1_000_000))
        history = "\r\n".join(lines).encode("cp1251", errors="replace")
        folders = {}
        for kind in ("none", "long"):
            folder = os.path.join(self.home, f"history-{kind}")
            os.makedirs(os.path.join(folder, "CFiles"), exist_ok=True)
            if not os.path.exists(os.path.join(folder, "brev")):
                os.symlink(os.path.join(self.data, "mueller7", "brev"), os.path.join(folder, "brev"))
            folders[kind] = folder
        pane = lambda w: (lambda g: (int(g.width * 0.32) + 5, 15, int(g.width * 0.6), int(g.height * 0.45)))(
            w.get_geometry())
        samples = {}
        for r in range(self.a.rounds):
            print(f"history round {r + 1}/{self.a.rounds}", file=sys.stderr)
            for kind, folder in folders.items():
                stored = os.path.join(folder, "CFiles", "history.trv")
                if kind == "long":
                    with open(stored, "wb") as f:
                        f.write(history)
                elif os.path.exists(stored):
                    os.remove(stored)
                proc, t0 = probe.start([self.brev], env, folder)
                try:
                    _, window = probe.wait_mapped()
                    samples.setdefault((kind, "painted"), []).append(probe.wait_painted(window, pane) - t0)
                    time.sleep(1.0)
                    t1 = probe.close(window)
                    proc.wait(timeout=60)
                    samples.setdefault((kind, "closed"), []).append(time.monotonic() - t1)
                except (TimeoutError, subprocess.TimeoutExpired) as e:
                    self.notes.append(f"history {kind}: a run failed: {e}")
                finally:
                    xprobe.stop(proc)
        m = lambda kind, k: median(samples.get((kind, k), []))
        painted, plain = m("long", "painted"), m("none", "painted")
        closed, plain_closed = m("long", "closed"), m("none", "closed")
        self.add("start-up with a 1,000,000-line history, beyond start-up without (s)",
                 painted - plain if painted and plain else None, 2.0, ms(painted, plain) + " without", unit=" s")
        self.add("close with that history, request to the process's end (s)", closed, 2.0,
                 ms(closed, plain_closed) + " without", unit=" s")

    def handover_rows(self):
        self.under_xvfb(self.run_handover)

    def run_handover(self, probe, display):
        """brev --lookup WORD handed to the viewer already running for its folder, on a session bus
        of the benchmark's own: from exec to the new article painted, against a fresh start to its
        first article painted; and the handing process's own CPU time. The sample dictionary: the
        figure is the hand-over, not the store."""
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = bus.stdout.readline().strip()
        env = dict(os.environ, DISPLAY=display, HOME=self.home, QTWEBENGINE_DISABLE_SANDBOX="1",
                   XDG_RUNTIME_DIR=self.home, DBUS_SESSION_BUS_ADDRESS=address)
        env.pop("QT_QPA_PLATFORM", None)
        folder = os.path.join(self.home, "handover")
        os.makedirs(folder, exist_ok=True)
        sample = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "sample", "brev")
        if not os.path.exists(os.path.join(folder, "brev")):
            os.symlink(os.path.abspath(sample), os.path.join(folder, "brev"))
        pane = lambda w: (lambda g: (int(g.width * 0.32) + 5, 15, int(g.width * 0.6), int(g.height * 0.45)))(
            w.get_geometry())
        words = ["автобус", "бабушка", "арбуз", "багаж", "азбука", "аптека", "абзац"]
        fresh, handed, cpu = [], [], []
        try:
            for r in range(self.a.rounds):
                print(f"handover round {r + 1}/{self.a.rounds}", file=sys.stderr)
                proc, t0 = probe.start([self.brev], env, folder)
                try:
                    _, window = probe.wait_mapped()
                    fresh.append(probe.wait_painted(window, pane) - t0)
                    time.sleep(1.0)
                    for word in words:
                        _, before = probe.dark_pixels(window, pane(window))
                        t1 = time.monotonic()
                        second = subprocess.Popen([self.brev, "--lookup", word], cwd=folder, env=env,
                                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                        handed.append(probe.wait_painted(window, pane, timeout=30, differs_from=before) - t1)
                        _, status, usage = os.wait4(second.pid, 0)
                        if os.waitstatus_to_exitcode(status) != 0:
                            self.notes.append(f"handover: brev --lookup {word} ended with {status}")
                        cpu.append(usage.ru_utime + usage.ru_stime)
                        time.sleep(0.3)
                except TimeoutError as e:
                    self.notes.append(f"handover: a run failed: {e}")
                finally:
                    xprobe.stop(proc)
        finally:
            bus.terminate()
            bus.wait()
        f, h, c = median(fresh), median(handed), median(cpu)
        self.add("brev --lookup WORD to the running viewer, exec to the article painted, vs a fresh start",
                 ratio(h, f), 0.25, ms(h, f))
        self.add("CPU time of the process that hands the lookup over (ms)", c * 1e3 if c else None, 30,
                 f"median of {len(cpu)} hand-overs", unit=" ms")

    def add(self, figure, measured, target, detail, unit="×"):
        self.rows.append((figure, measured, target, detail, unit))

    def print_table(self):
        cpu = "?"
        try:
            with open("/proc/cpuinfo") as f:
                cpu = next(l.split(":", 1)[1].strip() for l in f if l.startswith("model name"))
        except (OSError, StopIteration):
            pass
        print(f"Measured {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC on {platform.node()}: "
              f"{os.cpu_count()} cores, {cpu}; Xvfb without a window manager; medians of {self.a.rounds} "
              f"interleaved runs.\n")
        print("| figure | measured | target | holds | detail |")
        print("|---|---|---|---|---|")
        for figure, measured, target, detail, unit in self.rows:
            if measured is None:
                print(f"| {figure} | not measured | ≤ {target}{unit} | – | {detail} |")
            else:
                print(f"| {figure} | {measured:.2f}{unit} | ≤ {target}{unit} | "
                      f"{'yes' if measured <= target else 'no'} | {detail} |")
        for note in self.notes:
            print(f"\n- {note}", end="")
        print()
        failing = [(f, v, t, u) for f, v, t, _, u in self.rows if v is None or v > t]
        if failing:
            print("\nRows that miss their target:")
            for figure, measured, target, unit in failing:
                shown = "not measured" if measured is None else f"{measured:.2f}{unit}"
                print(f"- {figure}: {shown} (target ≤ {target}{unit})")
        else:
            print("\nEvery row meets its target.")


def ratio(a, b):
    return a / b if a and b else None


def ms(a, b):
    return f"{a * 1e3:.0f} ms vs {b * 1e3:.0f}" if a and b else "not measured (see notes)"


def mib(a, b):
    return f"{a:.0f} MiB vs {b:.0f}" if a and b else "not measured (see notes)"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--data", required=True)
    p.add_argument("--rounds", type=int, default=7)
    p.add_argument("--display", type=int, default=66)
    p.add_argument("--only", choices=["cli", "store", "suggest", "gui", "history", "handover", "builder", "fulltext"],
                   action="append")
    args = p.parse_args()
    bench = Bench(args)
    try:
        parts = args.only or ["cli", "store", "suggest", "gui", "history", "handover", "builder", "fulltext"]
        if "cli" in parts:
            bench.lookup_row()
            bench.batch_row()
        if "store" in parts:
            bench.store_rows()
        if "suggest" in parts:
            bench.suggest_rows()
        if "gui" in parts:
            bench.gui()
        if "history" in parts:
            bench.history_rows()
        if "handover" in parts:
            bench.handover_rows()
        if "builder" in parts:
            bench.builder_row()
            bench.real_builder_rows()
            bench.long_card_row()
        if "fulltext" in parts:
            bench.fulltext_rows()
    finally:
        bench.print_table()
        shutil.rmtree(bench.home, ignore_errors=True)


if __name__ == "__main__":
    main()
