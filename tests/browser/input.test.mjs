// The player's own input rules on the page: a key, the left button and a mouse jump of more than 10 of the
// screen's pixels between two moves end the show, and the page comes back to its start; a 10-pixel move
// and the right button do not. The screen's pixels are the page's at scale 1 and two of them at scale 2.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { env, startSession, waitForEnd, waitForFrames } from './harness.mjs';

let session;
before(async () => {
  session = await startSession({ '/test/demo-show.scr': readFileSync(path.join(env.binary, 'demo-show.scr')) });
});
after(() => session?.close());

// Moves the pointer from where it is by (dx, dy) page pixels in one step.
const jump = (dx, dy) => async (page, at) => page.mouse.move(at.x + dx, at.y + dy);

const cases = [
  { name: 'a key press', scale: 1, act: (page) => page.keyboard.press('KeyA'), ends: true },
  { name: 'a click of the left button', scale: 1, act: (page, at) => page.mouse.click(at.x, at.y), ends: true },
  { name: 'an 11-pixel mouse move to the right', scale: 1, act: jump(11, 0), ends: true },
  { name: 'an 11-pixel mouse move upwards', scale: 1, act: jump(0, -11), ends: true },
  { name: 'a 10-pixel mouse move', scale: 1, act: jump(10, 10), ends: false },
  { name: 'a click of the right button', scale: 1,
    act: (page, at) => page.mouse.click(at.x, at.y, { button: 'right' }), ends: false },
  { name: 'an 11-screen-pixel move at scale 2', scale: 2, act: jump(22, 0), ends: true },
  { name: 'a 10-screen-pixel move at scale 2', scale: 2, act: jump(20, 0), ends: false },
];

for (const c of cases) {
  test(`${c.name} ${c.ends ? 'ends' : 'does not end'} the show`, async () => {
    const page = await session.open('?show=test/demo-show.scr', { width: 640 * c.scale, height: 480 * c.scale });
    try {
      // Once the first frame is done the jump rule holds; the pointer then comes to the middle of the screen in
      // steps of four screen pixels, which end nothing.
      await waitForFrames(page, 5);
      const at = { x: 320 * c.scale, y: 240 * c.scale };
      await page.mouse.move(at.x, at.y, { steps: 100 });
      let state = await waitForFrames(page, (await page.evaluate(() => window.quillbrook.frames)) + 2);
      assert.equal(state.runs, 0, 'the approach ended nothing');

      await c.act(page, at);
      if (c.ends) {
        state = await waitForEnd(page);
        assert.equal(state.exitCode, 0);
        assert.equal(await page.evaluate(() => document.getElementById('start').hidden), false);
      } else {
        // Thirty frames later the show still runs.
        state = await waitForFrames(page, state.frames + 30);
        assert.equal(state.runs, 0);
        await page.keyboard.press('KeyA');
        await waitForEnd(page);
      }
    } finally {
      await page.close();
    }
  });
}
