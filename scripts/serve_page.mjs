// Serves a folder (the built page) over HTTP on 127.0.0.1, for trying the page and for its tests.
// node scripts/serve_page.mjs [FOLDER] [PORT]: PORT 0 (the default) takes a free one; the address is printed.
import { createServer } from 'node:http';
import { createReadStream, promises as fs } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.ttf': 'font/ttf', '.otf': 'font/otf', '.gif': 'image/gif', '.png': 'image/png',
};

// Starts the server; resolves to {url, close()} once it listens. extra(request, response) may answer a
// request first (tests serve made-up files that way); it returns true when it did.
export function servePage(root, { port = 0, extra = null } = {}) {
  const base = path.resolve(root);
  const server = createServer(async (request, response) => {
    try {
      if (extra && (await extra(request, response))) return;
      const wanted = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
      const file = path.resolve(base, '.' + (wanted.endsWith('/') ? wanted + 'index.html' : wanted));
      // Nothing outside the folder, whatever the address says.
      if (file !== base && !file.startsWith(base + path.sep)) throw new Error('outside');
      const info = await fs.stat(file);
      if (!info.isFile()) throw new Error('not a file');
      response.writeHead(200, {
        'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
        'Content-Length': info.size, 'Cache-Control': 'no-cache',
      });
      if (request.method === 'HEAD') response.end();
      else createReadStream(file).pipe(response);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const { port: chosen } = server.address();
      resolve({
        url: `http://127.0.0.1:${chosen}/`,
        close: () => new Promise((done) => { server.closeAllConnections?.(); server.close(() => done()); }),
      });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = process.argv[2] || path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build', 'web', 'page');
  const { url } = await servePage(root, { port: Number(process.argv[3] || 0) });
  console.log(`Serving ${root} at ${url} (Ctrl-C ends)`);
}
