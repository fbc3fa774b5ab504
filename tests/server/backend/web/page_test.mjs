// Starts plumecross-backend on an ephemeral 127.0.0.1 port, fills both leaderboards, opens the
// public page in headless Chromium at phone and desktop sizes and checks the rendered rows.
// usage: node page_test.mjs BACKEND_EXECUTABLE SCREENSHOT_DIR
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const [backendPath, shotDir] = process.argv.slice(2);
const dataDir = mkdtempSync(join(tmpdir(), 'pc-page-'));
mkdirSync(shotDir, { recursive: true });

function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('which', [name]).toString().trim(); } catch { /* next */ }
  }
  throw new Error("Debian's chromium is not installed (apt-get install chromium)");
}

function startBackend() {
  const child = spawn(backendPath, ['--bind', '127.0.0.1', '--port', '0', '--database', `sqlite:${join(dataDir, 'page.db')}`,
    '--argon2-memory-kib', '64', '--argon2-iterations', '1', '--auth-rate', '0', '--request-rate', '0', '--keep-alive-seconds', '1', '--metrics-port', '-1'],
  { stdio: ['ignore', 'ignore', 'pipe'] });
  return new Promise((resolve, reject) => {
    let text = '';
    child.stderr.on('data', (chunk) => {
      text += chunk;
      const m = text.match(/listening on 127\.0\.0\.1:(\d+)/);
      if (m) resolve({ child, base: `http://127.0.0.1:${m[1]}` });
    });
    child.on('exit', (code) => reject(new Error(`backend exited with ${code}: ${text}`)));
  });
}

async function call(base, path, body, token) {
  const headers = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const r = await fetch(base + path, { method: 'POST', headers, body: JSON.stringify(body) });
  const json = await r.json();
  assert.equal(r.status, 200, `${path}: ${JSON.stringify(json)}`);
  return json;
}

const players = [
  // name, single-player score, multiplayer wins
  ['Alpha', 900, 4], ['Bravo', 800, 4], ['Charlie', 800, 1], ['<b>Delta</b>', 500, 0],
];
for (let i = 0; i < 12; i++) players.push([`Filler${String(i).padStart(2, '0')}`, 100 - i, null]);

const { child, base } = await startBackend();
let browser;
try {
  for (const [name, score, wins] of players) {
    const { authToken } = await call(base, '/v1/auth/register', { displayName: name, userName: name, password: 'page-test-pass' });
    await call(base, '/v1/events', { eventKey: 'LEVEL_PROGRESS_EVENT', attributes: { PROGRESS: String(score) } }, authToken);
    if (wins !== null) {
      await call(base, '/v1/events', { eventKey: 'LEVEL_PROGRESS_MULTIPLAYER_EVENT', attributes: { PROGRESS_MULTIPLAYER: String(wins) } }, authToken);
    }
  }

  browser = await chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--disable-gpu', '--no-sandbox', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  for (const view of [{ name: 'phone', width: 390, height: 844, mobile: true }, { name: 'desktop', width: 1280, height: 800, mobile: false }]) {
    const context = await browser.newContext({ viewport: { width: view.width, height: view.height }, isMobile: view.mobile, hasTouch: view.mobile });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
    await page.goto(base + '/');
    await page.waitForSelector('body[data-loaded="true"]', { timeout: 15000 });

    const rows = async (code) => page.$$eval(`#board-${code} tbody tr`, (trs) => trs.map((tr) => ({
      rank: tr.querySelector('.rank').textContent,
      tier: tr.querySelector('.crown svg')?.dataset.tier ?? null,
      name: tr.querySelector('.name').textContent,
      score: tr.querySelector('.score').textContent,
      visible: tr.getBoundingClientRect().width > 0,
    })));
    const single = await rows('LEVEL_PROGRESS');
    assert.equal(single.length, players.length, view.name);
    assert.deepEqual(single.slice(0, 4).map((r) => [r.rank, r.tier, r.name, r.score]), [
      ['1', '0', 'Alpha', '900'], ['2', '1', 'Bravo', '800'], ['2', '1', 'Charlie', '800'], ['4', '3', '<b>Delta</b>', '500'],
    ], view.name);
    assert.deepEqual([single[15].rank, single[15].tier, single[15].name], ['16', '4', 'Filler11'], view.name);
    assert.ok(single.every((r) => r.visible), `${view.name}: every row is laid out`);
    const multi = await rows('LEVEL_PROGRESS_MULTIPLAYER');
    assert.deepEqual(multi.map((r) => [r.rank, r.name, r.score]), [
      ['1', 'Alpha', '4'], ['1', 'Bravo', '4'], ['3', 'Charlie', '1'], ['4', '<b>Delta</b>', '0'],
    ], view.name);
    // A name is text, never markup.
    assert.equal(await page.$$eval('td.name b', (b) => b.length), 0, `${view.name}: no HTML from names`);
    // Readable: no sideways scrolling, and the two boards side by side only on a wide screen.
    const layout = await page.evaluate(() => {
      const [a, b] = [...document.querySelectorAll('.board')].map((s) => s.getBoundingClientRect());
      return { overflow: document.documentElement.scrollWidth > window.innerWidth, sideBySide: Math.abs(a.top - b.top) < 1 };
    });
    assert.equal(layout.overflow, false, `${view.name}: page wider than the screen`);
    assert.equal(layout.sideBySide, !view.mobile, `${view.name}: board layout`);
    assert.deepEqual(problems, [], `${view.name}: page errors`);
    await page.screenshot({ path: join(shotDir, `leaderboards-${view.name}.png`), fullPage: true });
    await context.close();
  }
  console.log(`page test: both boards rendered at phone and desktop sizes; screenshots in ${shotDir}`);
} finally {
  if (browser) await browser.close();
  child.kill('SIGTERM');
  rmSync(dataDir, { recursive: true, force: true });
}
