// The page's frames follow the display's refresh as the player measures it, at 144 Hz as at 60. A
// test of pace: it runs with nothing else beside it (RUN_SERIAL), as a loaded machine would take the
// refreshes it counts.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startDemoFromPicker, startSession, waitForEnd } from './harness.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(() => session?.close());

// The display's refresh, as the animation frames come: rate frames a second, timed by the page's clock.
function displayAt(rate) {
  return `(() => {
    const period = 1000 / ${rate};
    let due = performance.now();
    let waiting = [];
    window.animationTicks = 0;
    window.requestAnimationFrame = (callback) => { waiting.push(callback); return waiting.length; };
    const tick = () => {
      due += period;
      window.animationTicks++;
      const now = due;
      const run = waiting;
      waiting = [];
      for (const callback of run) callback(now);
      setTimeout(tick, Math.max(0, due + period - performance.now()));
    };
    setTimeout(tick, period);
  })()`;
}

for (const rate of [144, 60]) {
  test(`on a ${rate} Hz display the player measures ${rate} Hz and draws a frame each refresh`, async () => {
    const page = await session.browser.newPage();
    try {
      await page.setViewport({ width: 640, height: 480 });
      await page.evaluateOnNewDocument(displayAt(rate));
      await page.goto(session.url);
      await startDemoFromPicker(page);
      const state = await page.evaluate(() => window.quillbrook);
      assert.equal(state.refreshRate, rate);
      // Over about a second of refreshes the frames keep up with them; at a rate measured too low they
      // would fall to a fraction of them.
      const start = await page.evaluate(() => [window.animationTicks, window.quillbrook.frames]);
      await page.waitForFunction((ticks, n) => window.animationTicks >= ticks + n, {}, start[0], rate);
      const end = await page.evaluate(() => [window.animationTicks, window.quillbrook.frames]);
      const ratio = (end[1] - start[1]) / (end[0] - start[0]);
      assert.ok(ratio > 0.75, `${end[1] - start[1]} frames in ${end[0] - start[0]} refreshes`);
      await page.keyboard.press('KeyA');
      await waitForEnd(page);
    } finally {
      await page.close();
    }
  });
}
