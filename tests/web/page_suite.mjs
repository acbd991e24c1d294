// The web page in a real browser engine, against the native program: the
// same seed must give the same pictures and the same notes, the sound must
// reach the speaker's worklet, keys must reach the PC. Each engine's test
// file runs this suite in that engine:
//
//   node --test tests/web/
//
// Needs the web build (scripts/build-web.sh: build-web/page, or AMBER_WEB_PAGE),
// the native build's run directory (build/run, or AMBER_RUN_DIR) and the
// engine (tests/web/engines.mjs; one not installed is skipped, saying why).
// What the page costs (its processes' processor time while playing, paused
// and ended; its first picture; how fast it runs free) is printed, not
// asserted.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, statSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { engineProblem, launchEngine, measureCpu, formatCpu } from './engines.mjs';
import { servePage } from '../../scripts/serve-web.mjs';
import { onsets } from './media.mjs';
import { nativeRun, kSeed, kRate } from './native_run.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const pageDir = resolve(process.env.AMBER_WEB_PAGE || join(root, 'build-web/page'));
export const runDir = resolve(process.env.AMBER_RUN_DIR || join(root, 'build/run'));

const kCpuIntervalMs = 4000;
const kSettleMs = 2500;
const kQuietPercent = 0.5;
const kQuietWindowMs = 2000;
const kQuietAtMostMs = 10000;

function firstDifference(a, b) {
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) return i / 4;
  }
  return -1;
}

function assertSamePicture(what, got, want) {
  assert.equal(`${got.width}x${got.height}`, `${want.width}x${want.height}`, `${what}: size`);
  const rgba = Buffer.isBuffer(got.rgba) ? got.rgba : Buffer.from(got.rgba, 'base64');
  const at = firstDifference(rgba, want.rgba);
  assert.equal(at, -1, `${what}: first different pixel at (${at % want.width}, ${Math.floor(at / want.width)})`);
}

function int16s(base64) {
  const bytes = Buffer.from(base64, 'base64');
  return new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The page's files, and what goes over the wire where a compressed twin
// (NAME.gz) stands beside one.
function pageWeight() {
  const files = readdirSync(pageDir).filter((f) => !f.endsWith('.gz') && statSync(join(pageDir, f)).isFile());
  const size = (f) => statSync(join(pageDir, f)).size;
  const plain = files.reduce((n, f) => n + size(f), 0);
  const sent = files.reduce((n, f) => n + (existsSync(join(pageDir, `${f}.gz`)) ? size(`${f}.gz`) : size(f)), 0);
  return `the page's files ${(plain / 1024).toFixed(0)} KiB, ${(sent / 1024).toFixed(0)} KiB sent compressed`;
}

export function definePageTests(engine) {
  const problem = engineProblem(engine);
  describe(`the page in ${engine}`, { skip: problem ? `${engine} cannot run here: ${problem}` : false }, () => {
    let server;
    let browser;
    let native;  // the native run: shots by time, WAV samples, the steps' start times
    let scratch;

    before(async () => {
      scratch = mkdtempSync(join(tmpdir(), `amber-web-${engine}-`));
      native = nativeRun(runDir, scratch);
      // Served as scripts/serve-web.sh serves it (compressed twins and all),
      // so that what is timed here is what a visitor gets.
      server = await servePage(pageDir);
      const started = Date.now();
      browser = await launchEngine(engine);
      console.log(`${engine}: ${browser.version}, started in ${Date.now() - started} ms`);
    });

    after(async () => {
      await browser?.close();
      await server?.close();
      if (scratch) rmSync(scratch, { recursive: true, force: true });
    });

    // A fresh tab on the page with `query`, closed when the test ends.
    async function openPage(t, query) {
      const page = await browser.newPage();
      t.after(() => page.close().catch(() => {}));
      await page.goto(`${server.url}${query}`);
      await page.waitFor("typeof window.amberTest === 'object'", { what: 'the page\'s script to run' });
      return page;
    }

    const startEnabled = "!document.getElementById('start').disabled";

    // Chromium's timings have been asserted from the start; the other engines
    // print theirs.
    const timingsAsserted = engine === 'chromium';

    test('the start button starts the run with its sound, and the speaker keeps no more than about 50 ms', async (t) => {
      if (browser.soundProblem) {
        t.skip(`no sound device: ${browser.soundProblem}`);
        return;
      }
      const page = await openPage(t, `?seed=${kSeed}`);
      await page.waitFor(startEnabled, { what: 'the start button' });
      assert.equal((await page.evaluate('amberTest.status()')).running, false, 'nothing runs before the button');
      await page.click('#start');
      await sleep(3500);
      // The worklet's report comes once it has played; a slower sound
      // device takes longer to begin.
      const { speaker, virtualMs } = await page.waitFor(
        `(() => { const s = amberTest.status(); return s.speaker && s.speaker.played > 2 * ${kRate} ? s : null; })()`,
        { timeoutMs: 10000, what: 'the worklet to report two seconds played' });
      assert.ok(virtualMs > 2500, `the run is at ${virtualMs} ms`);
      assert.ok(speaker.bufferedMs <= 50, `the speaker held ${speaker.bufferedMs} ms`);
      // How often it ran dry depends on how busy the machine is: a figure to
      // read, not a check (two cores shared with a build make it run dry).
      t.diagnostic(`${engine} speaker: ran dry ${speaker.underruns} times; ${JSON.stringify(speaker)}`);
    });

    test('the page plays on its own clock: a picture soon after loading, then virtual time at the pace of real time', async (t) => {
      const page = await openPage(t, `?seed=${kSeed}&autostart=1&sound=0`);
      const status = await page.waitFor(
        '(() => { const s = amberTest.status(); return s.firstFrameAt !== null ? s : null; })()',
        { timeoutMs: 5000, what: 'a picture within five seconds' });
      t.diagnostic(`${engine}: first picture ${status.firstFrameAt.toFixed(0)} ms after the page began loading; ${pageWeight()}`);

      const sample = () => page.evaluate('({ wall: performance.now(), ...amberTest.status() })');
      const a = await sample();
      await sleep(2000);
      const b = await sample();
      const pace = (b.virtualMs - a.virtualMs) / (b.wall - a.wall);
      if (timingsAsserted) {
        assert.ok(pace > 0.9 && pace < 1.05, `virtual time ran at ${pace.toFixed(3)} of real time`);
        assert.ok(b.framesDrawn - a.framesDrawn >= 30, `only ${b.framesDrawn - a.framesDrawn} pictures drawn in two seconds`);
      }
      assert.ok(b.framesShown > a.framesShown, 'the refreshes went on display');
      assert.ok(b.framesDrawn > a.framesDrawn, 'pictures were drawn');
      t.diagnostic(`${engine}: pace ${pace.toFixed(3)}, ${b.framesDrawn - a.framesDrawn} pictures drawn, ${b.framesShown - a.framesShown} refreshes shown in ${(b.wall - a.wall).toFixed(0)} ms`);
    });

    test('the page shows the native pictures at six moments, the interlude\'s among them, and plays the spectrum\'s sixty notes on time', async (t) => {
      const page = await openPage(t, `?seed=${kSeed}`);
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
      t.diagnostic(`${engine}: the page ran ${stops.at(-1).ms} ms of the demo free in ${Date.now() - started} ms`);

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
      t.diagnostic(`${engine}: the sixty onsets differ by at most ${(worst / kRate * 1000).toFixed(3)} ms`);
    });

    test('the page takes the command line\'s options from its address and says which it cannot use', async (t) => {
      const page = await openPage(t, `?seed=${kSeed}&from=SpectrumScene&to=9&sound=0&volume=11`);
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
      // A name the page does not know is passed over with a note, as a
      // site's decorations of a shared link are: nothing is refused.
      assert.deepEqual(status.problems, []);
      assert.deepEqual(status.options.notes, ['volume: not an option of this page, passed over']);
    });

    test('a key typed into the page ends the viewer\'s show, as the prompt promises', async (t) => {
      const page = await openPage(t, `?seed=${kSeed}&sound=0`);
      const showing = native.puts[0] + 1000;
      const before = await page.evaluate(`amberTest.runTo(${showing})`);
      assert.equal(`${before.width}x${before.height}`, '320x200', 'the viewer shows its first picture');
      await page.key(' ');
      // The picture fades out and the text screen comes back, long before the
      // picture's three seconds are up.
      const after = await page.evaluate(`amberTest.runTo(${showing + 1000})`);
      assert.equal(`${after.width}x${after.height}`, '720x400', 'the show ended: text mode again');
    });

    test('keys typed into the page reach the PC: Ctrl-C is its break key and ends the run', async (t) => {
      const page = await openPage(t, `?seed=${kSeed}&sound=0`);
      await page.evaluate('amberTest.runTo(1000)');
      await page.key('c', { ctrl: true });
      // The program notices the break at its next console write, the first text screen's.
      const r = await page.evaluate('amberTest.runTo(60000)');
      assert.equal(r.ended, true, 'the break ended the run');
      assert.ok(r.virtualMs >= native.steps.FirstTextScreen && r.virtualMs < native.steps.FirstTextScreen + 1000,
                `the run ended at ${r.virtualMs} ms`);
      assert.equal((await page.evaluate('amberTest.status()')).exitCode, 255);
    });

    // The processor time of the browser's processes (and apart, of the
    // servers it needs here: WebKit's X server, Firefox's sound server), with
    // the browser's busiest threads: where the time goes.
    async function cpuFigures() {
      const services = Object.entries(browser.services);
      const [own, ...theirs] = await Promise.all([
        measureCpu(browser.pids, kCpuIntervalMs), ...services.map(([, pids]) => measureCpu(pids, kCpuIntervalMs)),
      ]);
      return formatCpu(own, { threads: true }) + services.map(([name], i) => `; ${name} ${theirs[i].percent.toFixed(1)} %`).join('');
    }

    // A tab that has just loaded the page keeps the browser busy for a few
    // seconds whatever it shows (the program's optimizing compilation, the
    // offline copy's fetches): a paused or ended tab is measured once that is
    // over, when kQuietWindowMs pass with the browser at kQuietPercent or
    // less, or after kQuietAtMostMs: work that goes on (a timer of the
    // page's) is measured all the same. Returns how long that took.
    async function quiet() {
      const started = Date.now();
      while (Date.now() - started < kQuietAtMostMs) {
        if ((await measureCpu(browser.pids, kQuietWindowMs)).percent <= kQuietPercent) break;
      }
      return Date.now() - started;
    }

    // What the browser costs for the least a playing page must do, measured
    // beside the page's own figures: an empty animation-frame loop, then the
    // page's own drawing (picture.js, the canvases and the 4:3 box as the
    // run has them) of a new 320x200 picture at every animation frame, with
    // no program running and no sound.
    test('what drawing alone costs: an empty animation-frame loop, and a new picture at every frame (printed)', async (t) => {
      const loops = [
        { what: 'an empty animation-frame loop', loop: '() => {}', drawing: false },
        { what: 'a new 320x200 picture at every animation frame, drawn as the page draws the run\'s', loop: `(() => {
            const pictures = [0, 1].map((k) => {
              const rgba = new Uint8Array(320 * 200 * 4);
              for (let i = 0; i < rgba.length; i += 4) { rgba[i] = (i / 4 + 64 * k) & 255; rgba[i + 1] = 128 * k; rgba[i + 2] = 255 - rgba[i]; rgba[i + 3] = 255; }
              return rgba;
            });
            let n = 0;
            return () => amberTest.showPicture(320, 200, pictures[++n & 1]);
          })()`, drawing: true },
      ];
      for (const { what, loop, drawing } of loops) {
        await t.test(what, async (st) => {
          const page = await openPage(st, `?seed=${kSeed}`);
          await page.waitFor('amberTest.status().loaded', { timeoutMs: 30000, what: 'the program' });
          // After the first visit's background work, as the paused and ended tabs are.
          const waited = await quiet();
          await page.evaluate(`(() => {
            document.getElementById('panel').hidden = true;
            const draw = ${loop};
            const frame = () => { draw(); requestAnimationFrame(frame); };
            requestAnimationFrame(frame);
            return true;
          })()`);
          await sleep(1000);
          const before = await page.evaluate('amberTest.status().picturesDrawn');
          const figures = await cpuFigures();
          const drawn = (await page.evaluate('amberTest.status().picturesDrawn')) - before;
          st.diagnostic(`${engine}, ${what}: ${figures}; ${drawn} pictures drawn (measured from ${(waited / 1000).toFixed(1)} s after loading, once the browser was quiet)`);
          if (drawing) assert.ok(drawn > 0, 'the loop drew pictures while it was measured');
          else assert.equal(drawn, 0, 'the page draws nothing of its own before a run');
        });
      }
    });

    test('what the page costs while it plays the busiest stretches, paused and ended (printed)', async (t) => {
      // Each stretch as a visitor plays it: a from= start with its sound,
      // from the Start button.
      const stretches = [
        { what: 'the plasma', query: 'from=PlasmaScene', pause: true },
        { what: 'the noise', query: 'from=NoiseScene' },
        // 640x480 averaged down into a box smaller than the mode (the tests' window).
        { what: 'the spinning sign', query: 'from=SpinningSign' },
        { what: 'a run that has ended', query: 'to=StartGraphics', ends: true },
      ];
      for (const stretch of stretches) {
        await t.test(stretch.what, async (st) => {
          const page = await openPage(st, `?seed=${kSeed}&${stretch.query}`);
          await page.waitFor(startEnabled, { what: 'the start button' });
          const clicked = await page.evaluate('performance.now()');
          await page.click('#start');
          const status = await page.waitFor(
            '(() => { const s = amberTest.status(); return s.firstFrameAt !== null && s.framesDrawn > 0 ? s : null; })()',
            { timeoutMs: 15000, what: 'the first picture' });
          const sinceStart = (status.firstFrameOfRunAt ?? status.firstFrameAt) - (status.runStartedAt ?? clicked);
          st.diagnostic(`${engine}, ${stretch.what}: the first picture ${sinceStart.toFixed(0)} ms after the run began`);
          // Measured once the first seconds' work is done (the program's
          // compilation in the background, the offline copy's fetches).
          if (stretch.ends) await page.waitFor('amberTest.status().ended', { timeoutMs: 20000, what: 'the end of the run' });
          await sleep(kSettleMs);
          if (stretch.ends) st.diagnostic(`${engine}, ${stretch.what}: the browser was quiet ${((await quiet()) / 1000).toFixed(1)} s later`);
          const before = await page.evaluate('amberTest.status()');
          const figures = await cpuFigures();
          const after = await page.evaluate('amberTest.status()');
          if (stretch.ends) {
            assert.equal(after.ended, true, 'the run stayed ended');
          } else {
            assert.equal(after.ended, false, `the run ended during ${stretch.what}`);
            assert.ok(after.virtualMs > before.virtualMs, 'the page played while it was measured');
          }
          const loops = after.animating === undefined ? '' : `; the page's loops ${after.animating ? 'running' : 'stopped'}`;
          st.diagnostic(`${engine}, ${stretch.what}${stretch.ends ? '' : ' playing'}: ${figures}${loops}`);
          if (!stretch.pause) return;
          // Paused through the player's own control, where the page has one.
          const canPause = await page.evaluate("(() => { const b = document.getElementById('play'); return !!b && !b.disabled; })()");
          if (!canPause) {
            st.diagnostic(`${engine}, ${stretch.what} paused: this page has no pause control to press`);
            return;
          }
          await page.click('#play');
          const paused = await page.waitFor('amberTest.player()?.paused', { timeoutMs: 5000, what: 'the player to pause' });
          assert.ok(paused);
          await sleep(1000);
          st.diagnostic(`${engine}, ${stretch.what} paused: the browser was quiet ${((await quiet()) / 1000).toFixed(1)} s later`);
          const held = await page.evaluate('amberTest.status()');
          st.diagnostic(`${engine}, ${stretch.what} paused: ${await cpuFigures()}; the page's loops ${held.animating ? 'running' : 'stopped'}`);
          assert.equal((await page.evaluate('amberTest.status()')).virtualMs, held.virtualMs, 'virtual time stood still while paused');
        });
      }
    });
  });
}
