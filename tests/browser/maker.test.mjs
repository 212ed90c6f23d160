// The maker on the page: a picture dropped on it opens the maker, the browser decodes it upright (its
// EXIF orientation) with its see-through part, and the show plays in the maker's preview; the shows it
// downloads are the show tool's own for the same pixels and options, byte for byte, and the Linux show
// plays as a program; a change of the fields is played anew.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, copyFileSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { dropFile, env, linuxFrame, startSession, waitForPage } from './harness.mjs';
import { plainGif, rgbaPng } from './pictures.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(() => session?.close());

// 800 x 600 as stored, shown turned a quarter to the right (EXIF orientation 6), so taller than the
// screen and scaled: red in the stored top-left corner, which comes to the top right; green elsewhere,
// with a see-through hole and a soft edge around it.
const kStored = { width: 800, height: 600 };
function photo() {
  const { width, height } = kStored;
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const red = x < 60 && y < 60;
      rgba.set(red ? [230, 20, 30] : [20, 160 + (x % 60), 40 + (y % 200)], i);
      const d = Math.hypot(x - 530, y - 375);
      rgba[i + 3] = d < 90 ? 0 : d < 120 ? Math.round((d - 90) * 8.5) : 255;
    }
  }
  return rgbaPng(width, height, rgba, { orientation: 6 });
}

const maker = (page) => page.evaluate(() => {
  const { pixels, block, download, ...rest } = window.quillbrook.maker;
  return rest;
});

// Waits for frames of the preview made from the latest change.
function waitForPreview(page, frames = 5) {
  return page.waitForFunction((n) => {
    const m = window.quillbrook.maker;
    return m.open && m.made > 0 && m.changedAt === null && m.frames >= n;
  }, { polling: 20 }, frames);
}

// Sets the fields as a user would, all in one change.
function setFields(page, fields) {
  return page.evaluate((fields) => {
    const form = document.getElementById('maker-form');
    for (const [name, value] of Object.entries(fields)) {
      const field = form.elements[name];
      if (field.type === 'checkbox') field.checked = value;
      else field.value = value;
    }
    form.dispatchEvent(new Event('input', { bubbles: true }));
  }, fields);
}

async function downloaded(page, button, layout) {
  await page.evaluate(() => { window.quillbrook.maker.download = null; });
  await page.click(button);
  await page.waitForFunction((layout) => window.quillbrook.maker.download?.layout === layout, {}, layout);
  const data = await page.evaluate(async () => {
    const bytes = new Uint8Array(await window.quillbrook.maker.download.blob.arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(text);
  });
  return Buffer.from(data, 'base64');
}

async function pixelsOf(page) {
  const data = await page.evaluate(() => {
    const rgba = window.quillbrook.maker.pixels();
    let text = '';
    for (let i = 0; i < rgba.length; i += 8192) text += String.fromCharCode.apply(null, rgba.subarray(i, i + 8192));
    return btoa(text);
  });
  return new Uint8Array(Buffer.from(data, 'base64'));
}

// Where the downloaded .scr is kept for the Wine suite, which plays it after this test (the session's
// folder goes when the session closes).
const kKeptDownload = process.env.QB_MAKER_DOWNLOAD;

test('a dropped photo is made into the show tool\'s own .scr and Linux show, and the Linux show plays', async () => {
  if (kKeptDownload) rmSync(kKeptDownload, { force: true });
  const page = await session.open('', { width: 1300, height: 900 });
  try {
    await dropFile(page, photo(), 'photo.png', 'image/png');
    await waitForPreview(page);
    let state = await maker(page);
    assert.deepEqual([state.width, state.height], [kStored.height, kStored.width], 'turned upright');
    const rgba = await pixelsOf(page);
    const at = (x, y) => [...rgba.subarray((y * state.width + x) * 4, (y * state.width + x) * 4 + 4)];
    assert.deepEqual(at(state.width - 1, 0), [230, 20, 30, 255], 'the stored top-left corner at the top right');
    assert.ok(rgba.some((v, i) => i % 4 === 3 && v === 0), 'the hole is see-through');

    // Two changes: the second starts from the picture as scaled for the first.
    await setFields(page, { sprites: '3' });
    await waitForPreview(page);
    const fields = { message: 'Made on the page', italic: true, textChoice: 'colour', textColour: '#ffcc00' };
    await setFields(page, fields);
    await waitForPreview(page);
    state = await maker(page);
    assert.match(state.text, /^picture: \d+ x \d+, .* made from PNG 600 x 800\n/);

    // The tool, given the same pixels (a PNG of them) and the same options.
    const picture = path.join(session.folder, 'same-pixels.png');
    writeFileSync(picture, rgbaPng(state.width, state.height, rgba));
    const options = ['--message', fields.message, '--face', 'Arial', '--height', '50', '--place', 'bottom',
                     '--sprites', '3', '--speed', '2', '--collisions', 'on', '--italic', '--text-colour', '#ffcc00'];
    const layouts = [
      { button: '#download-scr', layout: 'windows', player: path.join(env.page, 'players', 'QuillbrookAnimator.scr') },
      { button: '#download-linux', layout: 'linux', player: path.join(env.page, 'players', 'QuillbrookAnimator') },
    ];
    const made = {};
    for (const l of layouts) {
      const bytes = await downloaded(page, l.button, l.layout);
      const packed = path.join(session.folder, `packed-${l.layout}`);
      execFileSync(env.showTool, ['pack', '--template', l.player, '--image', picture, ...options, '-o', packed],
                   { stdio: 'pipe' });
      assert.ok(bytes.equals(readFileSync(packed)), `the ${l.layout} show is pack's, byte for byte`);
      made[l.layout] = path.join(session.folder, `made-${l.layout}`);
      writeFileSync(made[l.layout], bytes);
    }
    if (kKeptDownload) copyFileSync(made.windows, kKeptDownload);

    // The Linux show as the program it is, on the headless screen for 30 frames; then frame 40 of it
    // holds the picture's red.
    chmodSync(made.linux, 0o755);
    execFileSync(made.linux, ['/s'], { env: { ...process.env, QB_HOST_SCREEN: 'headless', QB_HOST_FRAMES: '30' },
                                       stdio: 'pipe', timeout: 60000 });
    const frame = linuxFrame(made.linux, 40, 99, session.folder);
    let red = 0;
    for (let i = 0; i < frame.rgb.length; i += 3) if (frame.rgb[i] > 180 && frame.rgb[i + 1] < 70 && frame.rgb[i + 2] < 70) red++;
    assert.ok(red > 100, `${red} red pixels on the Linux player's frame`);
  } finally {
    await page.close();
  }
});

// Pixels of the preview as the page shows them now, counted by colour test.
function previewCount(page, what) {
  return page.evaluate((what) => {
    const canvas = document.getElementById('preview');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const test = new Function('r', 'g', 'b', `return ${what};`);
    let count = 0;
    for (let i = 0; i < data.length; i += 4) if (test(data[i], data[i + 1], data[i + 2])) count++;
    return count;
  }, what);
}

const kRed = 'r > 180 && g < 70 && b < 70';
test('a change of the sprites or the message is played anew in the preview', async () => {
  const page = await session.open('', { width: 1300, height: 900 });
  try {
    await dropFile(page, photo(), 'photo.png', 'image/png');
    await waitForPreview(page, 10);
    assert.ok(await previewCount(page, kRed) > 100, 'the picture moves on the preview');
    const runs = (await maker(page)).runs;

    await setFields(page, { sprites: '0' });
    await waitForPreview(page, 10);
    assert.equal(await previewCount(page, kRed), 0, 'no picture with no sprites');
    assert.ok((await maker(page)).runs > runs, 'the earlier preview ended');

    // A fast message in a colour of its own: on the screen within a few frames.
    await setFields(page, { message: 'WWWWWWWWWWWW', speed: '60', textChoice: 'colour', textColour: '#ffcc00' });
    await page.waitForFunction(() => window.quillbrook.maker.changedAt === null && window.quillbrook.maker.frames >= 12,
                               { polling: 20 });
    assert.ok(await previewCount(page, 'r > 200 && g > 170 && g < 230 && b < 60') > 50, 'the message is on the preview');
  } finally {
    await page.close();
  }
});

test('a plain GIF 300 pixels wide opens the maker at its own size; played on the page\'s screen, it comes back there', async () => {
  const page = await session.open('', { width: 1300, height: 900 });
  try {
    const palette = new Array(768).fill(0);
    palette.splice(0, 6, 230, 20, 30, 20, 40, 200);
    const width = 300, height = 40;
    const indices = Array.from({ length: width * height }, (_, i) => ((i % width) < 150 ? 0 : 1));
    await dropFile(page, plainGif(width, height, indices, palette), 'wide.gif', 'image/gif');
    await waitForPreview(page);
    const state = await maker(page);
    assert.deepEqual([state.width, state.height], [300, 40]);
    assert.match(state.text, /^picture: 300 x 40/);
    assert.ok(await previewCount(page, kRed) > 100, 'the picture moves on the preview');

    await page.click('#maker-play');
    await waitForPage(page, () => window.quillbrook.state === 'playing' && window.quillbrook.frames > 5);
    await page.keyboard.press('KeyQ');
    await waitForPage(page, () => window.quillbrook.state === 'maker');
    const runs = (await maker(page)).runs;
    await page.waitForFunction((n) => window.quillbrook.maker.runs === n && window.quillbrook.maker.frames > 5,
                               { polling: 20 }, runs);
  } finally {
    await page.close();
  }
});

test('a picture the tool refuses is said in the maker, with nothing to download and nothing playing', async () => {
  const page = await session.open('', { width: 1300, height: 900 });
  try {
    await dropFile(page, rgbaPng(50, 50, new Uint8Array(50 * 50 * 4)), 'empty.png', 'image/png');
    await page.waitForFunction(() => window.quillbrook.maker?.makes > 0 && window.quillbrook.maker.changedAt === null,
                               { polling: 20 });
    const state = await maker(page);
    assert.match(state.text, /^the picture empty\.png is wholly see-through/);
    assert.deepEqual(await page.evaluate(() => ['download-scr', 'download-linux'].map((id) => document.getElementById(id).disabled)),
                     [true, true]);
    assert.equal(await previewCount(page, 'r + g + b > 0'), 0);
  } finally {
    await page.close();
  }
});
