// Measures the web page beside the native Linux player, side by side in one run: RenderFrame on the demo
// show natively, in the browser with Asyncify (as the page's players are built) and without it; the
// bytes the page transfers to play the demo (each file compressed with gzip -9, as a server would send
// it); the time from the page's load to its first frame. Needs the host build (qb_show_frames, the demo
// shows) and the web build with its bench-frames target:
//   cmake --build build/host --target qb_show_frames && scripts/web.sh && \
//   cmake --build build/web --target bench-frames && node bench/web_frames.mjs [FRAMES] [ROUNDS] [WARM-UP]
// Each run first draws WARM-UP frames untimed (10000 unless given; 0 times from the first frame): the
// browser runs a module's first frames in its quick baseline code and swaps in optimised code as they
// prove hot, which a show that plays for minutes sees only in its first second.
import { execFileSync } from 'node:child_process';
import { readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { env, startSession, waitForEnd } from '../tests/browser/harness.mjs';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const web = process.env.QB_WEB_BUILD || path.join(source, 'build', 'web');
const frames = Number(process.argv[2] || 5000);
const rounds = Number(process.argv[3] || 5);
const warmUp = Number(process.argv[4] ?? 10000);
const seed = '1234';
const demoLinux = path.join(env.binary, 'demo-show');
process.env.QB_BROWSER_SCRATCH ||= path.join(web, 'bench-scratch');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const parse = (line) => Object.fromEntries(line.trim().split(/\s+/).reduce((pairs, word, i, all) =>
  (i % 2 ? pairs : [...pairs, [word, Number(all[i + 1])]]), []));

function native() {
  const out = execFileSync(path.join(env.binary, 'bench', 'qb_show_frames'), [demoLinux, String(frames), String(warmUp)],
                           { env: { ...process.env, QB_HOST_CLOCK: seed } }).toString();
  return parse(out);
}

async function inBrowser(session, module) {
  const page = await session.open(`bench/frames.html?module=${module}&show=/test/demo-show&frames=${frames}&warmup=${warmUp}` +
                                  `&seed=${seed}&fonts=LiberationSans-Regular.ttf,LiberationSans-Bold.ttf`);
  try {
    await page.waitForFunction(() => window.result !== null, { timeout: 120000, polling: 50 });
    return parse(await page.evaluate(() => window.result));
  } finally {
    await page.close();
  }
}

// What the page fetches to play the demo show, and when its first frame comes.
async function pageLoad(session) {
  const page = await session.browser.newPage();
  await page.setCacheEnabled(false);
  await page.setViewport({ width: 640, height: 480 });
  const fetched = [];
  page.on('response', (response) => {
    if (response.request().method() === 'GET') fetched.push(new URL(response.url()).pathname);
  });
  await page.goto(session.url + 'page/?show=demo-show.scr&frames=30');
  const state = await waitForEnd(page);
  await page.close();
  const files = fetched.filter((p) => p.startsWith('/page/')).map((p) => p === '/page/' ? '/page/index.html' : p);
  const sizes = files.map((p) => {
    const bytes = readFileSync(path.join(web, p));
    return { file: p.slice('/page/'.length), bytes: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
  });
  return { firstFrameMs: state.firstFrameMs, sizes };
}

const session = await startSession({ '/test/demo-show': readFileSync(demoLinux) }, { root: web });
try {
  const results = { native: [], async: [], plain: [] };
  for (let r = 0; r < rounds; r++) {
    results.native.push(native().median_us);
    results.async.push((await inBrowser(session, 'bench-frames-async')).median_us);
    results.plain.push((await inBrowser(session, 'bench-frames-plain')).median_us);
  }
  const loads = [];
  for (let r = 0; r < rounds; r++) loads.push(await pageLoad(session));

  console.log(`RenderFrame on the demo show, ${frames} frames after ${warmUp} untimed, median of ${rounds} rounds (µs per frame):`);
  const n = median(results.native);
  for (const [name, label] of [['native', 'native Linux (g++ -O3)'], ['async', 'browser, with Asyncify'],
                               ['plain', 'browser, without Asyncify']]) {
    const m = median(results[name]);
    console.log(`  ${label.padEnd(28)} ${m.toFixed(1).padStart(8)}  (${(m / n).toFixed(2)} × native; rounds ${
      results[name].map((v) => v.toFixed(0)).join(' ')})`);
  }
  console.log('The page playing the demo show, what it fetched (bytes, gzip -9):');
  let total = 0;
  for (const s of loads[0].sizes) {
    console.log(`  ${s.file.padEnd(34)} ${String(s.bytes).padStart(9)} ${String(s.gzip).padStart(9)}`);
    total += s.gzip;
  }
  console.log(`  ${'in all'.padEnd(34)} ${''.padStart(9)} ${String(total).padStart(9)}`);
  console.log(`Load to first frame (cache off, 127.0.0.1): median ${median(loads.map((l) => l.firstFrameMs)).toFixed(0)} ms` +
              ` (${loads.map((l) => l.firstFrameMs.toFixed(0)).join(' ')})`);
  const wasm = path.join(web, 'page', 'player-windows.wasm');
  const plain = path.join(web, 'bench', 'bench-frames-plain.wasm');
  const async = path.join(web, 'bench', 'bench-frames-async.wasm');
  const gz = (f) => gzipSync(readFileSync(f), { level: 9 }).length;
  console.log(`Asyncify's size: the frame benchmark's module ${statSync(plain).size} → ${statSync(async).size} bytes ` +
              `(gzip ${gz(plain)} → ${gz(async)}); the page's player is ${statSync(wasm).size} (gzip ${gz(wasm)})`);
} finally {
  await session.close();
}
