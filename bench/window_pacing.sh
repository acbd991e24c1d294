#!/bin/bash
# Pacing of the window front-end, measured on the real program under Xvfb.
#
#   bench/window_pacing.sh [--live | --plasma | --noise | --paused] [--from STEP] [--to STEP] [--sound]
#                          [--screen WxH] [--shot SECONDS] [-- extra program options]
#
# Runs amber-horizon in its window (default: up to and including the
# spectrum scene, about 53 s of virtual time) with a trace, then reports from
# the trace's "present" events and the process's resource usage:
#   - wall time against virtual time        (target: within 0.5 %)
#   - presentation lateness, p50/p99/max    (target: p99 <= 2 ms; negative:
#     the picture was there before it was due, as presents start ahead by
#     what they take)
#   - CPU time of the program over the presents' span (what --from passes
#     unseen, flat out, left out)             (target: <= 2 % of one core)
# --live is the live window's measure: 30 s from the star field (--from
# StarField --to SpinningSign) with sound.
# --plasma and --noise play the plasma or the noise field alone with sound,
# where every refresh brings a new palette and the whole picture is drawn
# again (target: <= 4 % of one core).
# --paused measures the window paused instead: from the star field with
# sound, `p` pressed once the window shows it, then the program's CPU time
# over 10 s of the pause (target: <= 0.5 % of one core); the timeline is up.
# --screen WxH sizes the X screen (default 1280x1024); with
# `-- --fullscreen` the picture fills it (1366x768: a 1024x768 box).
# With --sound and no SDL_AUDIODRIVER set, sound goes to SDL's dummy device,
# which takes it at the device's rate like a sound card (there is none under
# Xvfb). Exits 1 when a target is missed. BUILD_DIR picks the build (default
# build). --shot N also saves a picture of the X screen N seconds into the
# run (with ImageMagick's import, or xwd; it lands beside the trace).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
STEP=SpectrumScene
FROM=()
SOUND=--no-sound
SHOT=""
EXTRA=()
SCREEN=1280x1024
CPU_TARGET=2
PAUSED=""
while [ $# -gt 0 ]; do
  case "$1" in
    --live) FROM=(--from StarField); STEP=SpinningSign; SOUND=""; shift ;;
    --plasma) FROM=(--from PlasmaScene); STEP=PlasmaScene; SOUND=""; CPU_TARGET=4; shift ;;
    --noise) FROM=(--from NoiseScene); STEP=NoiseScene; SOUND=""; CPU_TARGET=4; shift ;;
    --paused) PAUSED=1; FROM=(--from StarField); STEP=SpinningSign; SOUND=""; CPU_TARGET=0.5; shift ;;
    --screen) SCREEN=$2; shift 2 ;;
    --from) FROM=(--from "$2"); shift 2 ;;
    --to) STEP=$2; shift 2 ;;
    --sound) SOUND=""; shift ;;
    --shot) SHOT=$2; shift 2 ;;
    --) shift; EXTRA=("$@"); break ;;
    *) echo "window_pacing: unknown option $1" >&2; exit 2 ;;
  esac
done

PROGRAM="$BUILD_DIR/amber-horizon"
[ -x "$PROGRAM" ] || { echo "window_pacing: build the program first ($BUILD_DIR/amber-horizon)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "window_pacing: Xvfb is not installed" >&2; exit 2; }

OUT=$(mktemp -d /tmp/window-pacing-XXXXXX)
# The demo renames files in its run directory: run it in a copy.
RUN_DIR="$OUT/run"
if [ -d "$BUILD_DIR/run" ]; then cp -r "$BUILD_DIR/run" "$RUN_DIR"; else mkdir -p "$RUN_DIR"; fi
# The program just built, whatever copy the run directory holds.
cp "$PROGRAM" "$RUN_DIR/amber-horizon"
export COMSPEC="${COMSPEC:-$RUN_DIR/COMMAND}"

# A private X server on a free display.
XVFB_PID=""
cleanup() { [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null; wait 2>/dev/null || true; }
trap cleanup EXIT
for attempt in $(seq 1 40); do
  n=$(( 3300 + (RANDOM % 3000) ))
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  exec 3> "$OUT/display"
  Xvfb ":$n" -displayfd 3 -screen 0 "${SCREEN}x24" -noreset -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  exec 3>&-
  for _ in $(seq 1 100); do
    [ -s "$OUT/display" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  if [ "$(tr -d '\n' < "$OUT/display")" = "$n" ]; then export DISPLAY=":$n"; break; fi
  kill "$XVFB_PID" 2>/dev/null || true; XVFB_PID=""
done
[ -n "$XVFB_PID" ] || { echo "window_pacing: Xvfb would not start" >&2; exit 2; }

cd "$RUN_DIR"
if [ -z "$SOUND" ] && [ -z "${SDL_AUDIODRIVER:-}" ]; then export SDL_AUDIODRIVER=dummy; fi
COMMAND=("./amber-horizon" --seed 1000 --trace "$OUT/trace.jsonl" "${FROM[@]}" --to "$STEP" $SOUND "${EXTRA[@]}")

if [ -n "$SHOT" ]; then
  ( sleep "$SHOT"
    if command -v import >/dev/null; then
      import -display "$DISPLAY" -window root "$OUT/screen.png" && echo "window_pacing: screen saved in $OUT/screen.png" >&2
    elif command -v xwd >/dev/null; then
      xwd -root -silent -display "$DISPLAY" > "$OUT/screen.xwd" && echo "window_pacing: screen saved in $OUT/screen.xwd" >&2
    else
      echo "window_pacing: neither import nor xwd for --shot" >&2
    fi ) &
fi

echo "window_pacing: ${COMMAND[*]} (display $DISPLAY, output in $OUT)" >&2
if [ -n "$PAUSED" ]; then
  HELPER="$BUILD_DIR/tests/amber_x11_helper"
  [ -x "$HELPER" ] || { echo "window_pacing: build the X11 helper first ($HELPER)" >&2; exit 2; }
  exec python3 - "$HELPER" "$CPU_TARGET" "${COMMAND[@]}" <<'PY'
import os, subprocess, sys, time

helper, cpu_target, command = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
def title():
    r = subprocess.run([helper, "title", str(child.pid)], capture_output=True, text=True)
    return r.stdout.strip() if r.returncode == 0 else ""
def wait_for(wanted, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline and child.poll() is None:
        if wanted(title()):
            return True
        time.sleep(0.1)
    return False
def cpu_seconds():
    with open(f"/proc/{child.pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
ok = wait_for(lambda t: "StarField" in t, 60)
if ok:
    subprocess.run([helper, "key", str(child.pid), "p"], check=True)
    ok = wait_for(lambda t: "paused at" in t, 10)
if not ok:
    print("window_pacing: the window never paused in the star field", file=sys.stderr)
    child.kill()
    sys.exit(1)
time.sleep(1)  # the pause's own start (fade, overlay) is not what is measured
span = 10.0
before, start = cpu_seconds(), time.monotonic()
time.sleep(span)
used, wall = cpu_seconds() - before, time.monotonic() - start
still = "paused at" in title()
subprocess.run([helper, "close", str(child.pid)])
child.wait()
share = used / wall * 100.0
print(f"paused                   {wall:.1f} s, still paused at the end: {still}")
print(f"CPU while paused         {used:.3f} s user+sys = {share:.2f} % of one core   (target <= {cpu_target:g} %)")
ok = still and share <= cpu_target
print("window_pacing:", "PASS" if ok else "FAIL")
sys.exit(0 if ok else 1)
PY
fi
python3 - "$OUT/trace.jsonl" "$CPU_TARGET" "${COMMAND[@]}" <<'PY'
import json, os, subprocess, sys, time

trace_path, cpu_target, command = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
# The child's processor time, sampled as it runs: a run with --from first
# runs the stretch before it unseen, flat out, and that is not the window's
# cost. The goal is measured over the presents' own span, taken to end where
# the process does.
import threading
samples = []
def sample(pid):
    tick = os.sysconf("SC_CLK_TCK")
    while True:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            return
        if fields[0] == "Z":
            return
        # Its own time and its ended children's (the interlude's viewer and
        # commands, run unseen before a later stretch), as wait4 counts them
        # in the total: only the time after the presents begin is the window's.
        samples.append((time.monotonic(), sum(int(v) for v in fields[11:15]) / tick))
        time.sleep(0.01)
start = time.monotonic()
child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
sampler = threading.Thread(target=sample, args=(child.pid,), daemon=True)
sampler.start()
_, status, usage = os.wait4(child.pid, 0)
wall = time.monotonic() - start
code = os.waitstatus_to_exitcode(status)

presents, end_t, reanchors, window = [], None, 0, {}
with open(trace_path) as f:
    for line in f:
        e = json.loads(line)
        if e.get("ev") == "present":
            presents.append(e)
        elif e.get("ev") == "pacing":
            reanchors += 1
        elif e.get("ev") == "window":
            window = e
        if "t" in e:
            end_t = e["t"]
if len(presents) < 2:
    print("window_pacing: no presents in the trace", file=sys.stderr)
    sys.exit(1)

span_virtual = presents[-1]["t"] - presents[0]["t"]
span_wall = presents[-1]["at"] - presents[0]["at"]
drift = (span_wall - span_virtual) / span_virtual * 100.0
late = sorted(e["late"] for e in presents)
def pct(p): return late[min(len(late) - 1, int(p / 100.0 * len(late)))]
cpu = usage.ru_utime + usage.ru_stime
cpu_share = cpu / wall * 100.0
dropped = sum(e.get("dropped", 0) for e in presents)
redrawn = sum(1 for e in presents if e.get("redrawn"))

print(f"exit code                {code}")
print(f"virtual time             {span_virtual / 1000:.3f} s (first to last present; run ends at {end_t / 1000:.3f} s)")
print(f"wall time                {span_wall / 1000:.3f} s (same presents; process {wall:.3f} s)")
print(f"wall vs virtual          {drift:+.4f} %   (target within 0.5 %)")
print(f"presents                 {len(presents)} ({redrawn} redrawn, {dropped} dropped, {reanchors} re-anchors)")
print(f"lateness min/p50/p99/max {late[0]:.3f} / {pct(50):.3f} / {pct(99):.3f} / {late[-1]:.3f} ms   (target p99 <= 2 ms)")
if window:
    sound = "silent" if not window.get("sound") else \
        f"{window.get('audio_underruns')} underruns, {window.get('audio_dropped')} samples dropped"
    print(f"presenter, sound         {window.get('presenter')}; {sound}")
end = start + wall
shown_wall = span_wall / 1000.0
cpu_before = max([c for t, c in samples if t <= end - shown_wall], default=0.0)
shown_share = (cpu - cpu_before) / shown_wall * 100.0
print(f"CPU                      {cpu:.3f} s user+sys = {cpu_share:.2f} % of one core over the whole process")
print(f"CPU while shown          {cpu - cpu_before:.3f} s over {shown_wall:.3f} s = {shown_share:.2f} % of one core   (target <= {cpu_target:g} %)")
ok = abs(drift) <= 0.5 and pct(99) <= 2.0 and shown_share <= cpu_target
print("window_pacing:", "PASS" if ok else "FAIL")
sys.exit(0 if ok else 1)
PY
