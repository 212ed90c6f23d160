// Measures the page's show maker, side by side in one run: what the page transfers to play the demo and
// to make a show (each file compressed with gzip -9, as a server would send it; cache off), the time from
// a dropped photo to the preview's first frame and from a change of the message to the first frame of
// the preview made anew, and the maker's time in the browser beside pack's natively for the same
// picture. Needs the host build and the page (scripts/web.sh):
//   node bench/web_maker.mjs [ROUNDS] [WIDTHxHEIGHT]
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { gzipSync } from 'node:zlib';

import { env, startSession } from '../tests/browser/harness.mjs';
import { rgbaPng } from '../tests/browser/pictures.mjs';

const rounds = Number(process.argv[2] || 5);
const [width, height] = (process.argv[3] || '3000x2000').split('x').map(Number);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];

// A photo-like picture: smooth colour fields with fine noise, a soft see-through corner.
function photo() {
  const rgba = new Uint8Array(width * height * 4);
  let seed = 7;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      const noise = (seed >>> 24) % 24;
      const i = (y * width + x) * 4;
      rgba[i] = (128 + 100 * Math.sin(x / 300) + noise) & 255;
      rgba[i + 1] = (128 + 90 * Math.cos(y / 250) + noise) & 255;
      rgba[i + 2] = ((x + y) * 255 / (width + height) + noise) & 255;
      rgba[i + 3] = x + y < 200 ? 0 : 255;
    }
  }
  return rgbaPng(width, height, rgba);
}

// The page's files fetched by a page, and their sizes.
function recordFetches(page) {
  const fetched = [];
  page.on('response', (response) => {
    if (response.request().method() === 'GET') fetched.push(new URL(response.url()).pathname);
  });
  return () => [...new Set(fetched)].filter((p) => !p.startsWith('/test/')).map((p) => {
    const file = p === '/' ? 'index.html' : p.slice(1);
    const bytes = readFileSync(path.join(env.page, file));
    return { file, bytes: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
  });
}

async function freshPage(session) {
  const page = await session.browser.newPage();
  await page.setCacheEnabled(false);
  await page.setViewport({ width: 1300, height: 900 });
  return page;
}

async function playDemo(session) {
  const page = await freshPage(session);
  const sizes = recordFetches(page);
  await page.goto(session.url + '?show=demo-show.scr&frames=30');
  await page.waitForFunction(() => window.quillbrook.runs >= 1, { timeout: 120000, polling: 20 });
  await page.close();
  return sizes();
}

async function makeShow(session) {
  const page = await freshPage(session);
  const sizes = recordFetches(page);
  await page.goto(session.url);
  await page.evaluate(() => fetch('/test/photo.png').then((r) => r.arrayBuffer()).then((buffer) => {
    window.photo = new File([buffer], 'photo.png', { type: 'image/png' });
  }));
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(window.photo);
    document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true }));
  });
  await page.waitForFunction(() => window.quillbrook.maker?.firstFrameMs != null, { timeout: 120000, polling: 20 });
  const dropMs = await page.evaluate(() => window.quillbrook.maker.firstFrameMs);
  const made = await page.evaluate(() => window.quillbrook.maker.made);
  await page.evaluate(() => {
    const form = document.getElementById('maker-form');
    form.elements.message.value = 'Another message';
    form.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await page.waitForFunction((n) => window.quillbrook.maker.made > n && window.quillbrook.maker.changeMs != null &&
                                    window.quillbrook.maker.changedAt === null, { timeout: 120000, polling: 20 }, made);
  const changeMs = await page.evaluate(() => window.quillbrook.maker.changeMs);
  // The maker alone, on the same pixels and options as pack below.
  const makeMs = await page.evaluate(() => {
    const start = performance.now();
    document.getElementById('maker-form').dispatchEvent(new Event('input', { bubbles: true }));
    return new Promise((resolve) => {
      const made = window.quillbrook.maker.made;
      const look = () => (window.quillbrook.maker.made > made ? resolve(performance.now() - start) : setTimeout(look, 5));
      look();
    });
  });
  await page.close();
  return { sizes: sizes(), dropMs, changeMs, makeMs: makeMs - 60 /* the settling pause before a make */ };
}

function pack(picture, folder) {
  const start = process.hrtime.bigint();
  execFileSync(env.showTool, ['pack', '--template', path.join(env.page, 'players', 'QuillbrookAnimator.scr'),
                              '--image', picture, '--message', 'Another message', '-o', path.join(folder, 'packed.scr')],
               { stdio: 'pipe' });
  return Number(process.hrtime.bigint() - start) / 1e6;
}

function table(title, sizes) {
  console.log(title);
  let total = 0;
  for (const s of sizes) {
    console.log(`  ${s.file.padEnd(34)} ${String(s.bytes).padStart(9)} ${String(s.gzip).padStart(9)}`);
    total += s.gzip;
  }
  console.log(`  ${'in all'.padEnd(34)} ${''.padStart(9)} ${String(total).padStart(9)}`);
}

const picture = photo();
const session = await startSession({ '/test/photo.png': picture });
try {
  const file = path.join(session.folder, 'photo.png');
  writeFileSync(file, picture);
  const runs = [];
  const packs = [];
  for (let r = 0; r < rounds; r++) {
    runs.push(await makeShow(session));
    packs.push(pack(file, session.folder));
  }
  console.log(`load average ${os.loadavg().map((v) => v.toFixed(2)).join(' ')}; ${os.cpus().length} processors`);
  table('The page playing the demo show, what it fetched (bytes, gzip -9):', await playDemo(session));
  table('The page making a show of a dropped photo, what it fetched (bytes, gzip -9):', runs[0].sizes);
  const line = (label, values) => console.log(`  ${label.padEnd(40)} median ${median(values).toFixed(0).padStart(6)} ms` +
                                              `  (${values.map((v) => v.toFixed(0)).join(' ')})`);
  console.log(`A ${width} x ${height} photo, ${rounds} rounds (127.0.0.1, cache off):`);
  line('drop to the preview\'s first frame', runs.map((r) => r.dropMs));
  line('message changed to its first frame', runs.map((r) => r.changeMs));
  line('the maker in the browser', runs.map((r) => r.makeMs));
  line('pack natively (the whole command)', packs);
} finally {
  await session.close();
}
