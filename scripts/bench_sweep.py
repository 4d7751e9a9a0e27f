#!/usr/bin/python3
"""Runs the benchmark programs of a release build, judges every case against its row in
bench/targets.tsv and prints one table, worst first. scripts/bench builds the tree and calls this.

A case's figure is its median over interleaved repetitions (Google Benchmark's own aggregates):
real_time in seconds, a counter, the ratio of its real time to another case of the same program
run in the same process (the other case is always run with it), or the ratio to a peer's median
from bench/peers/peers.py run in the same sweep. The exit status is 1 when a case misses its
target, fails, has no row, or its comparison case did not run.

Each sweep's JSON results are kept in ${XDG_CACHE_HOME:-~/.cache}/lumetrax-bench/<time>/, and
every program is set beside the last kept run of it with Google Benchmark's compare.py (Debian's
libbenchmark-tools); cases more than 1.5 times slower are named.
"""

import argparse
import csv
import datetime
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGETS = os.path.join(ROOT, "bench", "targets.tsv")
COMPARE = "/usr/share/benchmark/compare.py"
SLOWDOWN = 1.5

# Programs whose every case takes seconds to minutes (children per case, whole windows, files of
# hundreds of megabytes): fewer repetitions keep a full sweep within an hour on four cores. The
# cases are all still run; the table's "reps" column shows how many rounds each median has.
REPETITIONS = {
    "PlotKindsBench": 1,
    "PageCancelBench": 1,
    "ProjectMemoryBench": 1,
    "FigureMatrixBench": 1,
    "LongWorkBench": 1,
    "BatchRunBench": 1,
    "GraphExportBench": 1,
    "FitSpeedBench": 1,  # each case already takes the median of its own interleaved rounds with curve_fit
    "SeriesDrawingBench": 1,
    "LayoutBench": 1,
    "PlotMakingBench": 1,
    "ScriptWindowBench": 1,
    "CSVImportBench": 3,
    "ImportFilesBench": 3,
    "ProjectFileBench": 3,
    "XLSXImportBench": 3,
    "AppStateUndoBench": 3,
    "WorksheetGridBench": 3,
    "SpecialPagesBench": 3,
    "Surface3DBench": 3,
    "ScriptNativesBench": 3,
    "StatsCorrelationBench": 1,  # its one case's ratio is the median over the median of its own three rounds
    "AnalysisRunBench": 3,
    "GraphToolsBench": 3,
    "DerivedSheetsBench": 3,
    "MainWindowBench": 3,
    "MenuBench": 3,
}

# Roughly how long each slow program runs in a sweep (minutes on two cores), for the order of a
# parallel sweep when none was kept before; the last kept sweep's own durations (sweep.json) come first.
EXPECTED_MINUTES = {"ProjectMemoryBench": 32, "GraphExportBench": 25, "FigureMatrixBench": 19,
                    "PageCancelBench": 15, "SeriesDrawingBench": 8, "PlotDrawingBench": 4,
                    "CSVImportBench": 7, "PlotKindsBench": 5, "FitSpeedBench": 4, "StatsCorrelationBench": 1.2,
                    "SpecialPagesBench": 3, "DerivedSheetsBench": 2, "ProjectFileBench": 2, "LongWorkBench": 1.3}

# Programs that keep one core busy at most and whose figures do not ask for a second: each takes
# one core of the sweep, so that while a drawing program holds two cores, two of these share the
# other two instead of leaving one idle. The core's statistics, parsers and transforms run on one
# thread; the figure matrix exports its pages one by one to SVG; ProjectMemoryBench's figures are
# memory (and 600 s for its pages of 10^6 retraced rows, which take some 160 s), and on two cores
# it kept 0.3-0.4 of one busy.
ONE_CORE = {"AnovaBench", "AxisScaleBench", "BaselineBench", "DelaunayBench", "FormulaBench", "FormulaNamesBench",
            "GriddingBench", "JCAMPImportBench", "NumberParseBench", "PeakSearchBench", "SavitzkyGolayBench",
            "SeriesBench", "SignalBench", "StatisticsBench", "WorksheetCopyBench", "WorksheetSortBench",
            "FigureMatrixBench", "ProjectMemoryBench"}


def cpu_ids(cpus):
    """The processor numbers of a taskset list ("4-7", "0,2-3"); empty for none."""
    ids = []
    for part in (cpus or "").split(","):
        if part:
            a, _, b = part.partition("-")
            ids.extend(range(int(a), int(b or a) + 1))
    return ids


def run_scheduled(order, cores, ids, jobs, run):
    """Runs `run(program, cpus)` for each program of `order` (longest first), each pinned to
    `cores[program]` of the processors `ids`, or with no ids `jobs` programs at once, unpinned. The
    first program of the order whose cores are free starts as soon as they are."""
    free = list(ids) if ids else [None] * max(jobs, 1)
    cond = threading.Condition()
    pending = list(order)
    threads = []

    def worker(prog, taken):
        try:
            run(prog, None if taken[0] is None else ",".join(str(i) for i in taken))
        finally:
            with cond:
                free.extend(taken)
                if ids:
                    free.sort()
                cond.notify_all()

    with cond:
        while pending:
            need = {p: (max(1, min(cores[p], len(ids))) if ids else 1) for p in pending}
            pick = next((p for p in pending if need[p] <= len(free)), None)
            if pick is None:
                cond.wait()
                continue
            pending.remove(pick)
            taken, free[:] = free[:need[pick]], free[need[pick]:]
            t = threading.Thread(target=worker, args=(pick, taken))
            t.start()
            threads.append(t)
    for t in threads:
        t.join()


# Settings a program takes from its environment for a sweep: a case over its time limit is reported
# at the limit, which misses every target anyway.
ENVIRONMENT = {
    "PlotKindsBench": {"LUMETRAX_KINDS_LIMIT": "20"},
    "PageCancelBench": {"LUMETRAX_CANCEL_LIMIT": "30"},
    "FigureMatrixBench": {"LUMETRAX_FIGURE_FAULTS": "/dev/null"},
}

# Cases of peers.py (bench/peers/README.md): workload number -> the case of ours it is timed beside.
PEERS_SCRIPT = os.path.join(ROOT, "bench", "peers", "peers.py")

SUFFIX = re.compile(r"_(mean|median|stddev|cv)$")


def read_targets(path):
    rows = []
    with open(path, newline="", encoding="utf-8") as f:
        lines = [line for line in f if line.strip() and not line.startswith("#")]
    reader = csv.reader(lines, delimiter="\t", quoting=csv.QUOTE_NONE)
    header = next(reader)
    if header[:6] != ["program", "case", "figure", "op", "bound", "note"]:
        sys.exit("%s: the header must be: program case figure op bound note" % path)
    for n, cells in enumerate(reader, start=2):
        if len(cells) < 5:
            sys.exit("%s:%d: fewer than five columns" % (path, n))
        program, case, figure, op, bound = (c.strip() for c in cells[:5])
        note = cells[5].strip() if len(cells) > 5 else ""
        if op not in ("<=", ">="):
            sys.exit("%s:%d: op must be <= or >=" % (path, n))
        if not re.match(r"^(real_time|counter:\S+|ratio:\S+|peer:\d+)$", figure):
            sys.exit("%s:%d: figure must be real_time, counter:NAME, ratio:OTHER or peer:N" % (path, n))
        try:
            rows.append({"program": program, "case": re.compile(case), "case_text": case, "figure": figure,
                         "op": op, "bound": float(bound), "note": note, "line": n, "used": False})
        except (re.error, ValueError) as e:
            sys.exit("%s:%d: %s" % (path, n, e))
    return rows


def rows_for(rows, program, name):
    """The rows that judge a case, each with its match (for back-references in ratio:OTHER)."""
    found = []
    for row in rows:
        if row["program"] == program:
            m = row["case"].fullmatch(name)
            if m:
                found.append((row, m))
    return found


def other_case(row, match):
    """The comparison case's pattern, with the case's groups put in for \\1, \\2 ..."""
    return match.expand(row["figure"][len("ratio:"):])


def other_names(pattern, names):
    try:
        compiled = re.compile(pattern)
    except re.error:
        return []
    return [n for n in names if compiled.fullmatch(n)]


def programs(bench_dir):
    out = []
    for name in sorted(os.listdir(bench_dir)):
        path = os.path.join(bench_dir, name)
        if name.endswith("Bench") and os.path.isfile(path) and os.access(path, os.X_OK):
            out.append(name)
    return out


def list_cases(bench_dir, program):
    r = subprocess.run([os.path.join(bench_dir, program), "--benchmark_list_tests=true"], capture_output=True,
                       text=True, env=program_env(program), cwd=bench_dir)
    if r.returncode != 0:
        sys.exit("%s --benchmark_list_tests failed:\n%s" % (program, r.stderr))
    return [line.strip() for line in r.stdout.splitlines() if line.strip()]


def program_env(program):
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    env.update(ENVIRONMENT.get(program, {}))
    return env


def seconds(entry):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry.get("time_unit", "ns")]
    return entry["real_time"] * scale


def medians(report):
    """Per run name: the median entry (the aggregate, or the only run), its repetitions, errors."""
    runs = {}
    for b in report.get("benchmarks", []):
        name = b.get("run_name", SUFFIX.sub("", b["name"]))
        slot = runs.setdefault(name, {"entries": [], "median": None, "error": None, "reps": 0})
        if b.get("error_occurred"):
            slot["error"] = b.get("error_message", "error")
            continue
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                slot["median"] = b
                slot["reps"] = max(slot["reps"], int(b.get("repetitions", 0)))
        else:
            slot["entries"].append(b)
            slot["reps"] = max(slot["reps"], len(slot["entries"]))
    out = {}
    for name, slot in runs.items():
        entry = slot["median"]
        if entry is None and slot["entries"]:
            ordered = sorted(slot["entries"], key=seconds)
            entry = ordered[len(ordered) // 2]
        out[name] = {"entry": entry, "error": slot["error"], "reps": slot["reps"]}
    return out


def read_report(path):
    """Google Benchmark's JSON, closed here when the program ended before writing its end."""
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        text = f.read()
    for attempt in (text, text.rstrip().rstrip(",") + "\n  ]\n}\n"):
        try:
            return json.loads(attempt)
        except json.JSONDecodeError:
            continue
    return {}


def run_peers(numbers, rounds, cpus):
    """Medians in seconds of peers.py's workloads, by number; empty where they cannot run."""
    if not numbers:
        return {}
    cmd = ["/usr/bin/python3", PEERS_SCRIPT, "--rounds", str(rounds), "--only", ",".join(sorted(numbers))]
    if cpus:
        cmd = ["taskset", "-c", cpus] + cmd
    print("peers: %s" % " ".join(cmd), flush=True)
    r = subprocess.run(cmd, capture_output=True, text=True)
    found = {}
    for line in r.stdout.splitlines():
        m = re.match(r"^(\d+)\s+.*?\s([0-9.]+)\s+([0-9.]+)\s{2}\S", line)
        if m:
            found[m.group(1)] = float(m.group(2)) / 1e3
    if r.returncode != 0:
        print("peers.py failed (%d): %s" % (r.returncode, r.stderr.strip()[-400:]), flush=True)
    return found


def judge(value, op, bound):
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return False
    return value <= bound if op == "<=" else value >= bound


def severity(value, op, bound):
    """How far a figure is towards its bound: 1 at the bound, above 1 past it."""
    if value is None:
        return math.inf
    if op == "<=":
        return value / bound if bound > 0 else (math.inf if value > bound else 0)
    return bound / value if value > 0 else math.inf


def fmt(x):
    if x is None:
        return "-"
    if isinstance(x, str):
        return x
    if x == 0 or 1e-3 <= abs(x) < 1e5:
        return "%.4g" % x
    return "%.3e" % x


def cache_root():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "lumetrax-bench")


def last_durations(now_dir):
    """Seconds of each program in the newest kept sweep that ran it whole (not --short, no case left out)."""
    root, found = cache_root(), {}
    if not os.path.isdir(root):
        return found
    for d in sorted(os.listdir(root), reverse=True):
        path = os.path.join(root, d, "sweep.json")
        if os.path.join(root, d) == now_dir or not os.path.exists(path):
            continue
        try:
            with open(path) as f:
                kept = json.load(f)
        except (OSError, ValueError):
            continue
        for prog, r in kept.items():
            if r.get("whole") and r.get("exit") == 0 and prog not in found:
                found[prog] = r["seconds"]
    return found


def last_kept(program, now_dir):
    root = cache_root()
    if not os.path.isdir(root):
        return None
    for d in sorted(os.listdir(root), reverse=True):
        path = os.path.join(root, d, program + ".json")
        if os.path.join(root, d) != now_dir and os.path.exists(path):
            return path
    return None


def slowdowns(program, old, new):
    """Cases of `program` more than SLOWDOWN times slower than in `old`, by compare.py's own diff."""
    if not os.path.exists(COMPARE):
        return None, "compare.py missing (scripts/deps --bench installs libbenchmark-tools)"
    dump = new + ".compare.json"
    r = subprocess.run(["/usr/bin/python3", COMPARE, "--no-color", "--dump_to_json", dump, "benchmarks", old, new],
                       capture_output=True, text=True)
    if r.returncode != 0 or not os.path.exists(dump):
        return None, "compare.py failed: " + (r.stderr.strip().splitlines() or ["?"])[-1]
    with open(dump) as f:
        diff = json.load(f)
    slower = []
    for b in diff:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        for m in b.get("measurements", []):
            before, after = m.get("real_time"), m.get("real_time_other")
            if before and after and after / before > SLOWDOWN:
                slower.append((SUFFIX.sub("", b["name"]), after / before))
    return slower, None


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("pattern", nargs="?", default="", help="regex searched in 'Program/case' (e.g. Fitter)")
    p.add_argument("--filter", default="", help="the same as the pattern")
    p.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    p.add_argument("--list", action="store_true", help="name every case with its target, run nothing")
    p.add_argument("--short", action="store_true", help="3 repetitions and short minimum times: minutes")
    p.add_argument("--repetitions", type=int, default=0, help="rounds per case (default 5, fewer for slow programs)")
    p.add_argument("--cpus", default=os.environ.get("LUMETRAX_BENCH_CPUS", ""), help="taskset -c list, e.g. 2-5")
    p.add_argument("--jobs", type=int, default=1,
                   help="a program takes 1/N of --cpus (programs of one thread one core), others fill the rest")
    p.add_argument("--peer-rounds", type=int, default=5)
    p.add_argument("--no-keep", action="store_true", help="keep no results and compare with none")
    p.add_argument("--from", dest="from_dir", default="",
                   help="judge the results kept in this folder (of a sweep cut short, say) without running")
    args = p.parse_args()
    pattern = re.compile(args.filter or args.pattern or "")

    bench_dir = os.path.join(os.path.abspath(args.build), "bench")
    rows = read_targets(TARGETS)
    cases = {prog: list_cases(bench_dir, prog) for prog in programs(bench_dir)}
    known = set(cases)
    unbuilt = sorted({row["program"] for row in rows} - known)
    if unbuilt:
        print("not in %s (not built?): %s" % (bench_dir, " ".join(unbuilt)))

    # The cases chosen, and the comparison cases their ratios need.
    chosen = {}
    missing_rows = []
    for prog, names in cases.items():
        for name in names:
            if not pattern.search(prog + "/" + name):
                continue
            found = rows_for(rows, prog, name)
            chosen.setdefault(prog, []).append(name)
            if not found:
                missing_rows.append((prog, name))

    if args.list:
        width = max((len(p) + len(n) + 1 for p, ns in chosen.items() for n in ns), default=10)
        for prog, names in chosen.items():
            for name in names:
                found = rows_for(rows, prog, name)
                for row, m in found:
                    figure = row["figure"]
                    if figure.startswith("ratio:"):
                        others = other_names(other_case(row, m), cases[prog])
                        figure = "ratio:" + (others[0] if len(others) == 1 else
                                             other_case(row, m) + " (matches %d cases!)" % len(others))
                        if len(others) != 1:
                            missing_rows.append((prog, name))
                    print("%-*s  %-28s %s %-8s %s" % (width, prog + "/" + name, figure, row["op"], fmt(row["bound"]),
                                                     row["note"]))
                if not found:
                    print("%-*s  NO TARGET" % (width, prog + "/" + name))
        for row in rows:
            if row["program"] in known and not any(row["case"].fullmatch(n) for n in cases[row["program"]]):
                print("targets.tsv:%d: %s %s matches no case" % (row["line"], row["program"], row["case_text"]))
        total = sum(len(v) for v in chosen.values())
        print("%d cases, %d without a target" % (total, len(missing_rows)))
        return 1 if missing_rows else 0

    to_run = {}
    for prog, names in chosen.items():
        need = set(names)
        for name in names:
            for row, m in rows_for(rows, prog, name):
                if row["figure"].startswith("ratio:"):
                    other = other_case(row, m)
                    need.update(other_names(other, cases[prog]))
        to_run[prog] = [n for n in cases[prog] if n in need]

    if args.from_dir:
        # Only the programs whose results were kept are judged; a program cut short keeps what ran.
        kept = {p for p in to_run if os.path.exists(os.path.join(args.from_dir, p + ".json"))}
        chosen = {p: n for p, n in chosen.items() if p in kept}
        to_run = {p: n for p, n in to_run.items() if p in kept}
        args.no_keep = True
        unbuilt = []
    stamp = datetime.datetime.now().strftime("%Y%m%d-%H%M%S")
    keep_dir = None if args.no_keep else os.path.join(cache_root(), stamp)
    out_dir = args.from_dir or keep_dir or os.path.join("/tmp", "lumetrax-bench-%d" % os.getpid())
    os.makedirs(out_dir, exist_ok=True)

    results = {}
    started = time.time()
    ids = cpu_ids(args.cpus)
    lock = threading.Lock()
    # Two cores each by default on four (--jobs 2), one for the programs of one thread.
    share = max(1, len(ids) // max(args.jobs, 1)) if ids else 1
    cores = {p: 1 if p in ONE_CORE else share for p in to_run}

    def run_program(prog, cpus):
        names = to_run[prog]
        reps = args.repetitions or REPETITIONS.get(prog, 5)
        if args.short:
            reps = min(reps, 3)
        out = os.path.join(out_dir, prog + ".json")
        flt = "^(" + "|".join(re.escape(n) for n in names) + ")$"
        cmd = [os.path.join(bench_dir, prog), "--benchmark_filter=" + flt, "--benchmark_out=" + out,
               "--benchmark_out_format=json", "--benchmark_format=console"]
        if reps > 1:
            cmd += ["--benchmark_repetitions=%d" % reps, "--benchmark_enable_random_interleaving=true",
                    "--benchmark_report_aggregates_only=true"]
        if args.short:
            cmd += ["--benchmark_min_time=0.1"]
        if cpus:
            cmd = ["taskset", "-c", cpus] + cmd
        t0 = time.time()
        with lock:
            print("== %s: %d cases x %d on cpus %s (%s)" % (prog, len(names), reps, cpus or "any",
                                                           time.strftime("%H:%M:%S")), flush=True)
        # The processor time of the program and of the processes it waited for (peers, rsvg-convert),
        # beside its seconds: what its cores were used for.
        with tempfile.TemporaryFile(mode="w+") as err:
            child = subprocess.Popen(cmd, env=program_env(prog), cwd=bench_dir, stdout=subprocess.DEVNULL, stderr=err,
                                     text=True)
            _, status, usage = os.wait4(child.pid, 0)
            child.returncode = os.waitstatus_to_exitcode(status)
            err.seek(0)
            stderr = err.read()
        seconds, cpu = time.time() - t0, usage.ru_utime + usage.ru_stime
        with lock:
            print("   %s: %.0f s, %.0f processor s%s" % (prog, seconds, cpu, "" if child.returncode == 0 else
                                                          ", exit %d" % child.returncode), flush=True)
            if child.returncode != 0:
                print("   " + "\n   ".join(stderr.strip().splitlines()[-5:]), flush=True)
            results[prog] = {"medians": medians(read_report(out)), "exit": child.returncode, "stderr": stderr,
                             "names": names, "seconds": seconds, "cpu_seconds": cpu, "cpus": cpus or ""}

    # The longest programs first, so that the others fill the cores beside them: by the seconds of
    # the last kept sweep that ran them whole, else by the table.
    before = last_durations(keep_dir)
    order = sorted(to_run, key=lambda p: -before.get(p, 60 * EXPECTED_MINUTES.get(p, 0.5)))
    if args.from_dir:
        for prog in order:
            results[prog] = {"medians": medians(read_report(os.path.join(args.from_dir, prog + ".json"))),
                             "exit": 0, "stderr": "", "names": to_run[prog]}
    else:
        run_scheduled(order, cores, ids, args.jobs, run_program)
        if keep_dir:
            with open(os.path.join(keep_dir, "sweep.json"), "w") as f:
                json.dump({p: {k: r[k] for k in ("seconds", "cpu_seconds", "cpus", "exit")} | {
                    "whole": len(to_run[p]) == len(cases[p]) and not args.short} for p, r in results.items()}, f, indent=1)

    # Peers named by rows of the chosen cases.
    peer_numbers = set()
    for prog, names in chosen.items():
        for name in names:
            for row, _ in rows_for(rows, prog, name):
                if row["figure"].startswith("peer:"):
                    peer_numbers.add(row["figure"][5:])
    peers = run_peers(peer_numbers, args.peer_rounds, args.cpus)

    table = []
    for prog, names in chosen.items():
        res = results.get(prog, {"medians": {}, "exit": -1, "stderr": ""})
        for name in names:
            got = res["medians"].get(name)
            found = rows_for(rows, prog, name)
            if not found:
                table.append((math.inf, prog + "/" + name, "-", "-", "-", "-", "NO TARGET", 0))
                continue
            for row, m in found:
                figure, peer, value, verdict = row["figure"], None, None, None
                if figure.startswith("ratio:"):
                    figure = "ratio:" + other_case(row, m)
                if got is None or got["entry"] is None:
                    verdict = "ERROR: " + (got["error"] if got and got["error"] else
                                           "did not run (exit %d)" % res["exit"])
                else:
                    e = got["entry"]
                    if figure == "real_time":
                        value = seconds(e)
                    elif figure.startswith("counter:"):
                        counter = figure[8:]
                        value = e.get(counter)
                        if value is None:
                            verdict = "ERROR: no counter " + counter
                    elif figure.startswith("ratio:"):
                        others = other_names(other_case(row, m), cases[prog])
                        figure = "ratio:" + (others[0] if len(others) == 1 else other_case(row, m))
                        o = res["medians"].get(others[0]) if len(others) == 1 else None
                        if len(others) != 1:
                            verdict = "ERROR: the comparison matches %d cases" % len(others)
                        elif o is None or o["entry"] is None:
                            verdict = "ERROR: comparison case did not run"
                        else:
                            peer = seconds(o["entry"])
                            value = seconds(e) / peer if peer > 0 else math.inf
                    elif figure.startswith("peer:"):
                        number = figure[5:]
                        peer = peers.get(number)
                        if peer is None:
                            verdict = "ERROR: peers.py workload %s did not run" % number
                        else:
                            value = seconds(e) / peer
                for key in ("matplotlib_s", "matplotlib_file_MB"):
                    if peer is None and got and got["entry"] is not None and key in got["entry"]:
                        peer = got["entry"][key]
                if verdict is None:
                    verdict = "ok" if judge(value, row["op"], row["bound"]) else "MISS"
                sev = severity(value, row["op"], row["bound"]) if verdict in ("ok", "MISS") else math.inf
                table.append((sev, prog + "/" + name, figure, value, row["op"] + " " + fmt(row["bound"]), peer,
                              verdict, got["reps"] if got else 0))

    table.sort(key=lambda t: (-t[0], t[1]))
    print()
    print("%-72s %-50s %11s %11s %11s %4s  %s" % ("case", "figure", "value", "target", "peer", "reps", "verdict"))
    for sev, case, figure, value, target, peer, verdict, reps in table:
        print("%-72s %-50s %11s %11s %11s %4s  %s" % (case, figure[:50], fmt(value), target, fmt(peer), reps, verdict))
    bad = [t for t in table if t[6] != "ok"]
    if unbuilt and not pattern.pattern:
        bad += [(math.inf, prog, "-", None, "-", None, "NOT BUILT", 0) for prog in unbuilt]
        for prog in unbuilt:
            print("%-70s NOT BUILT" % prog)
    print("\n%d judged, %d at target, %d short (misses, errors, no target); %.0f min" % (
        len(table), len(table) - len(bad), len(bad), (time.time() - started) / 60))

    if keep_dir:
        print("results kept in %s" % keep_dir)
        for prog in results:
            old = last_kept(prog, keep_dir)
            if old is None:
                continue
            slower, problem = slowdowns(prog, old, os.path.join(keep_dir, prog + ".json"))
            if problem:
                print("%s: %s" % (prog, problem))
                continue
            for name, factor in slower:
                print("SLOWER %s/%s: %.2f times the run in %s" % (prog, name, factor, os.path.dirname(old)))
    elif not args.from_dir:
        shutil.rmtree(out_dir, ignore_errors=True)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
