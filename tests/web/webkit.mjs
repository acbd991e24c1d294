// WebKitGTK's MiniBrowser driven by WebKitWebDriver (Debian's
// webkit2gtk-driver and libwebkit2gtk-4.1-0) through classic WebDriver over
// HTTP, on an X server of its own (Xvfb, which picks a free display number
// and says it on a descriptor). The automation session is ephemeral: no
// cache or storage outlives it.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, delimiter } from 'node:path';

import { PageBase, asJsonExpression, keyActions, exitWithin } from './page_common.mjs';

function onPath(names) {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of names) {
      const path = join(dir, name);
      if (existsSync(path)) return path;
    }
  }
  return null;
}

// MiniBrowser ships inside libwebkit2gtk-4.1-0, in the library's own folder.
export function findMiniBrowser() {
  if (process.env.MINIBROWSER) return process.env.MINIBROWSER;
  for (const path of ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
                      '/usr/libexec/webkit2gtk-4.1/MiniBrowser']) {
    if (existsSync(path)) return path;
  }
  return null;
}

// Why WebKit cannot be driven here, or null.
export function webkitProblem() {
  if (!onPath(['WebKitWebDriver'])) return 'no WebKitWebDriver on PATH (Debian\'s webkit2gtk-driver; scripts/install-deps.sh --web)';
  if (!findMiniBrowser()) return 'no MiniBrowser (Debian\'s libwebkit2gtk-4.1-0; set MINIBROWSER)';
  if (!onPath(['Xvfb'])) return 'no Xvfb to give it a display (Debian\'s xvfb; scripts/install-deps.sh)';
  return null;
}

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// An X server of our own: resolves with { child, display }.
async function startXvfb() {
  const child = spawn(onPath(['Xvfb']), ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-noreset'],
                      { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log = (log + d).slice(-4000); });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    child.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    child.once('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${log}`)));
    setTimeout(() => reject(new Error(`Xvfb did not start within 20 s: ${log}`)), 20000).unref();
  });
  return { child, display };
}

export async function launchWebKit() {
  const problem = webkitProblem();
  if (problem) throw new Error(problem);
  const home = mkdtempSync(join(tmpdir(), 'amber-webkit-'));
  // A display of its own, whatever DISPLAY says: nothing of the user's
  // desktop is touched, and its X server's time can be counted.
  const xvfb = await startXvfb();
  const display = xvfb.display;
  const port = await freePort();
  const env = {
    ...process.env, DISPLAY: display, GDK_BACKEND: 'x11', HOME: home, XDG_RUNTIME_DIR: home,
    XDG_CACHE_HOME: join(home, 'cache'), XDG_DATA_HOME: join(home, 'data'), NO_AT_BRIDGE: '1',
  };
  delete env.WAYLAND_DISPLAY;
  const child = spawn(onPath(['WebKitWebDriver']), [`--port=${port}`], { stdio: ['ignore', 'pipe', 'pipe'], env });
  let log = '';
  const keep = (d) => { log = (log + d).slice(-8000); };
  child.stdout.on('data', keep);
  child.stderr.on('data', keep);
  const browser = new Browser(child, xvfb, `http://127.0.0.1:${port}`, home, () => log);
  try {
    // The driver answers once it listens.
    for (let i = 0; ; ++i) {
      try {
        await fetch(`${browser.base}/status`);
        break;
      } catch (e) {
        if (child.exitCode !== null || i > 200) throw new Error(`WebKitWebDriver did not listen: ${e.message}: ${log}`);
        await new Promise((r) => setTimeout(r, 50));
      }
    }
    const session = await browser.command('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': {
        binary: findMiniBrowser(), args: ['--automation', '--autoplay-policy=allow'],
      } } },
    });
    browser.session = session.sessionId;
    browser.version = `${session.capabilities.browserName} ${session.capabilities.browserVersion}`;
    await browser.command('POST', `/session/${browser.session}/timeouts`, { script: 600000, pageLoad: 120000 });
    browser.firstWindow = await browser.command('GET', `/session/${browser.session}/window`);
    browser.currentWindow = browser.firstWindow;
  } catch (e) {
    await browser.close();
    throw e;
  }
  return browser;
}

class Browser {
  constructor(child, xvfb, base, home, log) {
    this.name = 'webkit';
    this.child = child;
    this.xvfb = xvfb;
    this.base = base;
    this.home = home;
    this.log = log;
    this.session = null;
    this.soundProblem = null;  // GStreamer plays into a sink of its own when there is no device
    this.queue = Promise.resolve();
  }

  // The driver and what it started (MiniBrowser and WebKit's processes);
  // the X server is counted apart (services).
  get pids() {
    return [this.child.pid];
  }

  get services() {
    return this.xvfb ? { 'X server': [this.xvfb.child.pid] } : {};
  }

  // One WebDriver command; its value, or an error with WebDriver's message.
  async command(method, path, body = undefined) {
    const response = await fetch(`${this.base}${path}`, {
      method, headers: body === undefined ? {} : { 'Content-Type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    let reply;
    try {
      reply = JSON.parse(text);
    } catch {
      throw new Error(`${method} ${path}: HTTP ${response.status}: ${text.slice(0, 500)}`);
    }
    if (!response.ok || reply.value?.error) {
      throw new Error(`${method} ${path}: ${reply.value?.error}: ${reply.value?.message}`);
    }
    return reply.value;
  }

  // Commands go to the window in front; a page's commands are queued so
  // that each is sent after its window is brought there.
  inWindow(handle, run) {
    const next = this.queue.then(async () => {
      if (this.currentWindow !== handle) {
        await this.command('POST', `/session/${this.session}/window`, { handle });
        this.currentWindow = handle;
      }
      return run(`/session/${this.session}`);
    });
    this.queue = next.catch(() => {});
    return next;
  }

  // A new window (not a tab, which would be hidden behind the first).
  async newPage() {
    const { handle } = await this.inWindow(this.firstWindow, (s) => this.command('POST', `${s}/window/new`, { type: 'window' }));
    return new Page(this, handle);
  }

  async close() {
    if (this.session) await this.command('DELETE', `/session/${this.session}`).catch(() => {});
    this.child.kill('SIGTERM');
    if (!(await exitWithin(this.child, 5000))) {
      this.child.kill('SIGKILL');
      await exitWithin(this.child, 5000);
    }
    if (this.xvfb) {
      this.xvfb.child.kill('SIGTERM');
      await exitWithin(this.xvfb.child, 5000);
    }
    rmSync(this.home, { recursive: true, force: true, maxRetries: 5 });
  }
}

class Page extends PageBase {
  constructor(browser, handle) {
    super();
    this.browser = browser;
    this.handle = handle;
    this.consoleLines = [];  // WebDriver classic does not pass them on
  }

  run(method, path, body) {
    return this.browser.inWindow(this.handle, (s) => this.browser.command(method, `${s}${path}`, body));
  }

  async goto(url) {
    await this.run('POST', '/url', { url });
    await this.loaded(url);
  }

  async evaluate(expression) {
    const r = await this.run('POST', '/execute/async', {
      script: `const done = arguments[arguments.length - 1];
        ${asJsonExpression(expression)}.then((json) => done({ json }), (e) => done({ error: String(e && e.stack ? e + '\\n' + e.stack : e) }));`,
      args: [],
    });
    if (r.error !== undefined) throw new Error(`in the page: ${r.error}`);
    return JSON.parse(r.json);
  }

  async click(selector) {
    const element = await this.run('POST', '/element', { using: 'css selector', value: selector });
    await this.run('POST', `/element/${Object.values(element)[0]}/click`, {});
  }

  async key(key, modifiers = {}) {
    await this.run('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: keyActions(key, modifiers) }] });
    await this.run('DELETE', '/actions');
  }

  async screenshot() {
    await this.presented();
    return Buffer.from(await this.run('GET', '/screenshot'), 'base64');
  }

  async setViewport(width, height) {
    // Classic WebDriver sizes the window, not the viewport: the window's
    // frame is measured and added.
    const inner = await this.evaluate('({ w: window.innerWidth, h: window.innerHeight })');
    const outer = await this.run('GET', '/window/rect');
    await this.run('POST', '/window/rect', { width: width + outer.width - inner.w, height: height + outer.height - inner.h });
    // The window takes its new size a moment later, and never below its
    // toolbar's width.
    const until = Date.now() + 3000;
    for (;;) {
      const now = await this.evaluate('({ w: window.innerWidth, h: window.innerHeight })');
      if (now.w === width && now.h === height) return;
      if (Date.now() > until) {
        throw new Error(`MiniBrowser's window gives a ${now.w}x${now.h} viewport, not ${width}x${height} (it is no narrower than its toolbar)`);
      }
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  async close() {
    await this.run('DELETE', '/window');
    this.browser.currentWindow = null;
  }
}
