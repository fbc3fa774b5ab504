// The browser build's figures, in Debian's headless Chromium with WebGL2 on SwiftShader:
//   web_fps             frames per second of the offline race with the full field (98), 720x1280
//   web_download_kb     what a first visit downloads (page, script, wasm, data), gzip -9, in kB
//   web_first_frame_ms  navigation to the first drawn menu frame, fresh browser context
// Each timed figure is the median of RUNS runs (default 3).
// usage: node web_bench.mjs  (PC_WEB_ROOT, PC_BACKEND, PC_ROOMS in the environment)
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launchBrowser, startServers, openGame, run, value, until } from '../../tests/web/harness.mjs';

const runs = Number(process.env.RUNS || 3);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const root = process.env.PC_WEB_ROOT;
const files = ['index.html', 'page.css', 'page.js', 'plumecross.js', 'plumecross.wasm', 'plumecross.data'];
let raw = 0, packed = 0;
for (const f of files) {
  const b = readFileSync(join(root, f));
  raw += b.length;
  packed += gzipSync(b, { level: 9 }).length;
  console.log(`${f}: ${(b.length / 1024).toFixed(0)} kB, gzip ${(gzipSync(b, { level: 9 }).length / 1024).toFixed(0)} kB`);
}

const servers = await startServers({ backend: process.env.PC_BACKEND, rooms: process.env.PC_ROOMS, webRoot: root });
const browser = await launchBrowser();
try {
  const firsts = [];
  for (let i = 0; i < runs; i++) {
    const { page, context } = await openGame(browser, servers.url({ seed: String(10 + i) }), { width: 720, height: 1280 });
    firsts.push(await page.evaluate(() => window.plumecross.firstFrameMs()));
    await context.close();
  }
  const fpss = [];
  for (let i = 0; i < runs; i++) {
    const { page, context } = await openGame(browser, servers.url({ seed: String(20 + i), scene: '1', players: '98' }),
      { width: 720, height: 1280 });
    await until(page, 'the race', async () => (await value(page, 'scene')) === 1 && (await value(page, 'alive')) === true);
    // Hold the screen so the chicken walks on into the traffic; measure 8 s of frames.
    await run(page, 'press');
    await page.waitForTimeout(1500);
    const f0 = await page.evaluate(() => [window.plumecross.frames(), performance.now()]);
    await page.waitForTimeout(8000);
    const f1 = await page.evaluate(() => [window.plumecross.frames(), performance.now()]);
    const fps = (f1[0] - f0[0]) / ((f1[1] - f0[1]) / 1000);
    const field = (await value(page, 'aiAlive'));
    console.log(`race run ${i + 1}: ${fps.toFixed(1)} fps (AI chickens alive at the end: ${field}, cars: ${await value(page, 'cars')})`);
    fpss.push(fps);
    await context.close();
  }
  console.log(`first frame runs (ms): ${firsts.map((x) => x.toFixed(0)).join(', ')}`);
  console.log(`download: ${(raw / 1024).toFixed(0)} kB raw, ${(packed / 1024).toFixed(0)} kB gzip -9`);
  console.log(`RESULT web_fps=${median(fpss).toFixed(1)}`);
  console.log(`RESULT web_download_kb=${(packed / 1024).toFixed(0)}`);
  console.log(`RESULT web_first_frame_ms=${median(firsts).toFixed(0)}`);
} finally {
  await browser.close();
  servers.stop();
}
