// A browser client over WebSocket and a desktop client (the headless game over ENet) play one
// private match of the same room service to the results: the browser makes the room, the
// desktop player types its number (the desktop side runs race_guest.txt), the browser starts the
// match, both race and die standing still, both show the results, and both sides agree on the
// field and the four result rows (the browser through the page hook, the desktop through its
// probes' JSON lines).
// usage: node --test online_test.mjs  (PC_WEB_ROOT, PC_BACKEND, PC_ROOMS, PC_GAME, PC_GUEST_SCRIPT)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, renameSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serversAndBrowser, openGame, run, value } from './harness.mjs';

const shared = serversAndBrowser();

// Runs script lines in the page and fails on the first `until` or `expect` that did not hold.
async function steps(page, script) {
  const lines = await run(page, script);
  for (const l of lines) assert.notEqual(l.ok, false, `browser: ${JSON.stringify(lines)}`);
  assert.ok(!lines.some((l) => l.refused || l.error), `browser: ${JSON.stringify(lines)}`);
  return lines;
}

// Publishes a value to the desktop guest the way the match runner's clients share theirs
// (`until shared:KEY`): written whole, then renamed into place.
function share(dir, key, text) {
  writeFileSync(join(dir, `${key}.tmp`), text);
  renameSync(join(dir, `${key}.tmp`), join(dir, key));
}

// The value lines (`value KEY`) of a script's JSON output, by key.
function valuesOf(lines) {
  const out = {};
  for (const l of lines) if (l.value !== undefined && l.is !== undefined) out[l.value] = String(l.is);
  return out;
}

function jsonLines(text) {
  return text.split('\n').filter((l) => l.startsWith('{')).map((l) => { try { return JSON.parse(l); } catch { return {}; } });
}

// "n:name,character,actor,distance,position,over;" per entry: name -> {character, over}.
function humans(entries, names) {
  const out = {};
  for (const e of entries.split(';').filter(Boolean)) {
    const [name, character, , , , over] = e.slice(e.indexOf(':') + 1).split(',');
    if (names.includes(name)) out[name] = { character, over };
  }
  return out;
}

test('a browser host and a desktop guest play one private match to the same results', { timeout: 300000 }, async () => {
  const share_ = mkdtempSync(join(tmpdir(), 'pc-share-'));
  const profile = mkdtempSync(join(tmpdir(), 'pc-guest-'));
  const guest = spawn(process.env.PC_GAME, ['--headless', '--scene', '0', '--seed', '2', '--profile', profile,
    '--script', process.env.PC_GUEST_SCRIPT, '--set', 'roomsHost=127.0.0.1', '--set', `roomsPort=${shared.servers.roomsPort}`],
  { env: { ...process.env, PLUMECROSS_SHARE_DIR: share_ }, stdio: ['ignore', 'pipe', 'pipe'] });
  let guestOut = '';
  guest.stdout.on('data', (d) => { guestOut += d; });
  guest.stderr.on('data', (d) => { guestOut += d; });
  if (process.env.PC_GUEST_LOG) guest.stdout.on('data', (d) => process.stderr.write('[guest] ' + d));
  const guestDone = new Promise((resolve) => guest.on('exit', (code) => resolve(code)));
  const { page, context, problems } = await openGame(shared.browser, shared.servers.url({ seed: '1' }), { width: 720, height: 1280 });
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
    const room = String(await value(page, 'lobby.roomNumber'));
    assert.match(room, /^\d{4}$/);
    share(share_, 'lobby.roomNumber', room);

    await steps(page, `until online.playerCount = 2 within 90
expect online.players = Hosty,Guesty
until lobby.startEnabled = true within 10
click StartGameButton
until online.lobby = loading within 10
until scene = 2 within 40
until mpStarted = true within 30
hold 1.5`);
    // The field as the master sees it; the guest checks it has the same.
    const field = String(await value(page, 'mpField'));
    share(share_, 'mpField', field);
    // Left standing, the browser's chicken dies too and the match ends.
    await steps(page, `until mpResultsShown = true within 120
wait 1`);
    const browserSaw = valuesOf(await steps(page, 'value mpField\nvalue mpResults\nvalue mpEntries\nvalue mpResultsShown'));
    share(share_, 'mpResults', browserSaw.mpResults);

    const code = await guestDone;
    const guestLines = jsonLines(guestOut);
    assert.equal(code, 0, `the desktop guest failed:\n${guestOut}`);
    assert.ok(!guestLines.some((l) => l.ok === false || l.refused || l.error), guestOut);
    const guestSaw = valuesOf(guestLines);

    // Both show the results, of one field holding both players, in four rows that agree.
    for (const [side, saw] of [['browser', browserSaw], ['desktop', guestSaw]]) {
      assert.equal(saw.mpResultsShown, 'true', `${side}: the results are not shown`);
      assert.match(saw.mpField, /:Hosty,/, `${side}: ${saw.mpField}`);
      assert.match(saw.mpField, /:Guesty,/, `${side}: ${saw.mpField}`);
      const rows = saw.mpResults.split(';').filter(Boolean);
      assert.equal(rows.length, 4, `${side}: ${saw.mpResults}`);
      rows.forEach((r, i) => assert.match(r, new RegExp(`^${i + 1}:[^,]+,-?\\d+\\.\\d\\d$`), `${side}: ${saw.mpResults}`));
      // Both players died: each side has both chickens game over, with the characters they chose.
      const h = humans(saw.mpEntries, ['Hosty', 'Guesty']);
      assert.deepEqual(Object.keys(h).sort(), ['Guesty', 'Hosty'], `${side}: ${saw.mpEntries}`);
      for (const [name, e] of Object.entries(h)) assert.equal(e.over, '1', `${side}: ${name} is still racing: ${saw.mpEntries}`);
    }
    assert.equal(guestSaw.mpField, browserSaw.mpField);
    assert.equal(guestSaw.mpField, field, 'the field changed during the match');
    assert.equal(guestSaw.mpResults, browserSaw.mpResults);
    assert.deepEqual(humans(guestSaw.mpEntries, ['Hosty', 'Guesty']), humans(browserSaw.mpEntries, ['Hosty', 'Guesty']));
    assert.deepEqual(problems, []);
  } finally {
    guest.kill('SIGTERM');
    await context.close();
    rmSync(share_, { recursive: true, force: true });
    rmSync(profile, { recursive: true, force: true });
  }
});
