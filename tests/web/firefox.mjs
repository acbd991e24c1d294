// Headless Firefox (Debian's firefox-esr) driven through its built-in
// WebDriver BiDi server (--remote-debugging-port; no geckodriver), one JSON
// message per WebSocket text message. The WebSocket is Node's own where it
// has one (Node 22, or 20 with --experimental-websocket), else Debian's
// node-ws.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, delimiter } from 'node:path';

import { PageBase, asJsonExpression, keyActions, exitWithin } from './page_common.mjs';
import { startSoundServer } from './sound_server.mjs';

export function findFirefox() {
  if (process.env.FIREFOX) return process.env.FIREFOX;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['firefox-esr', 'firefox']) {
      const path = join(dir, name);
      if (existsSync(path)) return path;
    }
  }
  return null;
}

function webSocketClass() {
  if (typeof globalThis.WebSocket === 'function') return globalThis.WebSocket;
  try {
    return createRequire(import.meta.url)('/usr/share/nodejs/ws');
  } catch {
    return null;
  }
}

// Why Firefox cannot be driven here, or null.
export function firefoxProblem() {
  if (!findFirefox()) return 'no firefox-esr on PATH (set FIREFOX; scripts/install-deps.sh --web installs it)';
  if (!webSocketClass()) return 'no WebSocket client: Node without --experimental-websocket and no node-ws';
  return null;
}

// The profile's preferences, the counterparts of Chromium's flags: sound
// may start without a gesture; timers, animation frames and processes are
// not slowed down in a tab nobody looks at; nothing is fetched in the
// background, nothing is shown on a first start; no HTTP/3.
const kPreferences = {
  'media.autoplay.default': 0,
  'media.autoplay.blocking_policy': 0,
  'media.autoplay.block-webaudio': false,
  'media.block-autoplay-until-in-foreground': false,
  'dom.timeout.enable_budget_timer_throttling': false,
  'dom.min_background_timeout_value': 4,
  'dom.min_background_timeout_value_without_budget_throttling': 4,
  'dom.suspend_inactive.enabled': false,
  'dom.ipc.processPriorityManager.enabled': false,
  'layout.throttled_frame_rate': 60,
  'browser.shell.checkDefaultBrowser': false,
  'browser.startup.page': 0,
  'browser.aboutwelcome.enabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'toolkit.telemetry.reportingpolicy.firstRun': false,
  'app.update.disabledForTesting': true,
  'app.normandy.enabled': false,
  'messaging-system.rsexperimentloader.enabled': false,
  'extensions.update.enabled': false,
  'browser.safebrowsing.update.enabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'network.http.http3.enable': false,
  'browser.backup.enabled': false,
  'browser.backup.scheduled.enabled': false,
};

export async function launchFirefox() {
  const problem = firefoxProblem();
  if (problem) throw new Error(problem);
  const WebSocketClass = webSocketClass();
  // Without a sound device Firefox never starts an AudioContext: one of our
  // own unless the environment names a sound server.
  const sound = process.env.PULSE_SERVER ? { server: process.env.PULSE_SERVER } : await startSoundServer();
  const profile = mkdtempSync(join(tmpdir(), 'amber-firefox-'));
  writeFileSync(join(profile, 'user.js'),
                Object.entries(kPreferences).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`).join(''));
  const child = spawn(findFirefox(), ['--headless', '--no-remote', '--profile', profile, '--remote-debugging-port=0', 'about:blank'],
                      { stdio: ['ignore', 'pipe', 'pipe'], env: {
                        ...process.env, MOZ_CRASHREPORTER_DISABLE: '1', ...(sound.server ? { PULSE_SERVER: sound.server } : {}),
                      } });
  let log = '';
  const address = new Promise((resolve, reject) => {
    const look = (d) => {
      log = (log + d).slice(-8000);
      const m = /WebDriver BiDi listening on (ws:\/\/[^\s]+)/.exec(log);
      if (m) resolve(m[1]);
    };
    child.stdout.on('data', look);
    child.stderr.on('data', look);
    child.once('exit', (code) => reject(new Error(`firefox ended (${code}) before its WebDriver BiDi server listened: ${log}`)));
    setTimeout(() => reject(new Error(`firefox's WebDriver BiDi server did not listen within 60 s: ${log}`)), 60000).unref();
  });
  let url;
  try {
    url = await address;
  } catch (e) {
    child.kill('SIGKILL');
    await sound.close?.();
    rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
    throw e;
  }
  const socket = new WebSocketClass(`${url}/session`);
  await new Promise((resolve, reject) => {
    socket.onopen = resolve;
    socket.onerror = (e) => reject(new Error(`firefox's WebDriver BiDi socket: ${e.message ?? e}`));
  });
  const browser = new Browser(child, socket, profile, () => log);
  browser.sound = sound;
  browser.soundProblem = sound.problem ?? null;
  browser.services = sound.pid ? { 'sound server': [sound.pid] } : {};
  const { capabilities } = await browser.send('session.new', { capabilities: { alwaysMatch: { acceptInsecureCerts: false } } });
  browser.version = `${capabilities.browserName} ${capabilities.browserVersion}`;
  await browser.send('session.subscribe', { events: ['log.entryAdded'] });
  return browser;
}

class Browser {
  constructor(child, socket, profile, log) {
    this.name = 'firefox';
    this.child = child;
    this.socket = socket;
    this.profile = profile;
    this.log = log;
    this.nextId = 1;
    this.waiting = new Map();
    this.pages = new Map();  // browsing context id -> Page
    socket.onmessage = (event) => this.dispatch(JSON.parse(typeof event.data === 'string' ? event.data : event.data.toString()));
    socket.onclose = () => this.failAll('firefox closed its WebDriver BiDi socket');
    child.on('exit', (code) => this.failAll(`firefox ended (${code}): ${this.log()}`));
  }

  get pids() {
    return [this.child.pid];
  }

  failAll(why) {
    for (const { reject } of this.waiting.values()) reject(new Error(why));
    this.waiting.clear();
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const w = this.waiting.get(message.id);
      if (!w) return;
      this.waiting.delete(message.id);
      if (message.type === 'error') w.reject(new Error(`${w.method}: ${message.error}: ${message.message}`));
      else w.resolve(message.result);
      return;
    }
    if (message.method === 'log.entryAdded') {
      const page = this.pages.get(message.params.source?.context);
      if (page) page.consoleLines.push(message.params.text);
    }
  }

  send(method, params = {}) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }

  // A new tab in a user context of its own (its own cache and storage, so
  // that every page loads as on a first visit).
  async newPage() {
    const { userContext } = await this.send('browser.createUserContext');
    const { context } = await this.send('browsingContext.create', { type: 'tab', userContext });
    const page = new Page(this, context, userContext);
    this.pages.set(context, page);
    return page;
  }

  async close() {
    this.send('browser.close').catch(() => {});
    if (!(await exitWithin(this.child, 10000))) {
      this.child.kill('SIGKILL');
      await exitWithin(this.child, 5000);
    }
    try { this.socket.close(); } catch { /* already gone */ }
    await this.sound?.close?.();
    rmSync(this.profile, { recursive: true, force: true, maxRetries: 5 });
  }
}

class Page extends PageBase {
  constructor(browser, context, userContext) {
    super();
    this.browser = browser;
    this.context = context;
    this.userContext = userContext;
    this.consoleLines = [];
  }

  async goto(url) {
    await this.browser.send('browsingContext.navigate', { context: this.context, url, wait: 'complete' });
    await this.loaded(url);
  }

  async evaluate(expression) {
    const r = await this.browser.send('script.evaluate', {
      expression: asJsonExpression(expression), target: { context: this.context }, awaitPromise: true, resultOwnership: 'none',
    });
    if (r.type === 'exception') {
      const d = r.exceptionDetails;
      throw new Error(`in the page: ${d.exception?.value ?? d.text}${d.text && d.exception?.value ? ` (${d.text})` : ''}`);
    }
    return JSON.parse(r.result.value);
  }

  async click(selector) {
    const { x, y } = await this.centreOf(selector);
    await this.browser.send('input.performActions', {
      context: this.context,
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
        { type: 'pointerMove', x, y, origin: 'viewport' }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
      ] }],
    });
  }

  async key(key, modifiers = {}) {
    await this.browser.send('input.performActions', {
      context: this.context, actions: [{ type: 'key', id: 'keyboard', actions: keyActions(key, modifiers) }],
    });
  }

  async screenshot() {
    await this.presented();
    const { data } = await this.browser.send('browsingContext.captureScreenshot', { context: this.context });
    return Buffer.from(data, 'base64');
  }

  async setViewport(width, height) {
    await this.browser.send('browsingContext.setViewport', { context: this.context, viewport: { width, height } });
  }

  async close() {
    this.browser.pages.delete(this.context);
    await this.browser.send('browsingContext.close', { context: this.context });
    await this.browser.send('browser.removeUserContext', { userContext: this.userContext });
  }
}
