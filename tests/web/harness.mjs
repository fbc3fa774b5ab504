// Shared pieces of the browser tests and the benchmark: Debian's chromium through
// playwright-core (never a downloaded browser), the backend serving the build under /play/, the
// room service with its WebSocket listener, and the page hook (window.plumecross).
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { before, after } from 'node:test';
import { chromium } from 'playwright-core';

export function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('which', [name]).toString().trim(); } catch { /* next */ }
  }
  throw new Error("Debian's chromium is not installed (apt-get install chromium)");
}

export async function launchBrowser() {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=no-user-gesture-required', '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args });
}

// Starts a process and resolves once a line of its stderr (or stdout) matches `ready`.
export function startProcess(path, args, ready, what) {
  const child = spawn(path, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let text = '';
  let started = false;
  return new Promise((resolve, reject) => {
    const look = (chunk) => {
      text += chunk;
      const m = text.match(ready);
      if (m && !started) {
        started = true;
        resolve({ child, match: m, output: () => text });
      }
    };
    child.stdout.on('data', look);
    child.stderr.on('data', look);
    child.on('exit', (code) => reject(new Error(`${what} exited with ${code}: ${text}`)));
    setTimeout(() => {
      if (started) return;
      child.kill('SIGTERM');  // a process left running would keep the test process alive
      reject(new Error(`${what} did not start: ${text}`));
    }, 30000).unref();
  });
}

// The backend (serving `webRoot` under /play/) and the room service (ENet and WebSocket), each
// on ports the system picks on 127.0.0.1.
export async function startServers({ backend, rooms, webRoot }) {
  const dataDir = mkdtempSync(join(tmpdir(), 'pc-web-'));
  const r = await startProcess(rooms, ['--bind', '127.0.0.1', '--port', '0', '--websocket-port', '0',
    '--stats-interval', '0'], /websocket listening on 127\.0\.0\.1:(\d+)/, 'plumecross-rooms');
  const roomsPort = Number(r.output().match(/(?<!websocket )listening on 127\.0\.0\.1:(\d+)/)[1]);
  const wsPort = Number(r.match[1]);
  let b;
  try {
    b = await startProcess(backend, ['--bind', '127.0.0.1', '--port', '0', '--database',
      `sqlite:${join(dataDir, 'backend.db')}`, '--web-root', webRoot, '--argon2-memory-kib', '64',
      '--argon2-iterations', '1', '--auth-rate', '0', '--request-rate', '0', '--metrics-port', '-1'],
    /listening on 127\.0\.0\.1:(\d+)/, 'plumecross-backend');
  } catch (e) {
    r.child.kill('SIGTERM');  // a room service left running would keep the test process alive
    rmSync(dataDir, { recursive: true, force: true });
    throw e;
  }
  const base = `http://127.0.0.1:${b.match[1]}`;
  return {
    base, roomsPort, wsPort, dataDir,
    // The game's page with its address parameters (settings, seed, scene).
    url: (params = {}) => `${base}/play/?${new URLSearchParams({ roomsWebSocketPort: String(wsPort), ...params })}`,
    stop() {
      r.child.kill('SIGTERM');
      b.child.kill('SIGTERM');
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

// The servers (PC_BACKEND, PC_ROOMS, PC_WEB_ROOT from the environment) and a browser that a
// test file's tests share: started before the first test, stopped after the last. Its fields
// `servers` and `browser` are set once started.
export function serversAndBrowser() {
  const shared = { servers: null, browser: null };
  before(async () => {
    shared.servers = await startServers({ backend: process.env.PC_BACKEND, rooms: process.env.PC_ROOMS,
      webRoot: process.env.PC_WEB_ROOT });
    shared.browser = await launchBrowser();
  });
  after(async () => {
    if (shared.browser) await shared.browser.close();
    if (shared.servers) shared.servers.stop();
  });
  return shared;
}

// A page of the game, its errors collected; resolves when the game has drawn its first frames.
export async function openGame(browser, url, view) {
  const context = await browser.newContext({
    viewport: { width: view.width, height: view.height }, deviceScaleFactor: view.dpr || 1,
    isMobile: !!view.mobile, hasTouch: !!view.mobile,
  });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error' && !/Failed to load resource/.test(m.text())) problems.push(m.text()); });
  await page.goto(url);
  await waitForGame(page);
  return { context, page, problems };
}

export async function waitForGame(page, timeout = 60000) {
  await page.waitForFunction(() => window.plumecross && window.plumecross.frames() > 5, null, { timeout, polling: 50 });
}

// Runs script actions of the game's own automation in the page; resolves with their JSON lines.
export async function run(page, script) {
  return page.evaluate((s) => window.plumecross.run(s), script);
}

// The value of a probe key (`value KEY`).
export async function value(page, key) {
  const lines = await run(page, `value ${key}`);
  return lines[0].is;
}

export async function labelText(page, name) {
  const lines = await run(page, `print ${name}`);
  return lines[0].text;
}

export async function active(page, name) {
  const lines = await run(page, `print ${name}`);
  return lines[0].active === true || lines[0].text !== undefined;
}

// Waits (polling the game, not the clock) until `check` holds; the bound only ends a broken run.
export async function until(page, what, check, timeoutMs = 90000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await page.waitForTimeout(100);
  }
}

export async function box(page, name) {
  const b = await page.evaluate((n) => window.plumecross.box(n), name);
  if (!b) throw new Error(`${name} is not on screen`);
  return b;
}

// A finger on the screen through the browser's own touch events (CDP), held until `done`
// holds; it is lifted either way.
export async function holdTouchUntil(page, x, y, what, done) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
  try {
    await until(page, what, done, 30000);
  } finally {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await cdp.detach();
  }
}

export async function tap(page, name) {
  const b = await box(page, name);
  await page.touchscreen.tap(b.x, b.y);
}
