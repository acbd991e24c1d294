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

// The time of a process's threads that Mesa's software renderer runs
// (llvmpipe-N: a GPU's work done by the processor, where there is no GPU).
function softwareGlTicks(pid) {
  let ticks = 0;
  let threads = [];
  try {
    threads = readdirSync(`/proc/${pid}/task`);
  } catch {
    return 0;
  }
  for (const tid of threads) {
    let text;
    try {
      text = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'latin1');
    } catch {
      continue;
    }
    const close = text.lastIndexOf(')');
    if (!/^llvmpipe-\d+$/.test(text.slice(text.indexOf('(') + 1, close))) continue;
    const fields = text.slice(close + 2).split(' ');
    ticks += Number(fields[11]) + Number(fields[12]);
  }
  return ticks;
}

// The processor time of the trees under `rootPids` over `ms` of wall time,
// in per cent of one core: in all, by kind of process (a process that ends
// in the interval counts with the time it had at the start), and the part
// of it that was software rendering of OpenGL.
export async function measureCpu(rootPids, ms) {
  const before = new Map(processTree(rootPids).map((p) => [p.pid, { ...p, gl: softwareGlTicks(p.pid) }]));
  const started = process.hrtime.bigint();
  await new Promise((r) => setTimeout(r, ms));
  const after = processTree(rootPids).map((p) => ({ ...p, gl: softwareGlTicks(p.pid) }));
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  let gl = 0;
  for (const p of after) gl += p.gl - (before.get(p.pid)?.gl ?? 0);
  const byKind = {};
  let total = 0;
  for (const p of after) {
    const ticks = p.ticks - (before.get(p.pid)?.ticks ?? 0);
    byKind[p.kind] = (byKind[p.kind] ?? 0) + ticks;
    total += ticks;
  }
  const percent = (ticks) => (100 * ticks) / clockTicks() / seconds;
  return {
    seconds,
    percent: percent(total),
    softwareGlPercent: percent(Math.max(0, gl)),
    byKind: Object.fromEntries(Object.entries(byKind).filter(([, t]) => t > 0).map(([k, t]) => [k, percent(t)])),
  };
}

// "12.3 % of a core over 4.0 s (renderer 8.1, gpu-process 3.0, ...)", the
// largest first, and the software OpenGL share where there was one.
export function formatCpu({ percent, byKind, seconds, softwareGlPercent = 0 }) {
  const parts = Object.entries(byKind).sort((a, b) => b[1] - a[1]).map(([k, v]) => `${k} ${v.toFixed(1)}`);
  const gl = softwareGlPercent > 0 ? `, of which ${softwareGlPercent.toFixed(1)} software OpenGL (llvmpipe)` : '';
  return `${percent.toFixed(1)} % of a core over ${seconds.toFixed(1)} s${parts.length ? ` (${parts.join(', ')}${gl})` : ''}`;
}
