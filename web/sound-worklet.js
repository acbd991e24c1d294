// The emulated PC's speaker: plays the FM chip's samples as the page hands
// them over, one message (an Int16Array, mono) per refresh of the emulated
// display. The audio context runs at the chip's own rate, so the samples go
// out one for one.
//
// Little is kept: playing starts (and restarts after running dry) once
// kStartMs is buffered, and anything beyond kMostMs is dropped, oldest first,
// so that the sound is never more than about 50 ms behind the picture. The
// page's clock (which paces the run) and the audio device's drift apart a
// little, so the samples are played a hair faster or slower (at most
// kMostNudge) to keep about kTargetMs buffered.
const kStartMs = 25;
const kTargetMs = 30;
const kMostMs = 50;
const kMostNudge = 0.002;
const kReportEverySamples = sampleRate;  // once a second

class ChipSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.ring = new Float32Array(Math.ceil(sampleRate * kMostMs / 1000) + 8192);
    this.read = 0;
    this.count = 0;
    this.start = Math.round(sampleRate * kStartMs / 1000);
    this.target = Math.round(sampleRate * kTargetMs / 1000);
    this.between = 0;  // how far playing is between ring[read] and the sample after it
    this.most = Math.round(sampleRate * kMostMs / 1000);
    this.playing = false;
    this.underruns = 0;
    this.dropped = 0;
    this.played = 0;
    this.sinceReport = 0;
    this.spoken = false;  // the first block is reported at once: the device plays
    this.port.onmessage = (e) => this.take(e.data);
  }

  take(samples) {
    const ring = this.ring;
    for (let i = 0; i < samples.length; ++i) {
      if (this.count === ring.length) this.drop(1);
      ring[(this.read + this.count) % ring.length] = samples[i] / 32768;
      ++this.count;
    }
    if (this.count > this.most) this.drop(this.count - this.most);
  }

  drop(n) {
    this.read = (this.read + n) % this.ring.length;
    this.count -= n;
    this.dropped += n;
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (!this.playing && this.count >= this.start) this.playing = true;
    let i = 0;
    if (this.playing) {
      const ring = this.ring;
      const off = (this.count - this.target) / this.target;
      const step = 1 + Math.max(-kMostNudge, Math.min(kMostNudge, off * 4 * kMostNudge));
      for (; i < out.length && this.count >= 2; ++i) {
        const a = ring[this.read];
        out[i] = a + (ring[(this.read + 1) % ring.length] - a) * this.between;
        this.between += step;
        while (this.between >= 1) {
          this.between -= 1;
          this.read = (this.read + 1) % ring.length;
          --this.count;
          ++this.played;
        }
      }
      if (i < out.length) {
        ++this.underruns;
        this.playing = false;
      }
    }
    out.fill(0, i);
    this.sinceReport += out.length;
    if (this.sinceReport >= kReportEverySamples || !this.spoken) {
      this.spoken = true;
      this.sinceReport = 0;
      this.port.postMessage({ played: this.played, underruns: this.underruns, dropped: this.dropped,
                              bufferedMs: this.count * 1000 / sampleRate });
    }
    return true;
  }
}

registerProcessor('chip-sound', ChipSound);
