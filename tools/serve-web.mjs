// A static server for the browser build, for when no backend serves it: node tools/serve-web.mjs
// DIR [PORT] serves DIR under /play/ on 127.0.0.1 (port 0: any free one) and prints the address.
// The backend's own /play/ route is what deployments and `make web-run` use.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';

const [dir, portArg] = process.argv.slice(2);
if (!dir) {
  console.error('usage: node serve-web.mjs DIR [PORT]');
  process.exit(2);
}
const root = normalize(dir);
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png' };

const server = createServer(async (req, res) => {
  const url = new URL(req.url, 'http://127.0.0.1');
  if (url.pathname === '/' || url.pathname === '/play') {
    res.writeHead(302, { Location: '/play/' + url.search });
    res.end();
    return;
  }
  if (!url.pathname.startsWith('/play/')) { res.writeHead(404); res.end(); return; }
  let rel = decodeURIComponent(url.pathname.slice('/play/'.length)) || 'index.html';
  const file = normalize(join(root, rel));
  if (file !== root && !file.startsWith(root + sep)) { res.writeHead(403); res.end(); return; }
  try {
    const body = await readFile(file);
    res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
    res.end(body);
  } catch {
    res.writeHead(404);
    res.end();
  }
});
server.listen(Number(portArg || 0), '127.0.0.1', () => {
  console.log(`serving ${root} on http://127.0.0.1:${server.address().port}/play/`);
});
for (const sig of ['SIGINT', 'SIGTERM']) process.on(sig, () => server.close(() => process.exit(0)));
