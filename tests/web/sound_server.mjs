// A sound device for a browser on a machine without a sound card: a
// PulseAudio server of our own (Debian's pulseaudio) with one null sink,
// which takes the samples at the pace of the system clock as a card would,
// on a socket in a folder of its own (nothing else finds it). Firefox opens
// no AudioContext without a device; Chromium and WebKit have fallbacks of
// their own.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, delimiter } from 'node:path';

import { exitWithin } from './page_common.mjs';

function findPulseAudio() {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    const path = join(dir, 'pulseaudio');
    if (existsSync(path)) return path;
  }
  return null;
}

// Resolves with { server: the PULSE_SERVER value, pid, close() }, or with
// { problem } saying why there is none.
export async function startSoundServer() {
  const executable = findPulseAudio();
  if (!executable) return { problem: 'no pulseaudio on PATH to give it a null sound device (scripts/install-deps.sh --web)' };
  const folder = mkdtempSync(join(tmpdir(), 'amber-sound-'));
  const socket = join(folder, 'native');
  const child = spawn(executable, [
    '-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no', '--log-target=stderr', '--log-level=error',
    '--disable-shm=yes', '-L', 'module-null-sink', '-L', `module-native-protocol-unix socket=${socket} auth-anonymous=1`,
  ], { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, HOME: folder, XDG_RUNTIME_DIR: folder, XDG_CONFIG_HOME: folder } });
  let log = '';
  child.stderr.on('data', (d) => { log = (log + d).slice(-4000); });
  const close = async () => {
    child.kill('SIGTERM');
    if (!(await exitWithin(child, 5000))) child.kill('SIGKILL');
    rmSync(folder, { recursive: true, force: true, maxRetries: 5 });
  };
  for (let i = 0; i < 100 && !existsSync(socket); ++i) {
    if (child.exitCode !== null) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  if (!existsSync(socket)) {
    await close();
    return { problem: `pulseaudio did not start: ${log.trim() || 'no socket within 5 s'}` };
  }
  return { server: `unix:${socket}`, pid: child.pid, close };
}
