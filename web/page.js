// The page around the emulated PC: loads the program (amber-horizon.js and
// .wasm), starts it at the start button (or at once with ?autostart=1), draws
// the newest refresh on the canvas at each animation frame, hands the sound
// to an AudioWorklet and the keys to the PC's keyboard. The run itself
// suspends at refreshes and asks this page (the `amberPage` object below)
// when to go on: playing, when the page's clock reaches the refresh's moment.
//
// For tests, window.amberTest.runTo(ms) runs the machine free, unpaced, to a
// virtual time and gives back the picture on display then and the sound made
// since the previous call.
import createAmberHorizon from './amber-horizon.js';

const params = new URLSearchParams(location.search);
const autostart = params.get('autostart') === '1';
const soundWanted = params.get('sound') !== '0';

const stage = document.getElementById('stage');
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
const startButton = document.getElementById('start');
const fullscreenButton = document.getElementById('fullscreen');
const statusLine = document.getElementById('status');

const problems = [];
function showProblem(text) {
  problems.push(text);
  statusLine.textContent = problems.join('; ');
}

// --- The run's state --------------------------------------------------------

let program = null;      // the emscripten module, once loaded
let running = false;     // amber_run has been called
let ended = false;
let exitCode = null;
let wakeHeld = null;     // resumes a run held by a free run's target
let onHeld = null;       // the test hook waiting for the hold
let frameDirty = false;  // a newer refresh is on display than the canvas shows
let framesDrawn = 0;
let firstFrameAt = null; // performance.now() when the first picture was drawn
let collected = null;    // a free run's sound since the last runTo: [{first, samples}]
let speaker = null;      // the AudioWorkletNode, once sound has started
let soundStarting = null;
let speakerReport = null;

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
  },
  frameShown() {
    frameDirty = true;
  },
  sound(samples, first) {
    if (collected) {
      collected.push({ first, samples: samples.slice() });
    } else if (speaker) {
      const copy = samples.slice();
      speaker.port.postMessage(copy, [copy.buffer]);
    }
  },
  ended() {
    // The last picture, while the run (and what it shows) is still there.
    if (frameDirty) drawShown();
    ended = true;
  },
};

function settleHold() {
  if (!onHeld) return;
  const settle = onHeld;
  onHeld = null;
  settle();
}

// --- Picture ----------------------------------------------------------------

// The 4:3 box for the stage: whole multiples of 640x480 where one fits,
// else the largest box that does.
function layout() {
  const w = stage.clientWidth;
  const h = stage.clientHeight;
  const fit = Math.min(w / 640, h / 480);
  const scale = fit >= 1 ? Math.floor(fit) : fit;
  canvas.style.width = `${Math.round(640 * scale)}px`;
  canvas.style.height = `${Math.round(480 * scale)}px`;
}
window.addEventListener('resize', layout);
document.addEventListener('fullscreenchange', layout);
layout();

// Draws the refresh on display at the mode's own size; the canvas keeps it.
function drawShown() {
  frameDirty = false;
  const pointer = program._amber_shown_rgba();
  const width = program._amber_shown_width();
  const height = program._amber_shown_height();
  if (pointer === 0 || width === 0) return;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  const pixels = new Uint8ClampedArray(program.HEAPU8.buffer, pointer, width * height * 4);
  context.putImageData(new ImageData(pixels, width, height), 0, 0);
  ++framesDrawn;
  if (firstFrameAt === null) firstFrameAt = performance.now();
}

function animationFrame() {
  if (program && frameDirty) drawShown();
  requestAnimationFrame(animationFrame);
}
requestAnimationFrame(animationFrame);

// --- Sound ------------------------------------------------------------------

// The audio context needs a gesture of the user's; it runs at the chip's rate.
// Started once, however many gestures come while it starts.
function startSound() {
  if (!soundWanted || soundStarting) return;
  soundStarting = (async () => {
    const audio = new AudioContext({ sampleRate: 49716, latencyHint: 'interactive' });
    await audio.audioWorklet.addModule('sound-worklet.js');
    const node = new AudioWorkletNode(audio, 'chip-sound', { numberOfInputs: 0, outputChannelCount: [1] });
    node.port.onmessage = (e) => { speakerReport = e.data; };
    node.connect(audio.destination);
    await audio.resume();
    speaker = node;
  })().catch((e) => showProblem(`no sound: ${e.message}`));
}

// --- Keys -------------------------------------------------------------------

document.addEventListener('keydown', (e) => {
  if (!running || ended || e.metaKey || e.code === 'F11' || e.code === 'F12') return;
  const bits = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
               (e.getModifierState('CapsLock') ? 8 : 0) | (e.getModifierState('NumLock') ? 16 : 0);
  // Not through ccall: the run is suspended, and ccall would take this call
  // for the run's own and hand it the run's completion.
  const buffer = program._amber_key_code_buffer();
  const code = e.code.slice(0, 31);
  for (let i = 0; i < code.length; ++i) program.HEAPU8[buffer + i] = code.charCodeAt(i) & 0x7f;
  program.HEAPU8[buffer + code.length] = 0;
  const taken = program._amber_key_down(bits);
  // Browser shortcuts with Ctrl or Alt still work; the PC sees the key too.
  if (taken && !((e.ctrlKey || e.altKey) && e.code !== 'KeyC' && e.code !== 'Pause')) e.preventDefault();
});

// --- Running ----------------------------------------------------------------

function run(freeToMs) {
  running = true;
  startButton.disabled = true;
  startButton.textContent = 'Running';
  program.ccall('amber_run', 'number', ['string', 'number'], [location.search, freeToMs], { async: true })
    .then((code) => {
      exitCode = code;
      ended = true;
      startButton.textContent = `Ended (${code})`;
      settleHold();
    });
}

function play() {
  if (!running) run(-1);
  else if (!ended) {
    program._amber_play_paced();
    resume();
  }
}

function resume() {
  if (!wakeHeld) return;
  const wake = wakeHeld;
  wakeHeld = null;
  wake();
}

startButton.addEventListener('click', () => {
  startSound();
  play();
});
fullscreenButton.addEventListener('click', () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else stage.requestFullscreen();
});
// Started without the button, the sound begins at the first gesture.
for (const gesture of ['pointerdown', 'keydown']) {
  document.addEventListener(gesture, () => { if (running) startSound(); });
}

// --- The test hook ----------------------------------------------------------

function base64Of(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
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

const loaded = createAmberHorizon({
  amberPage,
  print: (text) => console.log(text),
  printErr: showProblem,
}).then((module) => {
  program = module;
  startButton.disabled = false;
  startButton.textContent = 'Start';
  if (autostart) play();
});

window.amberTest = {
  // Runs the machine free to virtual time `ms` (on from where it stands;
  // never back) and resolves with the picture on display then, drawn on the
  // canvas too, and the samples made since the previous call.
  async runTo(ms) {
    await loaded;
    if (running && !wakeHeld && !ended) throw new Error('the run is playing, not held');
    if (!collected) collected = [];
    const held = new Promise((resolve) => { onHeld = resolve; });
    if (!running) {
      run(ms);
    } else if (!ended) {
      program._amber_run_free_to(ms);
      resume();
    } else {
      settleHold();
    }
    await held;
    drawShown();
    const width = program._amber_shown_width();
    const height = program._amber_shown_height();
    const pointer = program._amber_shown_rgba();
    return {
      ended,
      timeMs: program._amber_shown_time_ms(),
      virtualMs: program._amber_virtual_ms(),
      width,
      height,
      rgba: pointer ? base64Of(new Uint8Array(program.HEAPU8.buffer, pointer, width * height * 4)) : '',
      sound: soundSince(),
    };
  },
  // The canvas as it stands, RGBA at its own size.
  canvasPixels() {
    const image = context.getImageData(0, 0, canvas.width, canvas.height);
    return { width: canvas.width, height: canvas.height, rgba: base64Of(new Uint8Array(image.data.buffer)) };
  },
  status() {
    return {
      loaded: program !== null,
      running,
      ended,
      exitCode,
      virtualMs: program ? program._amber_virtual_ms() : 0,
      framesShown: program ? program._amber_shown_count() : 0,
      framesDrawn,
      firstFrameAt,
      speaker: speakerReport,
      problems,
    };
  },
};
