// Headless Chromium driven through its DevTools protocol over a pipe
// (--remote-debugging-pipe: file descriptors 3 and 4, one JSON message per
// NUL-terminated chunk), so that no port and no WebSocket client is needed.
// Its pages offer the engines' common commands (engines.mjs) and, beside
// them, send(method, params) for anything else of the protocol.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, delimiter } from 'node:path';

import { PageBase, describeKey, kModifierKeys, exitWithin } from './page_common.mjs';

// Chromium on PATH (Debian's `chromium`), or where CHROMIUM says.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const path = join(dir, name);
      if (existsSync(path)) return path;
    }
  }
  return null;
}

export async function launchChromium() {
  const executable = findChromium();
  if (!executable) throw new Error('no chromium on PATH (set CHROMIUM)');
  const profile = mkdtempSync(join(tmpdir(), 'amber-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`, '--remote-debugging-pipe',
    // The page's run must not be slowed down while nobody looks at it.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--autoplay-policy=no-user-gesture-required',
    'about:blank',
  ];
  // Chromium's sandbox does not start as root; nobody else needs it off.
  if (process.getuid?.() === 0) args.unshift('--no-sandbox');
  const child = spawn(executable, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log = (log + d).slice(-4000); });
  const browser = new Browser(child, child.stdio[3], child.stdio[4], () => log);
  browser.profile = profile;
  const { product } = await browser.send('Browser.getVersion');
  browser.version = product.replace('/', ' ');
  return browser;
}

class Browser {
  constructor(child, toBrowser, fromBrowser, log) {
    this.name = 'chromium';
    this.soundProblem = null;
    this.child = child;
    this.toBrowser = toBrowser;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.log = log;
    let pending = '';
    fromBrowser.on('data', (chunk) => {
      pending += chunk.toString('utf8');
      let end;
      while ((end = pending.indexOf('\0')) >= 0) {
        const message = JSON.parse(pending.slice(0, end));
        pending = pending.slice(end + 1);
        this.dispatch(message);
      }
    });
    child.on('exit', (code) => {
      for (const { reject } of this.waiting.values()) reject(new Error(`chromium ended (${code}): ${this.log()}`));
      this.waiting.clear();
    });
  }

  // The browser's first process; the others are its descendants.
  get pids() {
    return [this.child.pid];
  }

  // Processes it needs beside its own: none (headless, its sound goes to a
  // fake device of its own when there is no card).
  get services() {
    return {};
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const w = this.waiting.get(message.id);
      if (!w) return;
      this.waiting.delete(message.id);
      if (message.error) w.reject(new Error(`${w.method}: ${message.error.message}`));
      else w.resolve(message.result);
      return;
    }
    for (const l of this.listeners) l(message);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      this.toBrowser.write(JSON.stringify(message) + '\0');
    });
  }

  // Resolves with the first event called `method` (of the session) that `test` accepts.
  event(method, sessionId, test = () => true) {
    return new Promise((resolve) => {
      const listener = (m) => {
        if (m.method === method && m.sessionId === sessionId && test(m.params)) {
          this.listeners.splice(this.listeners.indexOf(listener), 1);
          resolve(m.params);
        }
      };
      this.listeners.push(listener);
    });
  }

  // A new tab in a context of its own (its own cache and storage, so that
  // every page loads as on a first visit), attached: returns a Page.
  async newPage() {
    const { browserContextId } = await this.send('Target.createBrowserContext');
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank', browserContextId });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId, browserContextId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    page.consoleLines = [];
    this.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.consoleAPICalled')
        page.consoleLines.push(m.params.args.map((a) => a.value ?? a.description).join(' '));
      if (m.method === 'Runtime.exceptionThrown')
        page.consoleLines.push(`exception: ${m.params.exceptionDetails.exception?.description ?? m.params.exceptionDetails.text}`);
    });
    return page;
  }

  // Closes the browser, waits for it to be gone, removes its profile.
  async close() {
    this.send('Browser.close').catch(() => {});
    if (!(await exitWithin(this.child, 5000))) {
      this.child.kill('SIGKILL');
      await exitWithin(this.child, 5000);
    }
    rmSync(this.profile, { recursive: true, force: true, maxRetries: 5 });
  }
}

class Page extends PageBase {
  constructor(browser, sessionId, targetId, browserContextId) {
    super();
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.browserContextId = browserContextId;
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  async goto(url) {
    const loaded = this.browser.event('Page.loadEventFired', this.sessionId);
    await this.send('Page.navigate', { url });
    await loaded;
  }

  // Evaluates an expression in the page, awaiting a promise; returns its value.
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) {
      throw new Error(`in the page: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
    }
    return r.result.value;
  }

  // A click of the left button at the middle of the element `selector` matches.
  async click(selector) {
    const at = await this.centreOf(selector);
    for (const type of ['mousePressed', 'mouseReleased'])
      await this.send('Input.dispatchMouseEvent', { type, x: at.x, y: at.y, button: 'left', clickCount: 1 });
  }

  // One press of `key` (as the DOM names it: 'a', ' ', 'Enter', 'F1'),
  // with { ctrl, shift, alt } held.
  async key(key, modifiers = {}) {
    const k = describeKey(key);
    const bits = Object.entries(kModifierKeys).reduce((n, [name, m]) => n | (modifiers[name] ? m.cdpBit : 0), 0);
    const text = k.printable && !modifiers.ctrl && !modifiers.alt ? { text: key } : {};
    await this.send('Input.dispatchKeyEvent', { type: 'keyDown', modifiers: bits, code: k.code, key, windowsVirtualKeyCode: k.keyCode, ...text });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', modifiers: bits, code: k.code, key, windowsVirtualKeyCode: k.keyCode });
  }

  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  async setViewport(width, height) {
    await this.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 0, mobile: false });
  }

  // Closes the tab and its browser context.
  async close() {
    await this.browser.send('Target.closeTarget', { targetId: this.targetId });
    await this.browser.send('Target.disposeBrowserContext', { browserContextId: this.browserContextId });
  }
}
