// Starting a show on the page: chosen with the file picker, dropped on the page, or the demo; full screen
// when asked for (leaving it ends the show); and the page starts again after a show has ended.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { dropFile, env, startSession, waitForEnd, waitForFrames, waitForPage } from './harness.mjs';

let session;
before(async () => {
  session = await startSession({ '/test/demo-show.scr': readFileSync(path.join(env.binary, 'demo-show.scr')) });
});
after(() => session?.close());

test('the page starts again after a show has ended', async () => {
  const page = await session.open('?show=test/demo-show.scr');
  try {
    await waitForFrames(page, 5);
    await page.keyboard.press('Space');
    await waitForEnd(page);
    await page.click('#demo');
    await waitForPage(page, () => window.quillbrook.state === 'playing' && window.quillbrook.frames > 5);
    await page.keyboard.press('Enter');
    const state = await waitForEnd(page, 2);
    assert.equal(state.exitCode, 0);
  } finally {
    await page.close();
  }
});

const demoShow = path.join(env.binary, 'demo-show.scr');
const starts = [
  { name: 'chosen with the file picker', start: async (page) => (await page.$('#file')).uploadFile(demoShow) },
  { name: 'dropped on the page', start: (page) => dropFile(page, readFileSync(demoShow), 'demo-show.scr') },
];
for (const s of starts) {
  test(`a show ${s.name} plays`, async () => {
    const page = await session.open('');
    try {
      await s.start(page);
      await waitForFrames(page, 10);
      await page.keyboard.press('KeyQ');
      assert.equal((await waitForEnd(page)).exitCode, 0);
    } finally {
      await page.close();
    }
  });
}

test('with Full screen ticked the show plays full screen, and leaving full screen ends it', async () => {
  const page = await session.open('');
  try {
    await page.click('#demo');
    await waitForFrames(page, 10);
    assert.equal(await page.evaluate(() => document.fullscreenElement?.id), 'screen');
    await page.evaluate(() => document.exitFullscreen());
    const state = await waitForEnd(page);
    assert.equal(state.exitCode, 0);
    assert.equal(await page.evaluate(() => document.fullscreenElement), null);
  } finally {
    await page.close();
  }
});
