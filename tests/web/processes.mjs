// What a browser's processes cost: the tree of processes under the ones a
// launcher started, and their processor time over an interval, read from
// /proc (user and system time of each process, its dead threads included).
import { readFileSync, readdirSync } from 'node:fs';
import { execFileSync } from 'node:child_process';

let ticksPerSecond = null;
function clockTicks() {
  if (ticksPerSecond === null) {
    try {
      ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim()) || 100;
    } catch {
      ticksPerSecond = 100;
    }
  }
  return ticksPerSecond;
}

// One process as /proc/PID/stat tells it, or null once it is gone. The name
// in parentheses may itself hold spaces and parentheses: the fields after it
// start after the last ')'.
function readStat(pid) {
  let text;
  try {
    text = readFileSync(`/proc/${pid}/stat`, 'latin1');
  } catch {
    return null;
  }
  const close = text.lastIndexOf(')');
  const name = text.slice(text.indexOf('(') + 1, close);
  const fields = text.slice(close + 2).split(' ');
  // fields[0] is field 3 (state): ppid is field 4, utime 14, stime 15.
  return { pid, ppid: Number(fields[1]), name, ticks: Number(fields[11]) + Number(fields[12]) };
}

// What a process is, for the figures: Chromium's processes all carry one
// name and say their kind in --type= (a utility process its service too);
// everything else by the kernel's name of it.
function kindOf(process) {
  let args = [];
  try {
    // Chromium writes its title over its arguments: one string, blanks between.
    args = readFileSync(`/proc/${process.pid}/cmdline`, 'latin1').split(/[\0 ]/);
  } catch {
    return process.name;
  }
  const type = args.find((a) => a.startsWith('--type='))?.slice(7);
  if (!type) return process.name;
  const service = args.find((a) => a.startsWith('--utility-sub-type='))?.slice(19);
  return service ? `${type} (${service.split('.').at(-1)})` : type;
}

// Every live process under (and including) the given ones.
export function processTree(rootPids) {
  const all = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const p = readStat(Number(entry));
    if (p) all.push(p);
  }
  const inTree = new Set(rootPids.filter((pid) => pid));
  for (let grew = true; grew;) {
    grew = false;
    for (const p of all) {
      if (!inTree.has(p.pid) && inTree.has(p.ppid)) {
        inTree.add(p.pid);
        grew = true;
      }
    }
  }
  return all.filter((p) => inTree.has(p.pid)).map((p) => ({ ...p, kind: kindOf(p) }));
}

// A process's live threads: their names (as the kernel keeps them, cut to 15
// characters; a trailing number, which tells pool threads apart, dropped so
// that a pool counts as one) and their processor time.
function threadsOf(pid) {
  let ids = [];
  try {
    ids = readdirSync(`/proc/${pid}/task`);
  } catch {
    return [];
  }
  const threads = [];
  for (const tid of ids) {
    let text;
    try {
      text = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'latin1');
    } catch {
      continue;
    }
    const close = text.lastIndexOf(')');
    const name = text.slice(text.indexOf('(') + 1, close);
    const fields = text.slice(close + 2).split(' ');
    threads.push({ tid: Number(tid), name, pool: name.replace(/-?\d+$/, ''), ticks: Number(fields[11]) + Number(fields[12]) });
  }
  return threads;
}

// Each process of the trees with its threads, read at one moment.
function snapshot(rootPids) {
  return processTree(rootPids).map((p) => ({ ...p, threads: threadsOf(p.pid) }));
}

// The processor time of the trees under `rootPids` over `ms` of wall time,
// in per cent of one core: in all, by kind of process (a process that ends
// in the interval counts with the time it had at the start), by thread (the
// kind of process and the thread's name: "renderer: Compositor"), and the
// part of it that was software rendering of OpenGL (Mesa's llvmpipe-N
// threads: a GPU's work done by the processor, where there is no GPU).
export async function measureCpu(rootPids, ms) {
  const before = new Map(snapshot(rootPids).map((p) => [p.pid, p]));
  const started = process.hrtime.bigint();
  await new Promise((r) => setTimeout(r, ms));
  const after = snapshot(rootPids);
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  let gl = 0;
  const byKind = {};
  const byThread = {};
  let total = 0;
  for (const p of after) {
    const was = before.get(p.pid);
    const ticks = p.ticks - (was?.ticks ?? 0);
    byKind[p.kind] = (byKind[p.kind] ?? 0) + ticks;
    total += ticks;
    const threadsWere = new Map((was?.threads ?? []).map((t) => [t.tid, t.ticks]));
    for (const t of p.threads) {
      const spent = t.ticks - (threadsWere.get(t.tid) ?? 0);
      if (spent <= 0) continue;
      if (/^llvmpipe-\d+$/.test(t.name)) gl += spent;
      const key = `${p.kind}: ${t.pool}`;
      byThread[key] = (byThread[key] ?? 0) + spent;
    }
  }
  const percent = (ticks) => (100 * ticks) / clockTicks() / seconds;
  const inPercent = (table) => Object.fromEntries(Object.entries(table).filter(([, t]) => t > 0).map(([k, t]) => [k, percent(t)]));
  return {
    seconds,
    percent: percent(total),
    softwareGlPercent: percent(gl),
    byKind: inPercent(byKind),
    byThread: inPercent(byThread),
  };
}

const kThreadsShown = 6;

// "12.3 % of a core over 4.0 s (renderer 8.1, gpu-process 3.0, ...)", the
// largest first, and the software OpenGL share where there was one; with
// `threads`, the busiest threads after it ("; threads: gpu-process:
// VizCompositorTh 4.1, ..."), those of at least half a per cent.
export function formatCpu({ percent, byKind, byThread = {}, seconds, softwareGlPercent = 0 }, { threads = false } = {}) {
  const largest = (table) => Object.entries(table).sort((a, b) => b[1] - a[1]);
  const parts = largest(byKind).map(([k, v]) => `${k} ${v.toFixed(1)}`);
  const gl = softwareGlPercent > 0 ? `, of which ${softwareGlPercent.toFixed(1)} software OpenGL (llvmpipe)` : '';
  const busiest = largest(byThread).filter(([, v]) => v >= 0.5).slice(0, kThreadsShown).map(([k, v]) => `${k} ${v.toFixed(1)}`);
  const shownThreads = threads && busiest.length ? `; threads: ${busiest.join(', ')}` : '';
  return `${percent.toFixed(1)} % of a core over ${seconds.toFixed(1)} s${parts.length ? ` (${parts.join(', ')}${gl})` : ''}${shownThreads}`;
}
