// The browser engines the page is tested in, behind one small interface:
//
//   const browser = await launchEngine('firefox');   // 'chromium' | 'firefox' | 'webkit'
//   browser.name, browser.version, browser.pids      // the processes it started
//   const page = await browser.newPage();            // a fresh tab, as on a first visit
//   await page.goto(url);                            // resolves once the page has loaded
//   await page.evaluate('amberTest.runTo(9000)');    // an expression, awaited; its value as JSON gives it
//   await page.waitFor('amberTest.status().ended', { timeoutMs, what });
//   await page.canvasPixels('#screen');              // { width, height, rgba: Buffer }
//   await page.click('#start');  await page.key('c', { ctrl: true });
//   await page.screenshot();                         // PNG bytes
//   await page.setViewport(800, 600);  await page.close();  await browser.close();
//   await measureCpu(browser.pids, 4000);            // per cent of a core, by kind of process
//
// Chromium is driven through its DevTools protocol over a pipe, Firefox
// through its built-in WebDriver BiDi, WebKitGTK through WebKitWebDriver
// (classic WebDriver) on an X server of its own. AMBER_ENGINES (say
// "chromium,firefox") limits the engines the tests use; an engine that
// cannot run here is skipped with its reason printed.
import { findChromium, launchChromium } from './chromium.mjs';
import { firefoxProblem, launchFirefox } from './firefox.mjs';
import { webkitProblem, launchWebKit } from './webkit.mjs';

import { processTree } from './processes.mjs';

export { measureCpu, formatCpu, processTree } from './processes.mjs';

export const kEngineNames = ['chromium', 'firefox', 'webkit'];

const kEngines = {
  chromium: { problem: () => (findChromium() ? null : 'no chromium on PATH (set CHROMIUM)'), launch: launchChromium },
  firefox: { problem: firefoxProblem, launch: launchFirefox },
  webkit: { problem: webkitProblem, launch: launchWebKit },
};

// The engines asked for (AMBER_ENGINES, else all three).
export function enginesWanted() {
  const asked = (process.env.AMBER_ENGINES || kEngineNames.join(',')).split(',').map((s) => s.trim()).filter(Boolean);
  for (const name of asked) if (!kEngines[name]) throw new Error(`AMBER_ENGINES: no engine "${name}" (${kEngineNames.join(', ')})`);
  return asked;
}

// Why `name` cannot run here, or null: not asked for, or not installed.
export function engineProblem(name) {
  if (!kEngines[name]) return `no engine "${name}"`;
  if (!enginesWanted().includes(name)) return `not among AMBER_ENGINES (${process.env.AMBER_ENGINES})`;
  return kEngines[name].problem();
}

export async function launchEngine(name) {
  const problem = kEngines[name] ? kEngines[name].problem() : `no engine "${name}"`;
  if (problem) throw new Error(`${name}: ${problem}`);
  const browser = await kEngines[name].launch();
  // A test process that ends without closing its browser (a crash, an
  // exception outside a test) leaves none of its processes behind.
  const leftovers = () => {
    const roots = [...browser.pids, ...Object.values(browser.services).flat()];
    for (const p of processTree(roots)) {
      try { process.kill(p.pid, 'SIGKILL'); } catch { /* already gone */ }
    }
  };
  process.once('exit', leftovers);
  const close = browser.close.bind(browser);
  browser.close = async () => {
    process.off('exit', leftovers);
    await close();
  };
  return browser;
}
