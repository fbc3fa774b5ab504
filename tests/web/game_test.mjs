// The browser build in Debian's headless Chromium (WebGL2 on SwiftShader), served by the
// backend under /play/ with the room service's WebSocket listener beside it:
//   menu drawn (sky, buttons, text) → a name typed through the phone keyboard's hidden input
//   and saved → play → a held finger walks the chicken → it dies → the results;
//   a reload keeps the name and the coins; the page at phone and desktop sizes.
// usage: node --test game_test.mjs  (PC_WEB_ROOT, PC_BACKEND, PC_ROOMS, PC_SHOTS in the environment)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { serversAndBrowser, openGame, run, value, labelText, until, box, holdTouchUntil, tap, waitForGame } from './harness.mjs';
import { decodePng } from './png.mjs';

const shots = process.env.PC_SHOTS || '/tmp/plumecross-web-shots';
mkdirSync(shots, { recursive: true });
const shared = serversAndBrowser();

async function screenshot(page, name) {
  const png = await page.screenshot();
  writeFileSync(join(shots, `${name}.png`), png);
  return decodePng(png);
}

const isBlueSky = ([r, g, b]) => b > r + 25 && b > g;
const isGrass = ([r, g, b]) => g > r + 20 && g > b + 10;

test('phone: menu, name, race, death, results, and a reload that keeps the profile', async () => {
  const view = { width: 720, height: 1280, dpr: 2, mobile: true };
  const { page, context, problems } = await openGame(shared.browser, shared.servers.url({ seed: '7' }), view);
  try {
    // The drawing buffer follows the page size times the device pixel ratio.
    const size = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
    assert.deepEqual(size, [1440, 2560]);
    assert.equal(await value(page, 'scene'), 0);
    await until(page, 'the name pop-up', async () => (await run(page, 'print NameUI'))[0].active === true);

    // The menu as drawn: sky above, grass below, the buttons and their text.
    const menu = await screenshot(page, 'web_menu_720x1280');
    assert.ok(isBlueSky(menu.at(720, 500)), `sky pixel ${menu.at(720, 500)}`);
    assert.ok(isGrass(menu.at(60, 2100)), `grass pixel ${menu.at(60, 2100)}`);
    const play = await box(page, 'PlayButton');
    const save = await box(page, 'NameSaveButton');
    assert.ok(play.y0 > view.height / 2 && play.x1 - play.x0 > 100, `play button at ${JSON.stringify(play)}`);
    const pc = menu.at(play.x * 2 + (play.x1 - play.x0) * 0.6, play.y * 2);
    assert.ok(pc[1] > pc[0], `the play button is green: ${pc}`);
    assert.ok(menu.colours(save.x0 * 2, save.y0 * 2, save.x1 * 2, save.y1 * 2) >= 6, 'the save button has its text');

    // A tap on the name field focuses the hidden input (the phone's keyboard), typing goes there.
    await tap(page, 'NameInput');
    await until(page, 'the hidden input to take the focus',
      () => page.evaluate(() => document.activeElement && document.activeElement.id === 'pc-text-input'));
    await page.keyboard.type('Rocket');
    await until(page, 'the typed name in the field', async () => (await run(page, 'print NameInput'))[0].active === true &&
      (await page.evaluate(() => document.getElementById('pc-text-input').value)) === 'Rocket');
    await tap(page, 'NameSaveButton');
    await until(page, 'the saved name', async () => (await labelText(page, 'PlayerNameText')) === 'Rocket');
    assert.equal(await value(page, 'pref:PlayerName'), 'Rocket');
    const coins = await labelText(page, 'MenuCoinsText');

    // Play: the count runs into the race.
    await until(page, 'the name pop-up to close', async () => (await run(page, 'print NameUI'))[0].active === false);
    await tap(page, 'PlayButton');
    await until(page, 'the race', async () => (await value(page, 'scene')) === 1, 60000);
    await until(page, 'the chicken', async () => (await value(page, 'alive')) === true);

    // A finger held anywhere walks the chicken ahead (towards -z).
    const z0 = Number(await value(page, 'player.z'));
    await holdTouchUntil(page, view.width / 2, view.height * 0.6, 'the chicken to walk ahead',
      async () => Number(await value(page, 'player.z')) < z0 - 2);
    const race = await screenshot(page, 'web_race_720x1280');
    assert.ok(race.colours(0, 0, race.width, race.height) > 40, 'the race is drawn');

    // Left alone, the chicken dies; the revive offer runs out and the results show.
    await until(page, 'the chicken to die', async () => (await value(page, 'alive')) === false, 120000);
    await until(page, 'the results', async () => (await run(page, 'print completeGameOverUIObject'))[0].active === true, 120000);
    const results = await run(page, 'print playerNameText_gameOver');
    assert.equal(results[0].text, 'Rocket');
    await screenshot(page, 'web_results_720x1280');
    const coinsAfter = await value(page, 'pref:coinsCount').catch(() => null);

    // A reload keeps the stored name and coins.
    const prefsBefore = await run(page, 'value pref:PlayerName\nvalue pref:totalCoins');
    await page.reload();
    await waitForGame(page);
    assert.equal(await value(page, 'scene'), 0);
    await until(page, 'the menu labels', async () => (await labelText(page, 'PlayerNameText')) === 'Rocket');
    const prefsAfter = await run(page, 'value pref:PlayerName\nvalue pref:totalCoins');
    assert.deepEqual(prefsAfter.map((l) => l.is), prefsBefore.map((l) => l.is));
    assert.ok(Number(await labelText(page, 'MenuCoinsText')) >= Number(coins), 'the coins are kept');
    void coinsAfter;
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('desktop: the menu at 1280x720, the mouse on a button, the space bar walks', async () => {
  const view = { width: 1280, height: 720, dpr: 1 };
  const { page, context, problems } = await openGame(shared.browser, shared.servers.url({ seed: '3' }), view);
  try {
    const size = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
    assert.deepEqual(size, [1280, 720]);
    // The name pop-up of a fresh profile covers (and dims) the menu until a name is saved, so
    // the menu's sky is looked at once it has closed.
    await until(page, 'the name pop-up', async () => (await run(page, 'print NameUI'))[0].active === true);
    await run(page, 'type NameInput Desk\nclick NameSaveButton');
    await until(page, 'the name pop-up to close', async () => (await run(page, 'print NameUI'))[0].active === false);
    const menu = await screenshot(page, 'web_menu_1280x720');
    assert.ok(isBlueSky(menu.at(640, 150)), `sky pixel ${menu.at(640, 150)}`);
    const play = await box(page, 'PlayButton');
    assert.ok(play.x1 <= view.width && play.y1 <= view.height, 'the play button is on screen');
    await page.mouse.click(play.x, play.y);
    await until(page, 'the race', async () => (await value(page, 'scene')) === 1, 60000);
    await until(page, 'the chicken', async () => (await value(page, 'alive')) === true);
    const z0 = Number(await value(page, 'player.z'));
    await page.keyboard.down(' ');
    try {
      await until(page, 'the space bar to walk the chicken', async () => Number(await value(page, 'player.z')) < z0 - 2, 30000);
    } finally {
      await page.keyboard.up(' ');
    }
    await screenshot(page, 'web_race_1280x720');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
