// The page around the emulated PC. It loads the program (amber-horizon.js
// and .wasm), checks the address's options with it, starts the run at the
// Start button (or at once with ?autostart=1), draws each refresh that
// changed the picture (picture.js), hands the sound to the speaker
// (sound.js), the keys to the program, which decides whose they are, and
// the player's bar (controls.js) to the program's player. Everything that
// goes wrong is said in words on the page, with what to do.
//
// The run suspends at refreshes and asks this page (the `amberPage` object
// below) when to go on; it returns when the run is over. Replay runs it again.
//
// For tests, window.amberTest.runTo(ms) runs the machine free, unpaced, to a
// virtual time and gives back the picture on display then and the sound made
// since the previous call; see the end of this file for the rest.
import { Picture } from './picture.js';
import { Speaker, kInsecure } from './sound.js';
import { Program } from './program.js';
import { Controls, clock } from './controls.js';
import { Panel } from './panel.js';
import { Failures } from './failures.js';

const kTitle = 'Amber Horizon III';
const kStateEveryMs = 250;  // how often the bar follows the run while it plays

const stage = document.getElementById('stage');
const canvas = document.getElementById('screen');
const statusLine = document.getElementById('status');
const failures = new Failures(document.getElementById('failure'));
const picture = new Picture(stage, canvas);

// --- The run's state --------------------------------------------------------

let program = null;      // Program, once loaded
let phase = 'loading';   // loading, ready, running, ended, failed
let options = { problems: [], notes: [], autostart: false, sound: true, integer: false };
let exitCode = null;
let runs = 0;            // runs started (a replay is another)
let wakeHeld = null;     // resumes a run that holds (paused, or a free run's target)
let onHeld = null;       // the test hook waiting for the hold
let drawPending = false; // an animation frame is asked for
let drawnPicture = null; // the picture (generation) the canvas shows
let drawnTimeMs = null;  // and the virtual time of its refresh
let framesDrawn = 0;
let firstFrameAt = null; // performance.now() when the first picture was drawn
let runStartedAt = null; // performance.now() when the latest run began
let firstFrameOfRunAt = null;
let collected = null;    // a free run's sound since the last runTo: [{first, samples}]
let problems = [];       // what the program wrote to standard error
let keptKeys = new Set();
let state = null;        // the player's latest state
let stateTimer = null;
let lastLink = null;
let shownTitle = '';
let lastPaused = null;   // the pause the status line last told of

const speaker = new Speaker({ onProblem: (text) => failures.say(text) });

function say(text) {
  statusLine.textContent = text;
}

// One turn of the event loop, without the clamping of nested timeouts.
const turns = new MessageChannel();
const turnQueue = [];
turns.port1.onmessage = () => turnQueue.shift()();
function nextTurn(callback) {
  turnQueue.push(callback);
  turns.port2.postMessage(0);
}

// What the run asks of the page (EmscriptenPageLink).
const amberPage = {
  sleepUntil(wallMs, wakeUp) {
    const wait = wallMs - performance.now();
    if (wait >= 1) setTimeout(wakeUp, wait);
    else nextTurn(wakeUp);
  },
  hold(wakeUp) {
    wakeHeld = wakeUp;
    settleHold();
    // Held by a pause: the bar shows it, and nothing runs until a request.
    followState();
  },
  frameShown() {
    // A refresh that shows the picture already drawn asks for no animation
    // frame: a still picture costs the browser no frames at all.
    if (program.shownPicture() !== drawnPicture) askDraw();
  },
  sound(samples, first) {
    if (collected) collected.push({ first, samples: samples.slice() });
    else if (speaker.node) speaker.play(samples.slice());
  },
  ended() {
    // The last picture, while the run (and what it shows) is still there.
    drawShown();
  },
};

function settleHold() {
  if (!onHeld) return;
  const settle = onHeld;
  onHeld = null;
  settle();
}

function wake() {
  if (!wakeHeld) return;
  const w = wakeHeld;
  wakeHeld = null;
  w();
}

// --- Picture ----------------------------------------------------------------

// Animation frames are asked for only when the run has put a newer refresh on
// display: none while paused or ended.
function askDraw() {
  if (drawPending) return;
  drawPending = true;
  requestAnimationFrame(() => {
    drawPending = false;
    drawShown();
  });
}

function drawShown() {
  if (!program) return;
  const shown = program.shown();
  if (!shown || shown.picture === drawnPicture) return;
  drawnPicture = shown.picture;
  drawnTimeMs = shown.timeMs;
  picture.show(shown.rgba, shown.width, shown.height);
  ++framesDrawn;
  const now = performance.now();
  if (firstFrameAt === null) firstFrameAt = now;
  if (firstFrameOfRunAt === null) firstFrameOfRunAt = now;
}

// --- The player's state -----------------------------------------------------

function readState() {
  if (!program) return null;
  try {
    return program.playerState();
  } catch {
    return null;
  }
}

// Follows the run: the bar, the title, the speaker and the state timer, which
// runs only while the demo plays.
function followState() {
  state = readState();
  if (state && typeof state.seed === 'number') lastSeed = state.seed;
  if (state) speaker.setMuted(Boolean(state.muted));
  controls.update(phase, state);
  const playing = phase === 'running' && !(state?.paused);
  speaker.hold(!playing);
  if (playing && stateTimer === null) stateTimer = setInterval(followState, kStateEveryMs);
  if (!playing && stateTimer !== null) {
    clearInterval(stateTimer);
    stateTimer = null;
  }
  // Said (aria-live) however the pause came: the bar, a key, a seek.
  if (phase === 'running' && state && state.paused !== lastPaused) {
    if (lastPaused !== null || state.paused) say(state.paused ? `Paused at ${clock(state.now)}.` : 'Playing.');
    lastPaused = state.paused;
  }
  let title = kTitle;
  if (phase === 'running' && state?.stepName) title = `${state.paused ? 'Paused: ' : ''}${state.stepName} · ${kTitle}`;
  if (phase === 'ended') title = `Ended · ${kTitle}`;
  if (title !== shownTitle) {
    shownTitle = title;
    document.title = title;
  }
}

// A request to the player; its refusal, if any, is said.
function ask(name, ...args) {
  if (!program || phase !== 'running') return;
  const refusal = program.player(name, ...args);
  if (refusal) say(refusal);
  wake();
  followState();
  askDraw();
}

// --- Running ----------------------------------------------------------------

function run(freeToMs) {
  phase = 'running';
  exitCode = null;
  ++runs;
  drawnPicture = null;
  runStartedAt = performance.now();
  firstFrameOfRunAt = null;
  lastPaused = null;
  panel.hide();
  program.run(runQuery(), freeToMs).then((code) => {
    exitCode = code;
    phase = 'ended';
    wakeHeld = null;
    drawShown();
    settleHold();
    followState();
    say(code === 0 ? 'The demo has ended. Replay plays it again.' : `The run ended (exit code ${code}). Replay plays it again.`);
  });
  followState();
}

// The address's options; a replay keeps the time of day of the run before
// (the player's seed), so that it plays the same demo again.
let lastSeed = null;
function runQuery() {
  const params = new URLSearchParams(location.search);
  if (lastSeed !== null && !params.has('seed')) params.set('seed', String(lastSeed));
  const query = params.toString();
  return query ? `?${query}` : '';
}

function start() {
  if (phase !== 'ready' && phase !== 'ended') return;
  if (options.sound) speaker.start();
  run(-1);
  say('Playing.');
  canvas.focus();
}

function playButton() {
  if (phase === 'ended') {
    start();
    return;
  }
  ask('pause', state?.paused ? 0 : 1);
}

// --- Fullscreen and the link ------------------------------------------------

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
    return;
  }
  if (typeof stage.requestFullscreen !== 'function' || document.fullscreenEnabled === false) {
    failures.say('This browser cannot show the picture fullscreen here (phones often cannot). On a phone, turn it sideways: the picture then fills the screen.');
    return;
  }
  stage.requestFullscreen().then(() => canvas.focus(), (e) => {
    failures.say(`The browser refused fullscreen${e?.message ? ` (${e.message})` : ''}. Try again with a click on Fullscreen, or press F11 for the browser's own.`);
  });
}

// The address of the moment on display: the same options, this run's seed,
// and from= the moment, to the millisecond.
export function linkTo(href, seed, ms) {
  const url = new URL(href);
  const params = new URLSearchParams(url.search);
  for (const name of ['seed', 'from', 't', 'autostart']) params.delete(name);
  params.set('seed', String(seed));
  params.set('from', `${(ms / 1000).toFixed(3)}s`);
  url.search = params.toString();
  url.hash = '';
  return url.toString();
}

function copyLink() {
  const s = readState();
  if (!s) return;
  const link = linkTo(location.href, s.seed, s.now);
  lastLink = link;
  const done = () => say(`Link to ${clock(s.now)} copied: ${link}`);
  const shown = () => say(`Link to ${clock(s.now)}: ${link}`);
  if (navigator.clipboard?.writeText) navigator.clipboard.writeText(link).then(done, shown);
  else shown();
}

const controls = new Controls({
  playButton,
  seekMs: (ms) => ask('seek_ms', ms),
  jumpStep: (step) => ask('jump_step', step),
  // The player mutes (its state says so, and the speaker follows it: the M
  // key mutes the same way); before a run, the speaker alone.
  setMuted: (muted) => {
    if (phase === 'running' && state !== null) ask('mute', muted ? 1 : 0);
    else {
      speaker.setMuted(muted);
      controls.mute.setAttribute('aria-pressed', String(muted));
      controls.mute.textContent = muted ? 'Unmute' : 'Mute';
    }
  },
  setVolume: (v) => speaker.setVolume(v),
  setWholeMultiples: (on) => picture.setWholeMultiples(on),
  toggleFullscreen,
  copyLink,
});

const panel = new Panel({ onStart: start });

// --- Keys and taps ----------------------------------------------------------

function modifierBits(e) {
  return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
         (e.getModifierState?.('CapsLock') ? 8 : 0) | (e.getModifierState?.('NumLock') ? 16 : 0) | (e.metaKey ? 32 : 0);
}

// Under ?autostart=1 the sound waits for a gesture; the gesture that starts
// it is only that, and reaches neither the PC nor the player.
function unlocksSound() {
  if (!options.sound || speaker.state !== 'off' || phase !== 'running') return false;
  speaker.start();
  return true;
}

// What the program says of a key (amber_key_down).
const kKeyNotOurs = 0;      // the browser's: it acts on it
const kKeyPlayer = 2;       // a player key, carried out (1: the PC's)
const kKeyShowKeys = 3;     // the page shows the keys
const kKeyFullscreen = 4;   // the page toggles fullscreen
const kKeyShared = 5;       // the PC's, and the browser's shortcut too (Ctrl+R)

canvas.addEventListener('keydown', (e) => {
  if (e.isComposing || phase !== 'running') return;
  if (unlocksSound()) {
    if (keptKeys.has(e.code)) e.preventDefault();
    say('Sound on.');
    return;
  }
  const whose = program.keyDown(e.code, modifierBits(e));
  const shortcut = e.ctrlKey || e.altKey || e.metaKey;
  if ((whose !== kKeyNotOurs && whose !== kKeyShared) || (keptKeys.has(e.code) && !shortcut)) e.preventDefault();
  if (whose === kKeyPlayer) {
    wake();
    followState();
    askDraw();
  } else if (whose === kKeyShowKeys) {
    panel.toggleKeys();
  } else if (whose === kKeyFullscreen) {
    toggleFullscreen();
  }
});
canvas.addEventListener('keyup', (e) => { if (keptKeys.has(e.code)) e.preventDefault(); });
// The focus outline: the PC hears keys only while the picture has the focus.
canvas.addEventListener('focus', () => canvas.classList.add('focused'));
canvas.addEventListener('blur', () => canvas.classList.remove('focused'));

// A tap on the picture is a key for the PC (Enter: the picture show's "any
// key"); a mouse click only gives the picture the focus.
canvas.addEventListener('pointerdown', (e) => {
  if (phase !== 'running') return;
  if (unlocksSound()) return;
  if (e.pointerType !== 'touch' && e.pointerType !== 'pen') return;
  program.keyDown('Enter', 0);
});
// Anywhere else, a gesture starts the waiting sound too.
for (const gesture of ['pointerdown', 'keydown']) document.addEventListener(gesture, () => unlocksSound());

// --- Loading ----------------------------------------------------------------

function fatal(text) {
  phase = 'failed';
  failures.say(text);
  panel.cannotStart();
  followState();
}

async function load() {
  if (location.protocol === 'file:') return;  // said by the page's first script
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fatal('This browser has no WebAssembly (or it is turned off), which the emulated PC needs. Open the page in a current Firefox, Chrome or Safari, or turn WebAssembly back on.');
    return;
  }
  if (!window.isSecureContext) {
    failures.say(kInsecure);
  }
  let createAmberHorizon;
  try {
    ({ default: createAmberHorizon } = await import('./amber-horizon.js'));
  } catch (e) {
    fatal(`The program (amber-horizon.js) did not load: ${e.message}. Reload the page; if that does not help, the folder served is incomplete: build it again with scripts/build-web.sh.`);
    return;
  }
  let module;
  try {
    module = await createAmberHorizon({
      amberPage,
      print: (text) => console.log(text),
      printErr: (text) => {
        problems.push(text);
        if (phase === 'running') say(text);
        else console.warn(text);
      },
    });
  } catch (e) {
    const why = String(e?.message ?? e).replace(/^Aborted\((.*)\).*$/s, '$1').slice(0, 300);
    fatal(`The program (amber-horizon.wasm) did not load: ${why}. Reload the page; if that does not help, the folder served is incomplete: build it again with scripts/build-web.sh.`);
    return;
  }
  program = new Program(module);
  keptKeys = program.keptKeys();
  const checked = program.checkOptions(location.search);
  if (checked) options = checked;
  else options = { ...options, autostart: new URLSearchParams(location.search).get('autostart') === '1',
                   sound: new URLSearchParams(location.search).get('sound') !== '0' };
  if (options.integer) {
    controls.integer.checked = true;
    picture.setWholeMultiples(true);
  }
  const before = readState();
  if (before?.length > 0) panel.setLength(before.length);
  phase = 'ready';
  panel.ready({ problems: options.problems || [], notes: options.notes || [], sound: options.sound });
  followState();
  if ((options.problems || []).length > 0) {
    say('The address asks for options the demo cannot take: see above.');
  } else if (options.autostart) {
    run(-1);
    canvas.focus();
    say(options.sound ? 'Playing. The sound starts at your first click or key (browsers allow sound only after one).' : 'Playing.');
  } else {
    say('Ready: Start plays the demo.');
  }
  offerOffline();
}

// The service worker keeps the page's files for a visit with no network. It
// is registered once the program is here, so that it fetches nothing the
// first picture waits for.
function offerOffline() {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  // A page already kept offline gets a newer build's worker in the
  // background: the next visit has the newer page.
  const hadWorker = navigator.serviceWorker.controller !== null;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (hadWorker) say('A newer version of this page is ready: reload to use it.');
  });
  navigator.serviceWorker.register('sw.js').catch((e) => console.warn(`no offline copy: ${e.message}`));
}

const loaded = load();

// --- The test hook ----------------------------------------------------------

function base64Of(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

function bytesOf(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

function soundSince() {
  const parts = collected || [];
  collected = [];
  if (parts.length === 0) return { first: null, count: 0, samples: '' };
  const count = parts.reduce((n, p) => n + p.samples.length, 0);
  const all = new Int16Array(count);
  let at = 0;
  for (const p of parts) {
    if (p.first !== parts[0].first + at) throw new Error('the sound stream has a gap');
    all.set(p.samples, at);
    at += p.samples.length;
  }
  return { first: parts[0].first, count, samples: base64Of(new Uint8Array(all.buffer)) };
}

window.amberTest = {
  // Runs the machine free to virtual time `ms` (on from where it stands;
  // never back) and resolves with the picture on display then, drawn on the
  // canvas too, and the samples made since the previous call.
  async runTo(ms) {
    await loaded;
    const running = phase === 'running';
    if (running && !wakeHeld) throw new Error('the run is playing, not held');
    if (!collected) collected = [];
    const held = new Promise((resolve) => { onHeld = resolve; });
    if (phase === 'ready') {
      // Started as the Start button starts it: the picture has the focus.
      run(ms);
      canvas.focus();
    } else if (running) {
      program.call('amber_run_free_to', ms);
      wake();
    } else {
      settleHold();
    }
    await held;
    drawShown();
    const shown = program.shown();
    return {
      ended: phase === 'ended',
      timeMs: program.call('amber_shown_time_ms'),
      virtualMs: program.virtualMs(),
      width: shown ? shown.width : 0,
      height: shown ? shown.height : 0,
      rgba: shown ? base64Of(shown.rgba) : '',
      sound: soundSince(),
    };
  },
  // The picture on the canvas at the mode's own size, RGBA.
  canvasPixels() {
    const p = picture.modePixels();
    return { width: p.width, height: p.height, rgba: base64Of(p.rgba) };
  },
  // Shows a picture of the test's own (RGBA: base64 or bytes) as a refresh
  // would be; returns where the canvas is (CSS pixels), the box it fills and
  // the canvas's own size (device pixels).
  showPicture(width, height, rgba) {
    picture.show(typeof rgba === 'string' ? bytesOf(rgba) : rgba, width, height);
    drawnPicture = null;
    const r = canvas.getBoundingClientRect();
    return { rect: { x: r.x, y: r.y, width: r.width, height: r.height }, box: picture.box,
             canvas: { width: canvas.width, height: canvas.height }, ratio: window.devicePixelRatio };
  },
  player: () => readState(),
  status() {
    return {
      loaded: program !== null,
      phase,
      running: phase === 'running',
      ended: phase === 'ended',
      exitCode,
      runs,
      virtualMs: program ? program.virtualMs() : 0,
      framesShown: program ? program.shownCount() : 0,
      framesDrawn,
      drawnTimeMs,
      shownTimeMs: program ? program.call('amber_shown_time_ms') : null,
      picturesDrawn: picture.draws,
      rowsPut: picture.rowsPut,
      firstFrameAt,
      runStartedAt,
      firstFrameOfRunAt,
      speaker: speaker.report,
      speakerState: speaker.state,
      audioState: speaker.audio ? speaker.audio.state : null,
      problems,
      failures: failures.texts,
      options,
      lastLink,
      statusLine: statusLine.textContent,
      title: document.title,
      animating: drawPending || stateTimer !== null,
    };
  },
};
