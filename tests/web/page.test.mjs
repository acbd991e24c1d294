// The web page in real headless Chromium, against the native program: the
// same seed must give the same pictures and the same notes.
//
//   node --test tests/web/
//
// Needs the web build (scripts/build-web.sh: build-web/page, or AMBER_WEB_PAGE),
// the native build's run directory (build/run, or AMBER_RUN_DIR) and chromium.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, statSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchChromium } from './chromium.mjs';
import { serveFolder } from './static_server.mjs';
import { decodePng, readWav, onsets } from './media.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const pageDir = resolve(process.env.AMBER_WEB_PAGE || join(root, 'build-web/page'));
const runDir = resolve(process.env.AMBER_RUN_DIR || join(root, 'build/run'));

const kSeed = 7;
const kRate = 49716;

let server;
let browser;
let native;  // the native run: shots by time, WAV samples, the steps' start times
let scratch;

// The native program's headless run with the same seed, from a copy of its
// run directory (the interlude renames the viewer there), its interpreter
// named by COMSPEC as the play command names it.
function runNative(args) {
  const env = { ...process.env, COMSPEC: join(scratch, 'run', 'COMMAND') };
  const r = spawnSync(join(scratch, 'run', 'amber-horizon'), ['--headless', '--seed', String(kSeed), '--quiet', ...args],
                      { cwd: join(scratch, 'run'), env, encoding: 'utf8' });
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

function nativeRun() {
  cpSync(runDir, join(scratch, 'run'), { recursive: true });
  runNative(['--wav', join(scratch, 'native.wav'), '--trace', join(scratch, 'native.jsonl')]);
  const trace = readTrace(join(scratch, 'native.jsonl'));
  const times = shotTimes(trace);
  runNative(times.flatMap((t) => ['--screenshot-at', `${t}:${join(scratch, `native-${t}.png`)}`]));
  const shots = new Map(times.map((t) => [t, decodePng(readFileSync(join(scratch, `native-${t}.png`)))]));
  return { times, shots, wav: readWav(readFileSync(join(scratch, 'native.wav'))), steps: trace.steps, puts: trace.puts };
}

before(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'amber-web-test-'));
  native = nativeRun();
  server = await serveFolder(pageDir);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

function firstDifference(a, b) {
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) return i / 4;
  }
  return -1;
}

function assertSamePicture(what, got, want) {
  assert.equal(`${got.width}x${got.height}`, `${want.width}x${want.height}`, `${what}: size`);
  const rgba = Buffer.from(got.rgba, 'base64');
  const at = firstDifference(rgba, want.rgba);
  assert.equal(at, -1, `${what}: first different pixel at (${at % want.width}, ${Math.floor(at / want.width)})`);
}

function int16s(base64) {
  const bytes = Buffer.from(base64, 'base64');
  return new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2);
}

async function openPage(query) {
  const page = await browser.newPage();
  await page.goto(`${server.url}${query}`);
  return page;
}

test('the start button starts the run with its sound, and the speaker keeps no more than about 50 ms', async (t) => {
  const page = await openPage(`?seed=${kSeed}`);
  await page.evaluate(`new Promise((ready) => {
    const wait = () => (document.getElementById('start').disabled ? setTimeout(wait, 20) : ready());
    wait();
  })`);
  assert.equal((await page.evaluate('amberTest.status()')).running, false, 'nothing runs before the button');
  await page.click('#start');
  await new Promise((r) => setTimeout(r, 3500));
  const { speaker, virtualMs } = await page.evaluate('amberTest.status()');
  assert.ok(virtualMs > 2500, `the run is at ${virtualMs} ms`);
  assert.notEqual(speaker, null, 'the worklet reported');
  assert.ok(speaker.played > 2 * kRate, `the speaker played ${speaker.played} samples`);
  assert.ok(speaker.bufferedMs <= 50, `the speaker held ${speaker.bufferedMs} ms`);
  assert.ok(speaker.underruns <= 1, `the speaker ran dry ${speaker.underruns} times`);
  t.diagnostic(`speaker: ${JSON.stringify(speaker)}`);
});

test('the page plays on its own clock: a picture soon after loading, then virtual time at the pace of real time', async (t) => {
  const page = await openPage(`?seed=${kSeed}&autostart=1&sound=0`);
  let status;
  for (let i = 0; i < 100; ++i) {
    status = await page.evaluate('amberTest.status()');
    if (status.firstFrameAt !== null) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.notEqual(status.firstFrameAt, null, 'a picture was drawn within five seconds');
  const weight = readdirSync(pageDir).reduce((n, f) => n + statSync(join(pageDir, f)).size, 0);
  t.diagnostic(`first picture ${status.firstFrameAt.toFixed(0)} ms after the page began loading; page weight ${(weight / 1024).toFixed(0)} KiB`);

  const sample = () => page.evaluate('({ wall: performance.now(), ...amberTest.status() })');
  const a = await sample();
  await new Promise((r) => setTimeout(r, 2000));
  const b = await sample();
  const pace = (b.virtualMs - a.virtualMs) / (b.wall - a.wall);
  assert.ok(pace > 0.9 && pace < 1.05, `virtual time ran at ${pace.toFixed(3)} of real time`);
  assert.ok(b.framesDrawn - a.framesDrawn >= 30, `only ${b.framesDrawn - a.framesDrawn} pictures drawn in two seconds`);
  assert.ok(b.framesShown - a.framesShown >= 100, 'the refreshes went on display');
  t.diagnostic(`pace ${pace.toFixed(3)}, ${b.framesDrawn - a.framesDrawn} pictures drawn in ${(b.wall - a.wall).toFixed(0)} ms`);
});

test('the page shows the native pictures at six moments, the interlude\'s among them, and plays the spectrum\'s sixty notes on time', async (t) => {
  const page = await openPage(`?seed=${kSeed}`);
  const spectrumFrom = native.steps.SpectrumScene;
  const spectrumTo = native.steps.SpinningSign;
  assert.ok(spectrumFrom > 0 && spectrumTo > spectrumFrom, 'the native trace has the spectrum scene');

  // The moments to stop at, in order: the shots, and the spectrum scene's
  // edges, between which the sound is kept.
  const stops = [...native.times.map((ms) => ({ ms, shot: true })),
                 { ms: spectrumFrom - 50, soundFrom: true }, { ms: spectrumTo + 50, soundTo: true }]
    .sort((a, b) => a.ms - b.ms);
  const sound = [];
  let keeping = false;
  const started = Date.now();
  for (const stop of stops) {
    const r = await page.evaluate(`amberTest.runTo(${stop.ms})`);
    assert.equal(r.ended, false, `the run ended before ${stop.ms} ms`);
    if (keeping && r.sound.count > 0) sound.push({ first: r.sound.first, samples: int16s(r.sound.samples) });
    if (stop.soundFrom) keeping = true;
    if (stop.soundTo) keeping = false;
    if (!stop.shot) continue;
    const want = native.shots.get(stop.ms);
    assert.ok(r.timeMs <= stop.ms && r.timeMs > stop.ms - 17, `the refresh on display at ${stop.ms} ms is from ${r.timeMs} ms`);
    assertSamePicture(`the test hook's frame at ${stop.ms} ms`, r, want);
    assertSamePicture(`the canvas at ${stop.ms} ms`, await page.evaluate('amberTest.canvasPixels()'), want);
  }
  t.diagnostic(`the page ran ${stops.at(-1).ms} ms of the demo free in ${Date.now() - started} ms`);

  // The spectrum's notes: the page's stream is contiguous, and its onsets
  // are the native WAV's, each within a millisecond.
  assert.ok(sound.length > 0, 'the page made sound over the spectrum scene');
  for (let i = 1; i < sound.length; ++i) {
    assert.equal(sound[i].first, sound[i - 1].first + sound[i - 1].samples.length, 'the sample stream has no gap');
  }
  const first = sound[0].first;
  const webSamples = new Int16Array(sound.reduce((n, s) => n + s.samples.length, 0));
  sound.reduce((at, s) => { webSamples.set(s.samples, at); return at + s.samples.length; }, 0);
  const from = Math.ceil(spectrumFrom / 1000 * kRate);
  const to = Math.floor(spectrumTo / 1000 * kRate);
  assert.ok(first <= from && first + webSamples.length >= to, 'the page\'s sound covers the spectrum scene');
  assert.equal(native.wav.rate, kRate);
  const nativeOnsets = onsets(native.wav.samples.subarray(from, to)).map((i) => i + from);
  const webOnsets = onsets(webSamples.subarray(from - first, to - first)).map((i) => i + from);
  assert.equal(nativeOnsets.length, 60, 'the native WAV has the sixty notes');
  assert.equal(webOnsets.length, 60, 'the page\'s sound has sixty notes');
  const worst = Math.max(...webOnsets.map((w, i) => Math.abs(w - nativeOnsets[i])));
  assert.ok(worst <= kRate / 1000, `a note is ${worst} samples off`);
  t.diagnostic(`the sixty onsets differ by at most ${(worst / kRate * 1000).toFixed(3)} ms`);
});

test('the page takes the command line\'s options from its address and says which it cannot use', async () => {
  const page = await openPage(`?seed=${kSeed}&from=SpectrumScene&to=9&sound=0&volume=11`);
  // Shown from the spectrum scene on, the same picture as the whole run's.
  const before = await page.evaluate(`amberTest.runTo(${native.steps.SpectrumScene - 100})`);
  assert.equal(before.width, 0, 'nothing is shown before the first step asked for');
  const r = await page.evaluate('amberTest.runTo(52000)');
  assertSamePicture('the picture at 52000 ms', r, native.shots.get(52000));
  assert.equal(r.sound.count, 0, 'no sound with sound=0');
  // The run ends right after step 9, the spectrum scene (and the program's
  // ending, a few ms), where the native run goes on with the spinning sign.
  const end = await page.evaluate('amberTest.runTo(10000000)');
  assert.equal(end.ended, true, 'the run ended after step 9');
  const stop = native.steps.SpinningSign;
  assert.ok(end.virtualMs >= stop && end.virtualMs < stop + 50, `the run ended at ${end.virtualMs} ms, not just after ${stop} ms`);
  const status = await page.evaluate('amberTest.status()');
  assert.equal(status.exitCode, 0);
  assert.deepEqual(status.problems, ['amber-horizon: volume: not an option of this page']);
});

async function typeKey(page, { code, key, keyCode, modifiers = 0 }) {
  for (const type of ['keyDown', 'keyUp'])
    await page.send('Input.dispatchKeyEvent', { type, modifiers, code, key, windowsVirtualKeyCode: keyCode });
}

test('a key typed into the page ends the viewer\'s show, as the prompt promises', async () => {
  const page = await openPage(`?seed=${kSeed}&sound=0`);
  const showing = native.puts[0] + 1000;
  const before = await page.evaluate(`amberTest.runTo(${showing})`);
  assert.equal(`${before.width}x${before.height}`, '320x200', 'the viewer shows its first picture');
  await typeKey(page, { code: 'Space', key: ' ', keyCode: 32 });
  // The picture fades out and the text screen comes back, long before the
  // picture's three seconds are up.
  const after = await page.evaluate(`amberTest.runTo(${showing + 1000})`);
  assert.equal(`${after.width}x${after.height}`, '720x400', 'the show ended: text mode again');
});

test('keys typed into the page reach the PC: Ctrl-C is its break key and ends the run', async () => {
  const page = await openPage(`?seed=${kSeed}&sound=0`);
  await page.evaluate('amberTest.runTo(1000)');
  await typeKey(page, { code: 'KeyC', key: 'c', keyCode: 67, modifiers: 2 });
  // The program notices the break at its next console write, the first text screen's.
  const r = await page.evaluate('amberTest.runTo(60000)');
  assert.equal(r.ended, true, 'the break ended the run');
  assert.ok(r.virtualMs >= native.steps.FirstTextScreen && r.virtualMs < native.steps.FirstTextScreen + 1000,
            `the run ended at ${r.virtualMs} ms`);
  assert.equal((await page.evaluate('amberTest.status()')).exitCode, 255);
});
