// The player's messages on the page: a bad show gives "corrupt header", a show that cannot be had gives
// "error opening file" first; each is a box on the screen, said in the page as text too, and closing the
// last one brings the page back to its start. The About box opens the product's page with Visit Site.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession, waitForEnd, waitForPage } from './harness.mjs';

const elf = Buffer.alloc(4096);
Buffer.from('\x7fELF', 'latin1').copy(elf);
let session;
before(async () => {
  session = await startSession({
    '/test/zeros.scr': Buffer.alloc(60000),      // as long as a show, but no block where the player looks
    '/test/short.scr': Buffer.from('QuillbrookAnimator'),  // the signature, far from the block's place
    '/test/no-block': elf,                        // a Linux player without its show
  });
});
after(() => session?.close());

// The box that is up, as the page shows it: its text, and where its canvas lies.
function boxNow(page) {
  return page.evaluate(() => {
    const box = document.querySelector('.qb-box');
    if (!box) return null;
    const r = box.getBoundingClientRect();
    return { label: box.getAttribute('aria-label'), said: document.getElementById('box').textContent,
             left: r.left, top: r.top, scale: r.width / box.width, width: box.width, height: box.height };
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
  { name: 'an address with nothing there', address: 'test/missing.scr',
    said: ['error opening file', 'corrupt header'], close: 'click' },
];

for (const c of cases) {
  test(`${c.name} shows ${c.said.map((s) => `"${s}"`).join(' then ')}`, async () => {
    const page = await session.open(`?show=${c.address}`);
    try {
      for (let i = 0; i < c.said.length; i++) {
        await waitForPage(page, (n) => window.quillbrook.messages.length > n && document.querySelector('.qb-box'), i);
        const box = await boxNow(page);
        assert.equal(box.said, c.said[i]);
        assert.equal(box.label, c.said[i]);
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
  } finally {
    await page.close();
  }
});
