// A browser client over WebSocket and a desktop client (the headless game over ENet) meet in
// one private room of the same room service: the browser makes the room, the desktop player
// types its number (the desktop side runs the game's own private-lobby guest script), the
// browser starts the match and both load the online race.
// usage: node --test online_test.mjs  (PC_WEB_ROOT, PC_BACKEND, PC_ROOMS, PC_GAME, PC_GUEST_SCRIPT)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, renameSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, startServers, openGame, run, value } from './harness.mjs';

let servers, browser;
before(async () => {
  servers = await startServers({ backend: process.env.PC_BACKEND, rooms: process.env.PC_ROOMS, webRoot: process.env.PC_WEB_ROOT });
  browser = await launchBrowser();
});
after(async () => {
  if (browser) await browser.close();
  if (servers) servers.stop();
});

// Runs script lines in the page and fails on the first `until` or `expect` that did not hold.
async function steps(page, script) {
  const lines = await run(page, script);
  for (const l of lines) assert.notEqual(l.ok, false, `browser: ${JSON.stringify(lines)}`);
  assert.ok(!lines.some((l) => l.refused || l.error), `browser: ${JSON.stringify(lines)}`);
  return lines;
}

test('a browser host and a desktop guest share a private room and load the online race', async () => {
  const share = mkdtempSync(join(tmpdir(), 'pc-share-'));
  const profile = mkdtempSync(join(tmpdir(), 'pc-guest-'));
  const guest = spawn(process.env.PC_GAME, ['--headless', '--scene', '0', '--seed', '2', '--profile', profile,
    '--script', process.env.PC_GUEST_SCRIPT, '--set', 'roomsHost=127.0.0.1', '--set', `roomsPort=${servers.roomsPort}`],
  { env: { ...process.env, PLUMECROSS_SHARE_DIR: share }, stdio: ['ignore', 'pipe', 'pipe'] });
  let guestOut = '';
  guest.stdout.on('data', (d) => { guestOut += d; });
  guest.stderr.on('data', (d) => { guestOut += d; });
  if (process.env.PC_GUEST_LOG) guest.stdout.on('data', (d) => process.stderr.write('[guest] ' + d));
  const guestDone = new Promise((resolve) => guest.on('exit', (code) => resolve(code)));
  const { page, context, problems } = await openGame(browser, servers.url({ seed: '1' }), { width: 720, height: 1280 });
  try {
    await steps(page, `type NameInput Hosty
click NameSaveButton
until online.state = connected within 20
wait 0.6
click FriendsPlayButton
wait 0.5
click NewGameButton
until online.lobby = privateLobby within 20
expect online.master = true
expect lobby.startEnabled = false`);
    // The browser shares its room number the way the match runner's clients do.
    const room = String(await value(page, 'lobby.roomNumber'));
    assert.match(room, /^\d{4}$/);
    writeFileSync(join(share, 'lobby.roomNumber.tmp'), room);
    renameSync(join(share, 'lobby.roomNumber.tmp'), join(share, 'lobby.roomNumber'));

    await steps(page, `until online.playerCount = 2 within 60
expect online.players = Hosty,Guesty
until lobby.startEnabled = true within 10
click StartGameButton
until online.lobby = loading within 5
until scene = 2 within 30`);
    const code = await guestDone;
    assert.equal(code, 0, `the desktop guest failed:\n${guestOut}`);
    assert.ok(!/"ok":false/.test(guestOut), guestOut);
    assert.deepEqual(problems, []);
  } finally {
    guest.kill('SIGTERM');
    await context.close();
    rmSync(share, { recursive: true, force: true });
    rmSync(profile, { recursive: true, force: true });
  }
});
