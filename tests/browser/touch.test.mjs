// The player's first touch on the page: the window gets its first mouse move where the pointer is when
// the show appears (or takes the first one of a pointer the page has not seen as that move), so that
// small moves never end the show and an 11-pixel jump does; every step of a fast move counts, not one
// per animation frame; places off the screen's pixels are kept on its edge.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startDemoFromPicker, startSession, waitForEnd, waitForFrames } from './harness.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(() => session?.close());

const frames = (page) => page.evaluate(() => window.quillbrook.frames);
const runs = (page) => page.evaluate(() => window.quillbrook.runs);

// Waits until the player has drawn a few more frames, so that every move made has been dealt with.
async function settle(page, count = 4) {
  await waitForFrames(page, (await frames(page)) + count);
}

const firstTouch = [
  { name: 'the pointer was over the page before the start', seen: { x: 300, y: 200 } },
  { name: 'the page had not seen the pointer', seen: null },
];
for (const c of firstTouch) {
  test(`when ${c.name}, 1-, 5- and 10-pixel moves go on and an 11-pixel jump ends the show`, async () => {
    const page = await session.open('');
    try {
      if (c.seen) await page.mouse.move(c.seen.x, c.seen.y);
      await startDemoFromPicker(page);
      let at = { x: 300, y: 200 };
      // The first move the window hears of: where the pointer was, or from outside the page.
      await page.mouse.move(at.x, at.y);
      await settle(page);
      assert.equal(await runs(page), 0, 'the first move ended nothing');
      for (const step of [1, 5, 10]) {
        at = { x: at.x + step, y: at.y };
        await page.mouse.move(at.x, at.y);
        await settle(page);
        assert.equal(await runs(page), 0, `a ${step}-pixel move ended nothing`);
      }
      await page.mouse.move(at.x, at.y + 11);
      assert.equal((await waitForEnd(page)).exitCode, 0);
    } finally {
      await page.close();
    }
  });
}

// One pointer event for a whole fast move, as the browser gives them once a frame: its steps are in the
// event's coalesced list.
function fastMove(page, from, steps, coalesced) {
  return page.evaluate((from, steps, coalesced) => {
    const moves = [];
    for (let i = 1; i <= steps; i++) moves.push(new PointerEvent('pointermove', { clientX: from.x + 5 * i, clientY: from.y }));
    const last = moves[moves.length - 1];
    document.dispatchEvent(new PointerEvent('pointermove', { clientX: last.clientX, clientY: last.clientY,
                                                              coalescedEvents: coalesced ? moves : [] }));
  }, from, steps, coalesced);
}

const fastMoves = [
  { name: 'a fast move in 5-pixel steps, given in one event', coalesced: true, ends: false },
  { name: 'a 50-pixel jump in one event', coalesced: false, ends: true },
];
for (const c of fastMoves) {
  test(`${c.name} ${c.ends ? 'ends' : 'does not end'} the show`, async () => {
    const page = await session.open('');
    try {
      const from = { x: 200, y: 200 };
      await page.mouse.move(from.x, from.y);
      await startDemoFromPicker(page);
      await fastMove(page, from, 10, c.coalesced);
      if (c.ends) {
        assert.equal((await waitForEnd(page)).exitCode, 0);
      } else {
        await settle(page, 20);
        assert.equal(await runs(page), 0);
      }
    } finally {
      await page.close();
    }
  });
}

test('a slow move from the bars beside the screen onto it does not end the show', async () => {
  // 800 x 480: the 640 x 480 screen with 80-pixel bars on either side, which are none of its pixels.
  const page = await session.open('', { width: 800, height: 480 });
  try {
    await page.mouse.move(20, 240);
    await startDemoFromPicker(page);
    await page.mouse.move(140, 260, { steps: 60 });
    await settle(page, 10);
    assert.equal(await runs(page), 0);
    await page.mouse.move(140, 240);  // 20 pixels at once
    assert.equal((await waitForEnd(page)).exitCode, 0);
  } finally {
    await page.close();
  }
});
