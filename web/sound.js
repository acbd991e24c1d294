// The PC's speaker in the page: an AudioContext at the FM chip's own rate
// with the worklet of sound-worklet.js, and a gain for the volume and mute.
//
// Browsers start sound only from a gesture of the user's, so start() is
// called from one; what cannot work is said through `onProblem` in words,
// and the demo then plays on in silence: no AudioContext or AudioWorklet
// (old browsers, and pages served over plain http from another machine,
// which browsers give no worklet), or no sound device (the worklet never
// asks for samples: no word from it within a second).
export const kChipRate = 49716;
const kNoWordWithinMs = 1000;

// Browsers give a page served over plain http from another machine neither
// an AudioWorklet nor a service worker.
export const kInsecure = 'Sound and offline play need https or localhost: this page came over plain http from another machine. The demo plays, in silence; serve it over https, or open it on the machine that serves it.';

export class Speaker {
  constructor({ onProblem = () => {}, onReport = () => {} } = {}) {
    this.onProblem = onProblem;
    this.onReport = onReport;
    this.audio = null;
    this.node = null;
    this.gain = null;
    this.starting = null;
    this.state = 'off';    // off, starting, playing, silent
    this.report = null;    // the worklet's latest report
    this.volume = 1;
    this.muted = false;
    this.held = false;     // suspended while the player is paused or ended
  }

  // Whether this browser can play the sound here at all, and if not why.
  static problem() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!window.isSecureContext) return kInsecure;
    if (typeof Context !== 'function') return 'This browser has no Web Audio: the demo plays in silence.';
    if (typeof AudioWorkletNode !== 'function' || !('audioWorklet' in Context.prototype)) {
      return 'This browser cannot play the sound here (it has no AudioWorklet): the demo plays in silence. A current Firefox, Chrome or Safari plays it with sound.';
    }
    return null;
  }

  // Starts the sound; at most once, however many gestures come while it starts.
  start() {
    if (this.starting) return this.starting;
    this.state = 'starting';
    this.starting = this.open().catch((e) => {
      this.state = 'silent';
      this.onProblem(`No sound: ${e.message}. The demo plays on in silence.`);
    });
    return this.starting;
  }

  async open() {
    const problem = Speaker.problem();
    if (problem) {
      this.state = 'silent';
      this.onProblem(problem);
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    const audio = new Context({ sampleRate: kChipRate, latencyHint: 'interactive' });
    this.audio = audio;
    await audio.audioWorklet.addModule('sound-worklet.js');
    const node = new AudioWorkletNode(audio, 'chip-sound', { numberOfInputs: 0, outputChannelCount: [1] });
    const gain = audio.createGain();
    let heard = false;
    node.port.onmessage = (e) => {
      heard = true;
      this.report = e.data;
      this.onReport(e.data);
    };
    node.connect(gain).connect(audio.destination);
    this.node = node;
    this.gain = gain;
    this.applyGain();
    if (this.held) await audio.suspend();
    else await audio.resume();
    this.state = 'playing';
    if (!this.held) this.expectWord(() => heard);
  }

  // The worklet says a word at its first block of sound; none within a
  // second of playing means no device plays it.
  expectWord(heard) {
    setTimeout(() => {
      if (heard() || this.held || this.state !== 'playing') return;
      this.state = 'silent';
      this.onProblem('No sound device answered: the demo plays on in silence. Check the sound output of this computer, then reload the page.');
    }, kNoWordWithinMs);
  }

  // Samples of the chip (an Int16Array the speaker may keep).
  play(samples) {
    if (this.node) this.node.port.postMessage(samples, [samples.buffer]);
  }

  // Paused or ended: the context stops (and costs nothing); playing again: on.
  hold(held) {
    if (this.held === held) return;
    this.held = held;
    if (!this.audio) return;
    if (held) this.audio.suspend().catch(() => {});
    else this.audio.resume().catch(() => {});
  }

  setVolume(volume) {
    this.volume = volume;
    this.applyGain();
  }

  setMuted(muted) {
    this.muted = muted;
    this.applyGain();
  }

  applyGain() {
    if (!this.gain) return;
    // Squared, so that the slider's middle sounds about half as loud.
    this.gain.gain.value = this.muted ? 0 : this.volume * this.volume;
  }
}
