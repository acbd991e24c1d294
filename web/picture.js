// The emulated screen on the page's canvas, sharp at any size.
//
// The picture fills the room it has at 4:3, measured in device pixels (a
// display scale of 1.25 makes an 800x600 CSS box 1000x750 real pixels), and
// is scaled in each axis on its own:
//   - where the box is at least the mode's size: by the largest whole number n
//     that fits, nearest (every pixel an n-wide block), then to the box with
//     linear filtering, which only ever blends the edge of two blocks;
//   - where the box is smaller (720x400 text in a 640x480 box): by area
//     averaging straight to the box, so that no source column or row is lost.
// With "whole pixels" chosen the box is the largest whole multiple of 640x480
// that fits (or the fit, where none does).
//
// The canvas holds the picture after the whole-number (and averaging) steps;
// the last, linear step is the browser's own, which shows the canvas at the
// box's size with linear filtering while it composes the page anyway: no
// pass of ours goes over the box. Only what changed is redone: the rows of
// the picture that differ from the previous one are put and scaled.

// How output pixel j of an axis of `to` pixels covers the `from` pixels of
// the source (from > to): for each j, the first source pixel and the weights
// of it and the ones after it, summing to 1.
function areaWeights(from, to) {
  const spans = [];
  const step = from / to;
  for (let j = 0; j < to; ++j) {
    const a = j * step;
    const b = (j + 1) * step;
    let first = -1;
    const weights = [];
    for (let k = Math.floor(a); k < b && k < from; ++k) {
      const overlap = Math.min(b, k + 1) - Math.max(a, k);
      if (overlap <= 1e-9) continue;  // a rounding sliver at an end
      if (first < 0) first = k;
      weights.push(overlap / step);
    }
    spans.push({ first, weights });
  }
  return spans;
}

// The same spans packed for the averaging loops: output pixel j starts at
// source pixel first[j] and takes count[j] of them, with the weights at
// weights[j * most ...] (`most`: the largest count).
function packedSpans(spans) {
  const most = Math.max(...spans.map((s) => s.weights.length));
  const first = new Int32Array(spans.length);
  const count = new Int32Array(spans.length);
  const weights = new Float64Array(spans.length * most);
  spans.forEach((s, j) => {
    first[j] = s.first;
    count[j] = s.weights.length;
    weights.set(s.weights, j * most);
  });
  return { first, count, weights, most };
}

// A plan for one axis: mode size `mode`, box size `box`.
function axisPlan(mode, box) {
  if (box < mode) return { down: true, reduced: box, n: 1, inter: box, spans: packedSpans(areaWeights(mode, box)) };
  const n = Math.max(1, Math.floor(box / mode));
  return { down: false, reduced: mode, n, inter: mode * n, spans: null };
}

// The 4:3 box for `width` x `height` device pixels of room.
export function boxFor(width, height, wholeMultiples) {
  if (wholeMultiples) {
    const k = Math.floor(Math.min(width / 640, height / 480));
    if (k >= 1) return { width: 640 * k, height: 480 * k };
  }
  const unit = Math.max(1, Math.floor(Math.min(width / 4, height / 3)));
  return { width: 4 * unit, height: 3 * unit };
}

function canvas2d(width, height) {
  const c = document.createElement('canvas');
  c.width = width;
  c.height = height;
  return { canvas: c, context: c.getContext('2d', { alpha: false }) };
}

export class Picture {
  // `stage`: the element whose room the picture fills; `canvas`: the one shown.
  constructor(stage, canvas) {
    this.stage = stage;
    this.canvas = canvas;
    this.context = canvas.getContext('2d', { alpha: false });
    this.wholeMultiples = false;
    this.box = { width: 0, height: 0 };  // device pixels
    this.width = 0;          // the mode's size of the picture shown
    this.height = 0;
    this.pixels = null;      // its RGBA, a copy
    this.plan = null;        // how each axis goes to the box, and the canvases on the way
    this.draws = 0;          // pictures drawn
    this.rowsPut = 0;        // rows of the picture put into the canvases
    this.layout();
    const again = () => this.layout();
    if (typeof ResizeObserver === 'function') new ResizeObserver(again).observe(stage);
    window.addEventListener('resize', again);
    document.addEventListener('fullscreenchange', again);
    this.watchPixelRatio();
  }

  // A change of the display's scale (zoom, another screen) changes no CSS size.
  watchPixelRatio() {
    const query = matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
    query.addEventListener('change', () => { this.layout(); this.watchPixelRatio(); }, { once: true });
  }

  setWholeMultiples(on) {
    this.wholeMultiples = on;
    this.layout();
  }

  // Sizes the box to the room in device pixels, and draws the picture afresh
  // when that changed.
  layout() {
    const ratio = window.devicePixelRatio || 1;
    const room = { width: Math.floor(this.stage.clientWidth * ratio), height: Math.floor(this.stage.clientHeight * ratio) };
    if (room.width < 4 || room.height < 3) return;
    const box = boxFor(room.width, room.height, this.wholeMultiples);
    const cssWidth = `${box.width / ratio}px`;
    const cssHeight = `${box.height / ratio}px`;
    if (this.canvas.style.width !== cssWidth) this.canvas.style.width = cssWidth;
    if (this.canvas.style.height !== cssHeight) this.canvas.style.height = cssHeight;
    if (box.width === this.box.width && box.height === this.box.height) return;
    this.box = box;
    this.plan = null;
    if (this.pixels) this.redraw(0, this.height - 1);
  }

  // Shows a picture: `rgba` (any Uint8Array-like view, read at once) of
  // `width` x `height` at the mode's size.
  show(rgba, width, height) {
    const length = width * height * 4;
    if (width !== this.width || height !== this.height || !this.pixels) {
      this.width = width;
      this.height = height;
      this.pixels = new Uint8ClampedArray(length);
      this.pixels.set(rgba.subarray(0, length));
      this.plan = null;
      this.redraw(0, height - 1);
      return;
    }
    // The rows that differ, compared four bytes at a time.
    const now = new Uint32Array(rgba.buffer, rgba.byteOffset, width * height);
    const was = new Uint32Array(this.pixels.buffer);
    let first = -1;
    let last = -1;
    for (let y = 0; y < height; ++y) {
      const row = y * width;
      for (let x = 0; x < width; ++x) {
        if (now[row + x] !== was[row + x]) {
          if (first < 0) first = y;
          last = y;
          break;
        }
      }
    }
    if (first < 0) return;
    this.pixels.set(rgba.subarray(first * width * 4, (last + 1) * width * 4), first * width * 4);
    this.redraw(first, last);
  }

  // The canvases for a mode in a box: the canvas shown is as large as the
  // whole-number steps make it; where they are by one in both axes the
  // picture goes straight into it, else through a canvas at the mode's size
  // (or the averaged size).
  makePlan() {
    const x = axisPlan(this.width, this.box.width);
    const y = axisPlan(this.height, this.box.height);
    const averaged = x.down || y.down;
    const scaled = x.n > 1 || y.n > 1;
    if (this.canvas.width !== x.inter || this.canvas.height !== y.inter) {
      this.canvas.width = x.inter;
      this.canvas.height = y.inter;
    }
    this.context.imageSmoothingEnabled = false;
    this.plan = {
      x,
      y,
      averaged: averaged ? new ImageData(x.reduced, y.reduced) : null,
      // The rows of the picture averaged in x (or not, where x goes up),
      // every row kept: a change redoes only its own rows.
      wide: averaged ? new Float32Array(x.reduced * this.height * 3) : null,
      // One output row of the average in y, added up.
      sums: y.down ? new Float64Array(x.reduced * 3) : null,
      // Where the picture (averaged or not) is put before the whole-number step.
      put: scaled ? canvas2d(x.reduced, y.reduced) : { canvas: this.canvas, context: this.context },
      scaled,
    };
  }

  // Redraws what rows first..last of the picture reach.
  redraw(first, last) {
    if (this.width === 0 || this.box.width === 0) return;
    if (!this.plan) this.makePlan();
    const { x, y, put, scaled } = this.plan;
    let top = first;
    let bottom = last + 1;
    if (this.plan.averaged) {
      // An average over y spreads a row over its neighbours': the output
      // rows that take any of rows first..last.
      ({ top, bottom } = this.areaAverage(first, last));
      put.context.putImageData(this.plan.averaged, 0, 0, 0, top, x.reduced, bottom - top);
    } else {
      const rows = new ImageData(this.pixels.subarray(first * this.width * 4, (last + 1) * this.width * 4), this.width, last - first + 1);
      put.context.putImageData(rows, 0, first);
    }
    this.rowsPut += last - first + 1;
    if (scaled) {
      this.context.drawImage(put.canvas, 0, top, x.reduced, bottom - top, 0, top * y.n, x.inter, (bottom - top) * y.n);
    }
    ++this.draws;
  }

  // Area-averages rows first..last of the picture into the averaged image,
  // in the axes that go down (each axis on its own: x, then y); returns the
  // output rows top..bottom (bottom past the last) that changed.
  areaAverage(first, last) {
    const { x, y, wide, sums } = this.plan;
    const { width, pixels } = this;
    const outWidth = x.reduced;
    const out = this.plan.averaged.data;
    // x first: rows first..last, three floats a pixel.
    if (!x.down) {
      for (let row = first; row <= last; ++row) {
        for (let i = 0, src = row * width * 4, dst = row * outWidth * 3; i < width; ++i, src += 4, dst += 3) {
          wide[dst] = pixels[src];
          wide[dst + 1] = pixels[src + 1];
          wide[dst + 2] = pixels[src + 2];
        }
      }
    } else {
      const { first: from, count, weights, most } = x.spans;
      for (let row = first; row <= last; ++row) {
        const src = row * width * 4;
        for (let j = 0, dst = row * outWidth * 3; j < outWidth; ++j, dst += 3) {
          const at = j * most;
          let p = src + from[j] * 4;
          let weight = weights[at];
          let red = pixels[p] * weight;
          let green = pixels[p + 1] * weight;
          let blue = pixels[p + 2] * weight;
          for (let w = 1, n = count[j]; w < n; ++w) {
            p += 4;
            weight = weights[at + w];
            red += pixels[p] * weight;
            green += pixels[p + 1] * weight;
            blue += pixels[p + 2] * weight;
          }
          wide[dst] = red;
          wide[dst + 1] = green;
          wide[dst + 2] = blue;
        }
      }
    }
    // Then y, or the rows as they are.
    if (!y.down) {
      for (let row = first; row <= last; ++row) {
        for (let j = 0, src = row * outWidth * 3, dst = row * outWidth * 4; j < outWidth; ++j, src += 3, dst += 4) {
          out[dst] = wide[src];
          out[dst + 1] = wide[src + 1];
          out[dst + 2] = wide[src + 2];
          out[dst + 3] = 255;
        }
      }
      return { top: first, bottom: last + 1 };
    }
    const { first: from, count, weights, most } = y.spans;
    let top = -1;
    let bottom = 0;
    for (let r = 0; r < y.reduced; ++r) {
      if (from[r] > last || from[r] + count[r] <= first) continue;
      if (top < 0) top = r;
      bottom = r + 1;
      const size = outWidth * 3;
      const weight = weights[r * most];
      for (let i = 0, s = from[r] * size; i < size; ++i) sums[i] = wide[s + i] * weight;
      for (let w = 1; w < count[r]; ++w) {
        const weight = weights[r * most + w];
        for (let i = 0, s = (from[r] + w) * size; i < size; ++i) sums[i] += wide[s + i] * weight;
      }
      for (let j = 0, src = 0, dst = r * outWidth * 4; j < outWidth; ++j, src += 3, dst += 4) {
        out[dst] = sums[src];
        out[dst + 1] = sums[src + 1];
        out[dst + 2] = sums[src + 2];
        out[dst + 3] = 255;
      }
    }
    return { top: Math.max(0, top), bottom };
  }

  // The picture shown, at the mode's size, RGBA.
  modePixels() {
    return { width: this.width, height: this.height, rgba: this.pixels ? new Uint8Array(this.pixels.buffer.slice(0)) : new Uint8Array(0) };
  }

  // The canvas's own pixels (before the browser's linear step) and the box it
  // is shown in, in device pixels.
  canvasPixels() {
    const image = this.context.getImageData(0, 0, this.canvas.width, this.canvas.height);
    return { width: this.canvas.width, height: this.canvas.height, box: this.box, rgba: new Uint8Array(image.data.buffer) };
  }
}
