// What the browser tests share: the installed Chromium driven by puppeteer-core, the page served by the
// test on 127.0.0.1, the page's state polled with deadlines, frames read off the canvas and off the
// Linux player's headless screen. Everything a test makes stays in its scratch folder in the build tree.
import { execFileSync } from 'node:child_process';
import { accessSync, constants, existsSync, mkdtempSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { servePage } from '../../scripts/serve_page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '..', '..');
export const env = {
  page: process.env.QB_WEB_PAGE || path.join(source, 'build', 'web', 'page'),
  nodeModules: process.env.QB_NODE_MODULES || path.join(source, 'build', 'node', 'node_modules'),
  binary: process.env.QB_BINARY_DIR || path.join(source, 'build', 'host'),
  frameDump: process.env.QB_FRAME_DUMP || path.join(source, 'build', 'host', 'tests', 'browser', 'qb_frame_dump'),
  showTool: process.env.QB_SHOW_TOOL || path.join(source, 'build', 'host', 'quillbrook-show'),
  scratch: process.env.QB_BROWSER_SCRATCH || path.join(source, 'build', 'host', 'tests', 'browser'),
};

// Deadlines hold on a loaded machine: every wait polls the page until its condition holds or time is up.
export const kDeadlineMs = 60000;

function loadPuppeteer() {
  try {
    return createRequire(path.join(env.nodeModules, 'index.js'))('puppeteer-core');
  } catch {
    throw new Error(`puppeteer-core is not in ${env.nodeModules}: scripts/setup.sh installs it`);
  }
}
const puppeteer = loadPuppeteer();

// The browser: QB_CHROMIUM, else chromium (or chromium-browser) on PATH.
export function findChromium() {
  if (process.env.QB_CHROMIUM) return process.env.QB_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  throw new Error('no chromium on PATH (scripts/setup.sh installs it; QB_CHROMIUM names another)');
}

// A scratch folder of the test's own, removed by the session's close.
function scratchFolder() {
  mkdirSync(env.scratch, { recursive: true });
  return mkdtempSync(path.join(env.scratch, 'session-'));
}

// One browser, one server: start(routes) gives {url, browser, folder, open(query, viewport), close()}.
// routes maps an address ('/test/bad.scr') to bytes the server answers with; root is the folder served.
export async function startSession(routes = {}, { root = env.page } = {}) {
  for (const built of ['index.html', 'player-windows.wasm', 'player-linux.wasm']) {
    if (!existsSync(path.join(env.page, built))) throw new Error(`${env.page} has no ${built}: scripts/web.sh builds the page`);
  }
  const folder = scratchFolder();
  const server = await servePage(root, {
    extra: (request, response) => {
      const wanted = new URL(request.url, 'http://localhost').pathname;
      if (!(wanted in routes)) return false;
      const body = routes[wanted];
      response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': body.length });
      response.end(request.method === 'HEAD' ? undefined : body);
      return true;
    },
  });
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${path.join(folder, 'profile')}`,
    // Nothing but the test's own server is looked up or reached.
    '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'];
  // Chromium will not start as root with its sandbox; users are not root, so it stays on for them.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  let browser;
  try {
    browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args, ignoreDefaultArgs: false,
                                       handleSIGINT: true, handleSIGTERM: true, timeout: kDeadlineMs });
  } catch (error) {
    await server.close();
    rmSync(folder, { recursive: true, force: true });
    throw error;
  }
  const session = {
    url: server.url,
    browser,
    folder,
    // A new tab on the page with the given query, its window.open recorded instead of followed.
    async open(query = '', viewport = { width: 640, height: 480 }) {
      const page = await browser.newPage();
      page.setDefaultTimeout(kDeadlineMs);
      await page.setViewport(viewport);
      await page.evaluateOnNewDocument(() => {
        window.opened = [];
        window.open = (address) => { window.opened.push(String(address)); return null; };
      });
      page.on('pageerror', (error) => console.log('page error:', error.message));
      await page.goto(server.url + query);
      return page;
    },
    async close() {
      await browser.close().catch(() => browser.process()?.kill('SIGKILL'));
      await server.close();
      rmSync(folder, { recursive: true, force: true });
    },
  };
  return session;
}

// Polls until the page's state (window.quillbrook) satisfies the test, given as a function's source.
export async function waitForPage(page, condition, ...args) {
  await page.waitForFunction(condition, { timeout: kDeadlineMs, polling: 20 }, ...args);
  return page.evaluate(() => JSON.parse(JSON.stringify(window.quillbrook)));
}

// Waits until the player has ended the given run and the page is back at its start.
export function waitForEnd(page, runs = 1) {
  return waitForPage(page, (n) => window.quillbrook.runs >= n && window.quillbrook.state === 'start', runs);
}

// Waits until at least count frames of the current run have been presented.
export function waitForFrames(page, count) {
  return waitForPage(page, (n) => window.quillbrook.state === 'playing' && window.quillbrook.frames >= n, count);
}

// Drops a file of the given bytes on the page, as a user drags one onto it.
export function dropFile(page, bytes, name, type = '') {
  return page.evaluate((bytes, name, type) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], name, { type }));
    document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true }));
  }, [...bytes], name, type);
}

// Starts the demo show through the file picker, which involves no pointer, and waits for its frames.
export async function startDemoFromPicker(page) {
  await (await page.$('#file')).uploadFile(path.join(env.binary, 'demo-show.scr'));
  await waitForFrames(page, 5);
}

// The canvas's pixels as {width, height, rgb} (alpha dropped: the screen is opaque).
export async function canvasPixels(page) {
  const { width, height, data } = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const image = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let text = '';
    for (let i = 0; i < image.data.length; i += 4)
      text += String.fromCharCode(image.data[i], image.data[i + 1], image.data[i + 2]);
    return { width: canvas.width, height: canvas.height, data: btoa(text) };
  });
  return { width, height, rgb: Buffer.from(data, 'base64') };
}

// Frame n of a Linux show on the Linux player's headless screen, with the sprites started from seed.
export function linuxFrame(show, n, seed, folder) {
  const out = path.join(folder, `frame-${path.basename(show)}-${n}-${seed}.ppm`);
  execFileSync(env.frameDump, [show, String(n), out],
               { env: { ...process.env, QB_HOST_CLOCK: String(seed), QB_HOST_SCREEN: 'headless' }, stdio: 'pipe' });
  return readPpm(out);
}

export function readPpm(file) {
  const bytes = readFileSync(file);
  const header = bytes.subarray(0, 32).toString('latin1').match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  if (!header) throw new Error(`${file} is not a PPM picture`);
  return { width: Number(header[1]), height: Number(header[2]), rgb: bytes.subarray(header[0].length) };
}

// How two pictures differ: null when they are equal pixel for pixel, else the count and the first place.
export function difference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return `size ${a.width}x${a.height} against ${b.width}x${b.height}`;
  let count = 0;
  let first = -1;
  for (let i = 0; i < a.rgb.length; i += 3) {
    if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) {
      if (first < 0) first = i / 3;
      count++;
    }
  }
  if (!count) return null;
  const x = first % a.width;
  const y = Math.floor(first / a.width);
  return `${count} pixels differ, the first at ${x},${y}`;
}
