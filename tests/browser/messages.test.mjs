// The player's messages on the page: a bad show gives "corrupt header", a box on the screen, centred on it
// as on the players, said in the page as text too, and closing the last one brings the page back to its
// start; a show that cannot be fetched is said once, in the page's own line. Every box stands on an empty
// screen. The About box opens the product's page with Visit Site.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { readFileSync } from 'node:fs';
import path from 'node:path';

import { canvasPixels, dropFile, env, startSession, waitForEnd, waitForPage } from './harness.mjs';

const elf = Buffer.alloc(4096);
Buffer.from('\x7fELF', 'latin1').copy(elf);
let session;
before(async () => {
  session = await startSession({
    '/test/zeros.scr': Buffer.alloc(60000),      // as long as a show, but no block where the player looks
    '/test/short.scr': Buffer.from('QuillbrookAnimator'),  // the signature, far from the block's place
    '/test/no-block': elf,                        // a Linux player without its show
    '/test/demo-show.scr': readFileSync(path.join(env.binary, 'demo-show.scr')),
  });
});
after(() => session?.close());

// The box that is up, as the page shows it: its text, and where its canvas lies.
function boxNow(page) {
  return page.evaluate(() => {
    const box = document.querySelector('.qb-box');
    if (!box) return null;
    const r = box.getBoundingClientRect();
    const screen = document.getElementById('canvas').getBoundingClientRect();
    return { label: box.getAttribute('aria-label'), said: document.getElementById('box').textContent,
             left: r.left, top: r.top, scale: r.width / box.width, width: box.width, height: box.height,
             centre: [r.left + r.width / 2, r.top + r.height / 2],
             screen: { left: screen.left, top: screen.top, centre: [screen.left + screen.width / 2, screen.top + screen.height / 2] } };
  });
}

// Closes a message box with Enter, or by clicking its OK button (centred, 12 pixels above the bottom edge,
// 23 pixels high, within a 3-pixel frame).
async function closeBox(page, how) {
  if (how === 'Enter') return page.keyboard.press('Enter');
  const box = await boxNow(page);
  await page.mouse.click(box.left + (box.width / 2) * box.scale, box.top + (box.height - 3 - 12 - 11) * box.scale);
}

const cases = [
  { name: 'a file with no show block', address: 'test/zeros.scr', said: ['corrupt header'], close: 'Enter' },
  { name: 'a file shorter than a show', address: 'test/short.scr', said: ['corrupt header'], close: 'click' },
  { name: 'a Linux player without its show', address: 'test/no-block', said: ['corrupt header'], close: 'Enter' },
];

for (const c of cases) {
  test(`${c.name} shows ${c.said.map((s) => `"${s}"`).join(' then ')}, centred on the screen`, async () => {
    // Wider than the screen: it stands between bars, and the box is centred on it, not on the page.
    const page = await session.open(`?show=${c.address}`, { width: 1000, height: 480 });
    try {
      for (let i = 0; i < c.said.length; i++) {
        await waitForPage(page, (n) => window.quillbrook.messages.length > n && document.querySelector('.qb-box'), i);
        const box = await boxNow(page);
        assert.equal(box.said, c.said[i]);
        assert.equal(box.label, c.said[i]);
        assert.equal(box.screen.left, 180);
        for (const axis of [0, 1]) assert.ok(Math.abs(box.centre[axis] - box.screen.centre[axis]) <= 1, JSON.stringify(box));
        await closeBox(page, c.close);
        if (i + 1 < c.said.length) await waitForPage(page, (n) => window.quillbrook.messages.length > n, i + 1);
      }
      const state = await waitForEnd(page);
      assert.deepEqual(state.messages, c.said);
      assert.equal(state.exitCode, 0);
      const status = await page.$eval('#status', (e) => e.textContent);
      for (const said of c.said) assert.ok(status.includes(said), status);
      assert.equal(await page.$('.qb-box'), null, 'no box is left');
    } finally {
      await page.close();
    }
  });
}

test('a show that cannot be fetched is said once, in the page\'s own line, and nothing plays', async () => {
  const page = await session.open('?show=test/missing.scr');
  try {
    await page.waitForFunction(() => document.getElementById('status').textContent !== '');
    const status = await page.$eval('#status', (e) => e.textContent);
    assert.match(status, /^Cannot fetch .*test\/missing\.scr: 404/);
    const state = await page.evaluate(() => window.quillbrook);
    assert.deepEqual([state.state, state.runs, state.messages], ['start', 0, []]);
    assert.equal(await page.$('.qb-box'), null);
  } finally {
    await page.close();
  }
});

// A show played to its last frame, then a box on its own: the screen under the box is black all over.
const afterShow = [
  { name: 'a bad show\'s box', open: (page) => dropFile(page, new Uint8Array(60000), 'zeros.scr') },
  { name: 'the About box', open: (page) => page.click('#about') },
];
for (const c of afterShow) {
  test(`${c.name} after a show stands on a screen with nothing of that show`, async () => {
    const page = await session.open('?show=test/demo-show.scr&frames=20');
    try {
      await waitForEnd(page);
      const shown = await canvasPixels(page);
      assert.ok(shown.rgb.some((v) => v !== 0), 'the show left its last frame');
      await c.open(page);
      await waitForPage(page, () => document.querySelector('.qb-box') !== null);
      const under = await canvasPixels(page);
      assert.ok(under.rgb.every((v) => v === 0), 'the screen under the box is black');
      await page.keyboard.press('Enter');
      await waitForEnd(page, 2);
    } finally {
      await page.close();
    }
  });
}

test('the About box says who made the saver, and Visit Site opens the product\'s page', async () => {
  // At twice the screen's size: the box is scaled with the screen, and clicks land on its pixels.
  const page = await session.open('', { width: 1280, height: 960 });
  try {
    await page.click('#about');
    await waitForPage(page, () => document.querySelector('.qb-box') !== null);
    const box = await boxNow(page);
    assert.equal(box.label, 'The QuillbrookAnimator');
    assert.match(box.said, /created using[\s\S]*http:\/\/www\.quillbrook\.example/);
    assert.deepEqual([box.left, box.top], [0, 0], 'at the screen\'s top-left corner');
    // OK has the focus first; Tab moves it to Visit Site.
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await waitForPage(page, () => window.opened.length > 0);
    assert.deepEqual(await page.evaluate(() => window.opened), ['http://www.quillbrook.example/link']);
    assert.notEqual(await page.$('.qb-box'), null, 'the box stays up');
    // OK, clicked: the dialog's 188 x 106 units are the client area, OK's centre at (61, 85) units.
    const unitX = (box.width - 2 * 3) / 188;
    const unitY = (box.height - 22 - 3) / 106;
    await page.mouse.click(box.left + (3 + 61 * unitX) * box.scale, box.top + (22 + 85 * unitY) * box.scale);
    const state = await waitForEnd(page);
    assert.equal(state.exitCode, 0);
    assert.equal(await page.$eval('#status', (e) => e.textContent), '', 'the status line does not repeat the box');
  } finally {
    await page.close();
  }
});
