// What every engine's page offers on top of its own few commands (open,
// evaluate, click, key, screenshot, close): waiting for a condition, reading
// a canvas as pixels; and the keys, named as the DOM names them, in the two
// forms the protocols want them.

// Each key: WebDriver's key value (its Unicode private-use code for the keys
// that print nothing), the DOM's code and the legacy key code (what
// Chromium's DevTools protocol wants).
const kSpecialKeys = {
  Enter: ['\uE007', 'Enter', 13], Escape: ['\uE00C', 'Escape', 27], Tab: ['\uE004', 'Tab', 9],
  Backspace: ['\uE003', 'Backspace', 8], ' ': [' ', 'Space', 32],
  ArrowLeft: ['\uE012', 'ArrowLeft', 37], ArrowUp: ['\uE013', 'ArrowUp', 38],
  ArrowRight: ['\uE014', 'ArrowRight', 39], ArrowDown: ['\uE015', 'ArrowDown', 40],
  PageUp: ['\uE00E', 'PageUp', 33], PageDown: ['\uE00F', 'PageDown', 34],
  Home: ['\uE011', 'Home', 36], End: ['\uE010', 'End', 35], Pause: ['\uE00B', 'Pause', 19],
  '.': ['.', 'Period', 190], ',': [',', 'Comma', 188],
};
for (let n = 1; n <= 12; ++n) kSpecialKeys[`F${n}`] = [String.fromCharCode(0xe031 + n - 1), `F${n}`, 111 + n];

export const kModifierKeys = {
  ctrl: { webdriver: '\uE009', cdpBit: 2, key: 'Control' },
  shift: { webdriver: '\uE008', cdpBit: 8, key: 'Shift' },
  alt: { webdriver: '\uE00A', cdpBit: 1, key: 'Alt' },
};

// A key as the DOM names it ('a', ' ', 'Enter', 'F1', ...): its forms.
export function describeKey(key) {
  const special = kSpecialKeys[key];
  if (special) return { key, webdriver: special[0], code: special[1], keyCode: special[2], printable: key.length === 1 };
  if (/^[a-z]$/i.test(key)) {
    return { key, webdriver: key, code: `Key${key.toUpperCase()}`, keyCode: key.toUpperCase().charCodeAt(0), printable: true };
  }
  if (/^[0-9]$/.test(key)) return { key, webdriver: key, code: `Digit${key}`, keyCode: key.charCodeAt(0), printable: true };
  throw new Error(`no such key here: ${JSON.stringify(key)}`);
}

// WebDriver's key actions (classic and BiDi alike) for one key press with
// modifiers held around it.
export function keyActions(key, modifiers = {}) {
  const k = describeKey(key);
  const held = Object.entries(kModifierKeys).filter(([name]) => modifiers[name]).map(([, m]) => m.webdriver);
  return [
    ...held.map((value) => ({ type: 'keyDown', value })),
    { type: 'keyDown', value: k.webdriver }, { type: 'keyUp', value: k.webdriver },
    ...held.reverse().map((value) => ({ type: 'keyUp', value })),
  ];
}

// Makes the expression's value (awaited) travel as JSON text, so that every
// protocol hands back plain data the same way.
export function asJsonExpression(expression) {
  return `(async () => { const v = await (${expression}); return v === undefined ? 'null' : JSON.stringify(v); })()`;
}

export class PageBase {
  // Polls `expression` until it is truthy and returns its value; throws
  // after `timeoutMs`, naming `what`.
  async waitFor(expression, { timeoutMs = 10000, intervalMs = 50, what = expression } = {}) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > until) throw new Error(`waited ${timeoutMs} ms in vain for ${what}`);
      await new Promise((r) => setTimeout(r, intervalMs));
    }
  }

  // Resolves once what the page has drawn so far has been presented: two
  // animation frames on (for drivers whose screenshot takes what the
  // compositor last put out, which may lag the page's own drawing).
  async presented() {
    await this.evaluate('new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))))');
  }

  // Waits until the document at `url` has loaded (for drivers whose
  // navigation may come back before the new document is the one shown).
  async loaded(url) {
    await this.waitFor(`location.href === ${JSON.stringify(new URL(url).href)} && document.readyState === 'complete'`,
                       { timeoutMs: 30000, what: `${url} to load` });
  }

  // The pixels of a canvas (the first that `selector` matches) as it stands,
  // RGBA at its own size, read through a 2D context (a WebGL canvas is drawn
  // into one first).
  async canvasPixels(selector = 'canvas') {
    const r = await this.evaluate(`(() => {
      const canvas = document.querySelector(${JSON.stringify(selector)});
      if (!canvas) throw new Error('no canvas matches ' + ${JSON.stringify(selector)});
      let context = canvas.getContext('2d');
      if (!context) {
        const copy = document.createElement('canvas');
        copy.width = canvas.width;
        copy.height = canvas.height;
        context = copy.getContext('2d');
        context.drawImage(canvas, 0, 0);
      }
      const bytes = new Uint8Array(context.getImageData(0, 0, canvas.width, canvas.height).data.buffer);
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return { width: canvas.width, height: canvas.height, rgba: btoa(text) };
    })()`);
    return { width: r.width, height: r.height, rgba: Buffer.from(r.rgba, 'base64') };
  }

  // Where the middle of the element `selector` matches is, in CSS pixels of
  // the viewport.
  async centreOf(selector) {
    const at = await this.evaluate(`(() => {
      const e = document.querySelector(${JSON.stringify(selector)});
      if (!e) throw new Error('no element matches ' + ${JSON.stringify(selector)});
      const r = e.getBoundingClientRect();
      return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };
    })()`);
    return at;
  }
}

// A process's end, or a deadline: resolves true when the process ended in time.
export function exitWithin(child, ms) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve(true);
    const timer = setTimeout(() => resolve(false), ms);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve(true);
    });
  });
}
