// The native program's headless runs that the page is compared with: the
// same seed, from a copy of its run directory (the interlude renames the
// viewer there), its interpreter named by COMSPEC as the play command names
// it. One run gives the sound and the trace (where each step began, when
// the viewer put its pictures), a second the screenshots at the moments
// chosen from that trace.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { decodePng, readWav } from './media.mjs';

export const kSeed = 7;
export const kRate = 49716;

function runNative(scratch, args) {
  const run = join(scratch, 'run');
  const env = { ...process.env, COMSPEC: join(run, 'COMMAND') };
  const r = spawnSync(join(run, 'amber-horizon'), ['--headless', '--seed', String(kSeed), '--quiet', ...args],
                      { cwd: run, env, encoding: 'utf8' });
  assert.equal(r.status, 0, `the native run failed: ${r.stderr}`);
}

// Where the native run's steps began, and its viewer's requests, from its trace.
function readTrace(path) {
  const steps = {};
  const puts = [];
  for (const line of readFileSync(path, 'utf8').split('\n')) {
    if (!line.includes('"step"') && !line.includes('"guest"')) continue;
    const e = JSON.parse(line);
    if (e.ev === 'step' && !(e.name in steps)) steps[e.name] = e.t;
    if (e.ev === 'guest' && e.op === 'put') puts.push(e.t);
  }
  return { steps, puts };
}

// One moment of each kind of screen: the zoomed title (640x480x16), a text
// screen (720x400), the spectrum (640x480x16, with sound), the plasma
// (320x200x256), the interlude's viewer fading its second picture in, and the
// noise after it.
function shotTimes({ steps, puts }) {
  assert.ok(puts.length >= 2, 'the native viewer put its pictures on the screen');
  return [9000, 42000, 52000, 78000, Math.round(puts[1]) + 120, Math.round(steps.NoiseScene) + 3000];
}

// The native run from `runDir`, in `scratch`: { times, shots (time -> RGBA
// picture), wav, steps (name -> ms), puts (ms of the viewer's pictures) }.
export function nativeRun(runDir, scratch) {
  cpSync(runDir, join(scratch, 'run'), { recursive: true });
  runNative(scratch, ['--wav', join(scratch, 'native.wav'), '--trace', join(scratch, 'native.jsonl')]);
  const trace = readTrace(join(scratch, 'native.jsonl'));
  const times = shotTimes(trace);
  runNative(scratch, times.flatMap((t) => ['--screenshot-at', `${t}:${join(scratch, `native-${t}.png`)}`]));
  const shots = new Map(times.map((t) => [t, decodePng(readFileSync(join(scratch, `native-${t}.png`)))]));
  return { times, shots, wav: readWav(readFileSync(join(scratch, 'native.wav'))), steps: trace.steps, puts: trace.puts };
}
