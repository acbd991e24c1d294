// The web page as a visitor meets it, in real headless Chromium: every
// failure said in words, the picture sharp at every size, Replay, the second
// visit with no network, the compressed files, the player's bar against the
// native program; and what it costs (printed, not asserted).
//
//   node --test tests/web/product.test.mjs
//
// Needs the web build (build-web/page, or AMBER_WEB_PAGE), the native
// build's run directory (build/run, or AMBER_RUN_DIR) and chromium. The page
// is served by scripts/serve-web.mjs, as scripts/serve-web.sh serves it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, renameSync, rmSync, existsSync } from 'node:fs';
import { get } from 'node:http';
import { networkInterfaces, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { gunzipSync } from 'node:zlib';

import { launchChromium } from './chromium.mjs';
import { measureCpu, formatCpu } from './processes.mjs';
import { engineProblem, launchEngine } from './engines.mjs';
import { decodePng } from './media.mjs';
import { servePage } from '../../scripts/serve-web.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const pageDir = resolve(process.env.AMBER_WEB_PAGE || join(root, 'build-web/page'));
const runDir = resolve(process.env.AMBER_RUN_DIR || join(root, 'build/run'));
const kSeed = 7;

let scratch;
let server;
let browser;

before(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'amber-product-test-'));
  server = await servePage(pageDir);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A page of its own (its own storage), optionally with a script that runs
// before the page's own, at `url`; closed when the test ends.
async function openPage(t, url, { before: early = null } = {}) {
  const page = await browser.newPage();
  t.after(() => page.send('Page.close').catch(() => {}));
  if (early) await page.send('Page.addScriptToEvaluateOnNewDocument', { source: early });
  await page.goto(url);
  return page;
}

// Polls `expression` in the page until it is truthy; returns its value.
async function until(page, expression, what, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await page.evaluate(expression);
    if (value) return value;
    if (Date.now() > end) throw new Error(`waited ${ms} ms for ${what}`);
    await sleep(50);
  }
}

const failureText = (page) => page.evaluate(`(() => { const f = document.getElementById('failure'); return f.hidden ? '' : f.textContent; })()`);

// A copy of the page's folder, changed by `change(folder)`, served on its own.
async function servedCopy(t, change) {
  const folder = mkdtempSync(join(scratch, 'page-'));
  cpSync(pageDir, folder, { recursive: true, preserveTimestamps: true });
  change(folder);
  const copy = await servePage(folder);
  t.after(() => copy.close());
  return copy;
}

// --- Failures, each said in words with what to do ----------------------------

const kFailures = [
  {
    what: 'the program\'s .wasm missing',
    open: async (t) => (await servedCopy(t, (f) => renameSync(join(f, 'amber-horizon.wasm'), join(f, 'renamed.wasm')))).url,
    says: [/amber-horizon\.wasm/, /did not load/, /scripts\/build-web\.sh/],
    startable: false,
  },
  {
    what: 'the page opened from a file',
    open: async () => pathToFileURL(join(pageDir, 'index.html')).href,
    says: [/opened from a file/, /serve this folder/i, /scripts\/serve-web\.sh/],
    startable: false,
  },
  {
    what: 'no WebAssembly',
    open: async () => server.url,
    before: 'delete window.WebAssembly;',
    says: [/no WebAssembly/, /Firefox, Chrome or Safari/],
    startable: false,
  },
  {
    what: 'no AudioWorklet',
    open: async () => `${server.url}?seed=${kSeed}`,
    before: 'delete window.AudioWorkletNode;',
    start: true,
    says: [/no AudioWorklet/, /silence/],
    startable: true,
  },
  {
    // An audio context that never plays, as one without a device to play on.
    what: 'no sound device answering',
    open: async () => `${server.url}?seed=${kSeed}`,
    before: 'window.AudioContext = class extends AudioContext { resume() { return this.suspend(); } };',
    start: true,
    says: [/No sound device answered/, /silence/],
    startable: true,
  },
  {
    what: 'no element fullscreen (as on phones)',
    open: async () => `${server.url}?seed=${kSeed}`,
    before: 'delete Element.prototype.requestFullscreen;',
    click: '#fullscreen',
    says: [/cannot show the picture fullscreen/, /turn it sideways/],
    startable: true,
  },
  {
    what: 'fullscreen refused',
    open: async () => `${server.url}?seed=${kSeed}`,
    before: 'Element.prototype.requestFullscreen = function () { return Promise.reject(new TypeError("Permissions check failed")); };',
    click: '#fullscreen',
    says: [/refused fullscreen/, /Permissions check failed/, /F11/],
    startable: true,
  },
];

for (const c of kFailures) {
  test(`said in words on the page: ${c.what}`, async (t) => {
    const page = await openPage(t, await c.open(t), { before: c.before });
    if (c.start) {
      await until(page, `!document.getElementById('start').disabled`, 'the start button');
      await page.click('#start');
    }
    if (c.click) await page.click(c.click);
    const text = await until(page, `(() => { const f = document.getElementById('failure'); return f.hidden ? '' : f.textContent; })()`, 'a failure said');
    for (const words of c.says) assert.match(text, words);
    if (c.startable) {
      if (c.start) {
        // It plays on, in silence.
        await until(page, 'amberTest.status().virtualMs > 500', 'the run to go on');
      }
    } else {
      await sleep(300);
      assert.equal(await page.evaluate(`document.getElementById('start').disabled`), true, 'nothing to start');
    }
    const exceptions = page.consoleLines.filter((l) => l.startsWith('exception'));
    assert.deepEqual(exceptions, [], 'no uncaught exception');
    t.diagnostic(text);
  });
}

test('said in words on the page: options the program refuses, before anything runs', async (t) => {
  const page = await openPage(t, `${server.url}?seed=${kSeed}&from=PlasmaScene&to=SpinningSign&tracking=abc`);
  await until(page, 'amberTest.status().loaded || amberTest.status().failures.length', 'the program');
  const panel = await page.evaluate(`document.getElementById('panel').textContent`);
  assert.match(panel, /PlasmaScene.*SpinningSign|SpinningSign.*PlasmaScene/, 'the range is said to be empty');
  assert.match(panel, /tracking/, 'the unknown name is noted');
  assert.equal(await page.evaluate(`document.getElementById('start').disabled`), true, 'an empty range is not started');
  assert.equal((await page.evaluate('amberTest.status()')).runs, 0, 'nothing ran');
  t.diagnostic(panel.replace(/\s+/g, ' ').trim());
});

test('said in words on the page: served over plain http from another machine', async (t) => {
  const address = Object.values(networkInterfaces()).flat().find((a) => a && a.family === 'IPv4' && !a.internal)?.address;
  if (!address) {
    t.skip('this machine has no address but loopback');
    return;
  }
  const open = await servePage(pageDir, { host: address });
  t.after(() => open.close());
  const page = await openPage(t, `${open.url}?seed=${kSeed}`);
  const text = await until(page, `(() => { const f = document.getElementById('failure'); return f.hidden ? '' : f.textContent; })()`, 'a failure said');
  assert.match(text, /Sound and offline play need https or localhost/);
  await until(page, 'amberTest.status().loaded', 'the program');
  assert.equal(await page.evaluate(`document.getElementById('start').disabled`), false, 'the demo still plays');
});

// --- The first visit, the keys and the end --------------------------------------

test('a first visit sees what this is and one Start; a returning visitor who dismissed it does not', async (t) => {
  const page = await openPage(t, `${server.url}?seed=${kSeed}&sound=0`);
  await until(page, `!document.getElementById('start').disabled`, 'the start button');
  const first = await page.evaluate(`({
    text: document.getElementById('panel').innerText,
    full: getComputedStyle(document.getElementById('panel-full')).display !== 'none',
    canvas: [document.getElementById('screen').getAttribute('role'), document.getElementById('screen').getAttribute('aria-label')],
    live: document.getElementById('status').getAttribute('aria-live'),
    icon: document.querySelector('link[rel=icon]').href,
    description: document.querySelector('meta[name=description]').content,
  })`);
  assert.ok(first.full, 'the whole panel on a first visit');
  assert.match(first.text, /Amber Horizon III/);
  assert.match(first.text, /Kalvex/);
  assert.match(first.text, /Space or P pause/);
  assert.equal(first.canvas[0], 'img');
  assert.ok(first.canvas[1].length > 10, 'the canvas is labelled');
  assert.equal(first.live, 'polite');
  assert.ok(first.description.length > 20);
  const icon = await new Promise((done) => get(first.icon, (r) => { r.resume(); done(r.statusCode); }));
  assert.equal(icon, 200, 'the favicon is there');

  // Dismissed for good, then back: the Start button alone.
  await page.click('#dismiss');
  await page.goto(`${server.url}?seed=${kSeed}&sound=0`);
  await until(page, `!document.getElementById('start').disabled`, 'the start button');
  assert.equal(await page.evaluate(`getComputedStyle(document.getElementById('panel-full')).display`), 'none');
  // Start gives the picture the focus; Tab leaves it for the bar.
  await page.click('#start');
  await until(page, `document.activeElement === document.getElementById('screen')`, 'the focus on the picture');
  await page.send('Input.dispatchKeyEvent', { type: 'keyDown', code: 'Tab', key: 'Tab', windowsVirtualKeyCode: 9 });
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', code: 'Tab', key: 'Tab', windowsVirtualKeyCode: 9 });
  const focused = await page.evaluate('document.activeElement.id');
  assert.notEqual(focused, 'screen', 'Tab moved the focus on');
  assert.ok(focused !== '' && focused !== undefined, `Tab reached a control (${focused})`);
});

test('at the end: Replay plays it again, and an ended tab draws nothing and holds its sound', async (t) => {
  const page = await openPage(t, `${server.url}?seed=${kSeed}&to=2`);
  await until(page, `!document.getElementById('start').disabled`, 'the start button');
  await page.click('#start');
  await until(page, 'amberTest.status().ended', 'the end of the run');
  await until(page, `document.getElementById('play').textContent === 'Replay'`, 'Replay');
  await sleep(300);
  const ended = await page.evaluate('amberTest.status()');
  assert.equal(ended.exitCode, 0);
  assert.equal(ended.animating, false, 'no animation frames or timers at the end');
  assert.notEqual(ended.audioState, 'running', 'the sound is held at the end');
  const drawn = ended.framesDrawn;
  await sleep(500);
  assert.equal((await page.evaluate('amberTest.status()')).framesDrawn, drawn, 'nothing drawn after the end');

  await page.click('#play');
  await until(page, 'amberTest.status().runs === 2', 'a second run');
  await until(page, `amberTest.status().ended && document.getElementById('play').textContent === 'Replay'`, 'the second run\'s end');
  const again = await page.evaluate('amberTest.status()');
  assert.equal(again.exitCode, 0);
  assert.ok(again.framesDrawn > drawn, 'the replay drew its pictures');
});

test('under ?autostart=1 the key that starts the sound is not the PC\'s', async (t) => {
  const page = await openPage(t, `${server.url}?seed=${kSeed}&autostart=1`);
  await until(page, 'amberTest.status().running', 'the run');
  await until(page, `document.activeElement === document.getElementById('screen')`, 'the focus on the picture');
  assert.equal((await page.evaluate('amberTest.status()')).speakerState, 'off', 'no sound before a gesture');
  for (const type of ['keyDown', 'keyUp'])
    await page.send('Input.dispatchKeyEvent', { type, code: 'KeyC', key: 'c', windowsVirtualKeyCode: 67, modifiers: 2 });
  await until(page, `amberTest.status().speakerState === 'playing'`, 'the sound');
  // Ctrl-C would have been the break key: the run goes on.
  await sleep(1500);
  const s = await page.evaluate('amberTest.status()');
  assert.equal(s.ended, false, 'the key that unlocked the sound did not reach the PC');
});

test('on a phone held upright: the picture fills the width, and a tap is the PC\'s "any key" in the picture show', async (t) => {
  const page = await browser.newPage();
  t.after(() => page.send('Page.close').catch(() => {}));
  await page.send('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 3, mobile: true });
  await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await page.goto(`${server.url}?seed=${kSeed}&sound=0`);
  await until(page, 'amberTest.status().loaded', 'the program');
  const width = await page.evaluate(`document.getElementById('screen').getBoundingClientRect().width`);
  assert.ok(width >= 388 && width <= 390, `the picture is ${width} CSS px wide on a 390 px screen`);
  // Into the viewer's first picture: the picture show's step, and its
  // narration's twelve seconds, then a while.
  await page.evaluate('amberTest.runTo(80000)');
  const show = (await page.evaluate('amberTest.player()')).marks.find((m) => m.name === 'PictureShow');
  let at = show.at + 14000;
  let r = await page.evaluate(`amberTest.runTo(${at})`);
  for (let i = 0; i < 10 && `${r.width}x${r.height}` !== '320x200'; ++i) r = await page.evaluate(`amberTest.runTo(${at += 1000})`);
  assert.equal(`${r.width}x${r.height}`, '320x200', 'the viewer shows a picture');
  const middle = await page.evaluate(`(() => { const b = document.getElementById('screen').getBoundingClientRect(); return { x: b.x + b.width / 2, y: b.y + b.height / 2 }; })()`);
  for (const type of ['touchStart', 'touchEnd'])
    await page.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x: middle.x, y: middle.y }] });
  const after = await page.evaluate(`amberTest.runTo(${at + 1000})`);
  assert.equal(`${after.width}x${after.height}`, '720x400', 'the tap ended the show: text mode again');
});

// --- Sharp at every size -----------------------------------------------------------

// Each source column (row) lit alone on black must come out, somewhere in the
// part of the box that shows it, at 40 % of its brightness or more, in what
// the browser shows (a screenshot, in device pixels). Columns and rows four
// apart are lit together, in a grid: no filter here reaches that far, and a
// row two away from the lit ones is dark but where the lit columns cross it.
const kViewports = [
  { width: 800, height: 600, scale: 1 },
  { width: 800, height: 600, scale: 1.25 },
  { width: 1366, height: 768, scale: 1 },
  { width: 1280, height: 800, scale: 1 },
  { width: 1920, height: 1080, scale: 1 },
  { width: 390, height: 844, scale: 3, mobile: true },
  // A small window: 640x480 averaged down in both axes.
  { width: 800, height: 550, scale: 1 },
];
const kModes = [[720, 400], [640, 480], [320, 200]];

const gridPicture = (w, h, r) => `(() => {
  const w = ${w}, h = ${h}, r = ${r};
  const rgba = new Uint8Array(w * h * 4);
  for (let y = 0; y < h; ++y) for (let x = 0; x < w; ++x) {
    const i = (y * w + x) * 4;
    rgba[i] = rgba[i + 1] = rgba[i + 2] = x % 4 === r || y % 4 === r ? 255 : 0;
    rgba[i + 3] = 255;
  }
  return amberTest.showPicture(w, h, rgba);
})()`;

// The brightest output along the line that shows source line `across` (of
// `acrossCount`), for each source line k of `count` in the other direction.
function brightestPerLine(shot, axis, count, across, acrossCount) {
  const along = axis === 'x' ? shot.width : shot.height;
  const crossSize = axis === 'x' ? shot.height : shot.width;
  const at = Math.floor((across + 0.5) * crossSize / acrossCount);
  const brightest = new Float64Array(count);
  for (let o = 0; o < along; ++o) {
    // Every source line the output pixel covers part of (only one of them
    // is lit: the others near it are dark).
    const i = (axis === 'x' ? at * shot.width + o : o * shot.width + at) * 4;
    const from = Math.floor(o * count / along);
    const to = Math.min(count - 1, Math.ceil((o + 1) * count / along) - 1);
    for (let k = from; k <= to; ++k) brightest[k] = Math.max(brightest[k], shot.rgba[i + 1]);
  }
  return brightest;
}

test('sharp at every size: no source column or row of any mode is lost', async (t) => {
  const page = await openPage(t, `${server.url}?seed=${kSeed}`);
  await until(page, 'amberTest.status().loaded', 'the program');
  await page.evaluate(`document.getElementById('panel').hidden = true`);
  const rows = [];
  for (const v of kViewports) {
    await page.send('Emulation.setDeviceMetricsOverride', { width: v.width, height: v.height, deviceScaleFactor: v.scale, mobile: Boolean(v.mobile) });
    await sleep(200);
    for (const [w, h] of kModes) {
      let worst = { ratio: 1 };
      let shown = null;
      for (let r = 0; r < 4; ++r) {
        shown = await page.evaluate(gridPicture(w, h, r));
        const { data } = await page.send('Page.captureScreenshot', { format: 'png', clip: { ...shown.rect, scale: 1 } });
        const shot = decodePng(Buffer.from(data, 'base64'));
        const dark = (r + 2) % 4;
        for (const [axis, count, acrossCount] of [['x', w, h], ['y', h, w]]) {
          const b = brightestPerLine(shot, axis, count, dark, acrossCount);
          for (let k = r; k < count; k += 4) {
            if (b[k] / 255 < worst.ratio) worst = { ratio: b[k] / 255, axis, k, shot: `${shot.width}x${shot.height}` };
          }
        }
      }
      const { box } = shown;
      rows.push(`${v.width}x${v.height}@${v.scale} ${w}x${h}: canvas ${shown.canvas.width}x${shown.canvas.height} shown in ${box.width}x${box.height} device px, weakest line ${(worst.ratio * 100).toFixed(0)} %`);
      assert.ok(worst.ratio >= 0.4, `${v.width}x${v.height} at ${v.scale}x, ${w}x${h}: ${worst.axis} ${worst.k} at ${(worst.ratio * 100).toFixed(0)} % in a ${box.width}x${box.height} box (shot ${worst.shot})`);
      assert.equal(box.width * 3, box.height * 4, `the box ${box.width}x${box.height} is 4:3`);
    }
  }
  // Whole pixels asked for in the address: the largest whole multiple of 640x480.
  await page.send('Emulation.setDeviceMetricsOverride', { width: 1920, height: 1080, deviceScaleFactor: 1, mobile: false });
  await page.goto(`${server.url}?seed=${kSeed}&integer=1`);
  await until(page, 'amberTest.status().loaded', 'the program');
  const whole = await page.evaluate(`({ shown: amberTest.showPicture(2, 2, new Uint8Array(16)), checked: document.getElementById('integer').checked })`);
  assert.deepEqual(whole.shown.box, { width: 1280, height: 960 }, 'integer=1 keeps to whole multiples');
  assert.equal(whole.checked, true, 'the bar says so');
  await page.send('Emulation.clearDeviceMetricsOverride');
  for (const r of rows) t.diagnostic(r);
});

// The same table in the other engines, at the display scale they run at,
// through the harness's own drivers (a screenshot of the viewport each).
function crop(shot, rect, ratio) {
  const x0 = Math.round(rect.x * ratio);
  const y0 = Math.round(rect.y * ratio);
  assert.ok(x0 >= 0 && y0 >= 0, `the canvas is at (${rect.x}, ${rect.y}), outside the screenshot`);
  const width = Math.min(shot.width - x0, Math.round(rect.width * ratio));
  const height = Math.min(shot.height - y0, Math.round(rect.height * ratio));
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) shot.rgba.copy(rgba, y * width * 4, ((y0 + y) * shot.width + x0) * 4, ((y0 + y) * shot.width + x0 + width) * 4);
  return { width, height, rgba };
}

for (const engine of ['firefox', 'webkit']) {
  test(`sharp at every size in ${engine} too`, { skip: engineProblem(engine) ?? false }, async (t) => {
    const other = await launchEngine(engine);
    t.after(() => other.close());
    const page = await other.newPage();
    await page.setViewport(1366, 768);
    await page.goto(`${server.url}?seed=${kSeed}`);
    await page.waitFor('window.amberTest && amberTest.status().loaded', { timeoutMs: 30000, what: 'the program' });
    await page.evaluate(`(document.getElementById('panel').hidden = true, true)`);
    const rows = [];
    for (const [vw, vh] of [[800, 600], [1366, 768], [1280, 800]]) {
      await page.setViewport(vw, vh);
      // The picture follows the window's new size.
      await page.waitFor(`innerWidth === ${vw} && (() => { const r = document.getElementById('screen').getBoundingClientRect(); return r.x >= 0 && r.y >= 0 && r.right <= innerWidth && r.bottom <= innerHeight; })()`,
                         { timeoutMs: 5000, what: `the picture laid out in ${vw}x${vh}` });
      for (const [w, h] of kModes) {
        let worst = { ratio: 1 };
        let shown = null;
        for (let r = 0; r < 4; ++r) {
          shown = await page.evaluate(gridPicture(w, h, r));
          await sleep(100);
          const rect = await page.evaluate(`(scrollTo(0, 0), document.getElementById('screen').getBoundingClientRect().toJSON())`);
          const shot = crop(decodePng(await page.screenshot()), rect, shown.ratio);
          const dark = (r + 2) % 4;
          for (const [axis, count, acrossCount] of [['x', w, h], ['y', h, w]]) {
            const b = brightestPerLine(shot, axis, count, dark, acrossCount);
            for (let k = r; k < count; k += 4) if (b[k] / 255 < worst.ratio) worst = { ratio: b[k] / 255, axis, k };
          }
        }
        rows.push(`${engine} ${vw}x${vh} ${w}x${h}: canvas ${shown.canvas.width}x${shown.canvas.height} in ${shown.box.width}x${shown.box.height}, weakest line ${(worst.ratio * 100).toFixed(0)} %`);
        assert.ok(worst.ratio >= 0.4, `${engine} ${vw}x${vh}, ${w}x${h}: ${worst.axis} ${worst.k} at ${(worst.ratio * 100).toFixed(0)} %`);
      }
    }
    for (const r of rows) t.diagnostic(r);
  });
}

// --- Offline and compressed ------------------------------------------------------

function fetchRaw(url, headers = {}) {
  return new Promise((done, fail) => {
    get(url, { headers }, (r) => {
      const parts = [];
      r.on('data', (d) => parts.push(d));
      r.on('end', () => done({ status: r.statusCode, headers: r.headers, body: Buffer.concat(parts) }));
    }).on('error', fail);
  });
}

test('the served files: compressed where the browser takes it, with their types, and a port taken is said', async (t) => {
  const kinds = [
    { file: 'amber-horizon.wasm', type: 'application/wasm', gz: true },
    { file: 'amber-horizon.js', type: 'text/javascript; charset=utf-8', gz: true },
    { file: '', plain: 'index.html', type: 'text/html; charset=utf-8', gz: true },
    { file: 'page.css', type: 'text/css; charset=utf-8', gz: true },
    { file: 'manifest.webmanifest', type: 'application/manifest+json', gz: true },
    { file: 'sw.js', type: 'text/javascript; charset=utf-8', gz: true },
    { file: 'icon-192.png', type: 'image/png', gz: false },
  ];
  let plainBytes = 0;
  let sentBytes = 0;
  for (const k of kinds) {
    const want = readFileSync(join(pageDir, k.plain || k.file));
    const zipped = await fetchRaw(`${server.url}${k.file}`, { 'Accept-Encoding': 'gzip, deflate, br' });
    assert.equal(zipped.status, 200, k.file);
    assert.equal(zipped.headers['content-type'], k.type, `${k.file}: type`);
    assert.equal(zipped.headers['cache-control'], 'no-cache', `${k.file}: cache`);
    assert.equal(zipped.headers['content-encoding'], k.gz ? 'gzip' : undefined, `${k.file}: encoding`);
    const body = k.gz ? gunzipSync(zipped.body) : zipped.body;
    assert.ok(body.equals(want), `${k.file}: the same bytes`);
    plainBytes += want.length;
    sentBytes += zipped.body.length;
    const plain = await fetchRaw(`${server.url}${k.file}`);
    assert.equal(plain.headers['content-encoding'], undefined, `${k.file}: plain to who does not take gzip`);
    assert.ok(plain.body.equals(want));
    const again = await fetchRaw(`${server.url}${k.file}`, { 'Accept-Encoding': 'gzip', 'If-None-Match': zipped.headers.etag });
    assert.equal(again.status, 304, `${k.file}: not sent again`);
  }
  assert.equal((await fetchRaw(`${server.url}no-such-file.js`)).status, 404);
  t.diagnostic(`${plainBytes} bytes as ${sentBytes} compressed`);

  // A second server on the same port: one line, no traceback, no "serving".
  const r = spawnSync(process.execPath, [join(root, 'scripts/serve-web.mjs'), pageDir, String(server.port)], { encoding: 'utf8', timeout: 10000 });
  assert.equal(r.status, 1);
  assert.equal(r.stdout, '');
  assert.match(r.stderr, /^serve-web: port \d+ on 127\.0\.0\.1 is taken/);
  assert.equal(r.stderr.trim().split('\n').length, 1, r.stderr);
});

test('offline: the second visit loads and plays with no server at all', async (t) => {
  const copy = await servedCopy(t, () => {});
  const page = await openPage(t, `${copy.url}?seed=${kSeed}&sound=0`);
  await until(page, 'amberTest.status().loaded', 'the program');
  await until(page, `navigator.serviceWorker.ready.then(() => navigator.serviceWorker.controller !== null || caches.keys().then((k) => k.length > 0))`, 'the service worker');
  const kept = await until(page, `caches.keys().then(async (names) => {
    if (names.length !== 1) return null;
    const cache = await caches.open(names[0]);
    const keys = await cache.keys();
    return { name: names[0], files: keys.map((k) => new URL(k.url).pathname.slice(1)).sort() };
  })`, 'the cache filled');
  const build = readFileSync(join(pageDir, 'build-id.txt'), 'utf8').trim();
  assert.equal(kept.name, `amber-horizon-${build}`, 'the cache is named after the build');
  const own = readdirSync(pageDir).filter((f) => !f.endsWith('.gz') && f !== 'sw.js' && f !== 'build-id.txt').sort();
  assert.deepEqual(kept.files, own, 'the cache holds the page\'s own files, all of them');

  // Installable: the browser reads the manifest without a complaint.
  const manifest = await page.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, [], 'the manifest reads cleanly');
  assert.equal(JSON.parse(manifest.data).name, 'Amber Horizon III');

  await copy.close();
  await page.goto(`${copy.url}?seed=${kSeed}&sound=0`);
  await until(page, 'amberTest.status().loaded', 'the program, from the offline copy');
  const r = await page.evaluate('amberTest.runTo(9000)');
  assert.equal(`${r.width}x${r.height}`, '640x480', 'it plays');
  assert.deepEqual(await failureText(page), '', 'nothing went wrong');
});

// --- The player's bar against the native program ----------------------------------

function nativeShot(ms) {
  const run = join(scratch, 'run');
  if (!existsSync(run)) cpSync(runDir, run, { recursive: true });
  const png = join(scratch, `native-${ms}.png`);
  const r = spawnSync(join(run, 'amber-horizon'), ['--headless', '--seed', String(kSeed), '--quiet', '--to', 'PlasmaScene', '--screenshot-at', `${ms}:${png}`],
                      { cwd: run, env: { ...process.env, COMSPEC: join(run, 'COMMAND') }, encoding: 'utf8' });
  assert.equal(r.status, 0, `the native run failed: ${r.stderr}`);
  return decodePng(readFileSync(png));
}

function samePicture(what, got, want) {
  assert.equal(`${got.width}x${got.height}`, `${want.width}x${want.height}`, `${what}: size`);
  const rgba = Buffer.from(got.rgba, 'base64');
  for (let i = 0; i < rgba.length; i += 4) {
    if (rgba[i] !== want.rgba[i] || rgba[i + 1] !== want.rgba[i + 1] || rgba[i + 2] !== want.rgba[i + 2]) {
      assert.fail(`${what}: first different pixel at (${(i / 4) % want.width}, ${Math.floor(i / 4 / want.width)})`);
    }
  }
}

test('the bar seeks, pauses and copies a link that lands on the native frame of that moment', async (t) => {
  const page = await openPage(t, `${server.url}?seed=${kSeed}&sound=0`);
  await until(page, `!document.getElementById('start').disabled`, 'the start button');
  await page.click('#start');
  await until(page, 'amberTest.player() !== null', 'the player');
  await until(page, `!document.getElementById('seek').disabled`, 'the timeline');
  // The timeline's marks: one a step.
  const marks = await page.evaluate(`document.querySelectorAll('#marks span').length`);
  assert.ok(marks >= 15, `${marks} step marks`);
  // Pause, then seek with the timeline as a visitor lets go of it.
  await page.click('#play');
  await until(page, 'amberTest.player().paused', 'the pause');
  const target = 61500;
  await page.evaluate(`(() => { const s = document.getElementById('seek'); s.value = '${target}'; s.dispatchEvent(new Event('change')); })()`);
  // The seek lands at its moment, still paused.
  const state = await until(page, `(() => { const s = amberTest.player(); return Math.abs(s.now - ${target}) < 20 && s.paused ? s : null; })()`, 'the seek, paused');
  await until(page, `amberTest.status().framesShown > 0`, 'a picture');
  await sleep(200);
  const drawn = await until(page, `(() => { const s = amberTest.status(); return s.drawnTimeMs === s.shownTimeMs && s.drawnTimeMs; })()`, 'the picture on display drawn');
  const shownAt = await page.evaluate('amberTest.player().now');
  // The title says the step on display.
  assert.match(await page.evaluate('document.title'), new RegExp(`${state.stepName}.*Amber Horizon III`));
  assert.ok(Math.abs(drawn - shownAt) < 1, `the player is at ${shownAt} ms, the picture drawn of ${drawn} ms`);
  samePicture(`the paused page at ${drawn} ms`, await page.evaluate('amberTest.canvasPixels()'), nativeShot(Math.ceil(drawn)));

  await page.click('#copy-link');
  const link = await until(page, 'amberTest.status().lastLink', 'the link');
  const url = new URL(link);
  assert.equal(url.searchParams.get('seed'), String(state.seed));
  assert.match(url.searchParams.get('from'), /^\d+\.\d{3}s$/);
  const at = Math.round(Number(url.searchParams.get('from').slice(0, -1)) * 1000);
  const other = await openPage(t, link);
  const r = await other.evaluate(`amberTest.runTo(${at})`);
  samePicture(`the copied link at ${at} ms`, r, nativeShot(at));

  // Space on a focused button presses the button (here: play), not the PC's key.
  await page.evaluate(`document.getElementById('play').focus()`);
  for (const type of ['keyDown', 'keyUp']) await page.send('Input.dispatchKeyEvent', { type, code: 'Space', key: ' ', windowsVirtualKeyCode: 32 });
  await until(page, '!amberTest.player().paused', 'Space on the play button');

  // Mute on the bar, unmute with the M key on the picture: the bar follows the player.
  await page.click('#mute');
  await until(page, `amberTest.player().muted && document.getElementById('mute').getAttribute('aria-pressed') === 'true'`, 'muted');
  await page.evaluate(`document.getElementById('screen').focus()`);
  for (const type of ['keyDown', 'keyUp']) await page.send('Input.dispatchKeyEvent', { type, code: 'KeyM', key: 'm', windowsVirtualKeyCode: 77 });
  await until(page, `!amberTest.player().muted && document.getElementById('mute').textContent === 'Mute'`, 'unmuted by the key');
  t.diagnostic(`link ${link}`);
});

// --- What it costs (printed, not asserted) --------------------------------------

const cpuOver = async (b, ms) => formatCpu(await measureCpu(b.pids, ms));

test('what the page costs: a blank page beside it, the first picture over slow links', async (t) => {
  const measured = await launchChromium();
  t.after(() => measured.close());
  const open = async (url, network = null) => {
    const page = await measured.newPage();
    if (network) {
      await page.send('Network.enable');
      await page.send('Network.setCacheDisabled', { cacheDisabled: true });
      await page.send('Network.emulateNetworkConditions', { offline: false, ...network });
    }
    await page.goto(url);
    return page;
  };
  // Closed with its browser context, and given a moment, so that it costs
  // nothing in the next stretch measured.
  const close = async (page) => {
    await page.close().catch(() => {});
    await sleep(1000);
  };
  const lines = [];
  {
    // What the browser costs with a page that does nothing, for comparison.
    const page = await open('data:text/html,<p>nothing</p>');
    await sleep(1000);
    lines.push(`a blank page: Chromium ${await cpuOver(measured, 5000)}`);
    await close(page);
  }

  // Playing (the plasma, the noise), paused and ended are measured by the
  // engines' suite (page_suite.mjs), in every engine; here only what it
  // does not: a blank page to compare with, and the first picture over
  // slow links.
  for (const link of [{ name: '9 Mbit/s, 40 ms', latency: 40, downloadThroughput: 9e6 / 8, uploadThroughput: 9e6 / 8 },
                      { name: '1.6 Mbit/s, 40 ms', latency: 40, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 }]) {
    const { name, ...network } = link;
    const page = await open(`${server.url}?seed=${kSeed}&autostart=1&sound=0`, network);
    await until(page, 'amberTest.status().firstFrameAt !== null', 'the first picture', 30000);
    const s = await page.evaluate('amberTest.status()');
    lines.push(`first picture at ${name}: ${s.firstFrameAt.toFixed(0)} ms after the page began loading`);
    await close(page);
  }
  for (const l of lines) t.diagnostic(l);
});

// The server's script run by hand: a line that says where, nothing else.
test('scripts/serve-web.mjs says where it serves, then serves', async (t) => {
  const child = spawn(process.execPath, [join(root, 'scripts/serve-web.mjs'), pageDir, '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  t.after(() => child.kill());
  const line = await new Promise((done) => child.stdout.once('data', (d) => done(String(d))));
  const url = line.match(/http:\/\/127\.0\.0\.1:\d+\//)?.[0];
  assert.ok(url, line);
  assert.equal((await fetchRaw(url)).status, 200);
});
