// The page's frames against the Linux player's: one system code, so frame N of a show with the same seed
// is the same picture, pixel for pixel, banner included; a .scr show and a Linux show of the same block
// and picture play the same frames.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { canvasPixels, difference, env, linuxFrame, startSession, waitForEnd } from './harness.mjs';

const kSeed = 1234;
const demoLinux = path.join(env.binary, 'demo-show');
const demoWindows = path.join(env.binary, 'demo-show.scr');
const picture = path.join(env.binary, 'demo-picture.gif');
let session;
const routes = {
  '/test/demo-show': readFileSync(demoLinux),
  '/test/demo-show.scr': readFileSync(demoWindows),
};

before(async () => {
  session = await startSession(routes);
});
after(() => session?.close());

// Frame n of the show at address, as the page's canvas holds it once the run has ended there.
async function pageFrame(address, n) {
  const page = await session.open(`?show=${address}&seed=${kSeed}&frames=${n}`);
  try {
    const state = await waitForEnd(page);
    assert.deepEqual(state.messages, [], 'the player showed no message');
    assert.equal(state.exitCode, 0);
    return await canvasPixels(page);
  } finally {
    await page.close();
  }
}

// Frame 40: the sprites have moved, no banner yet; frame 150: the message has scrolled well in.
const cases = [
  { name: 'a Linux show', address: 'test/demo-show', reference: () => demoLinux },
  { name: 'a .scr show of the same block', address: 'test/demo-show.scr', reference: () => demoLinux },
];
for (const c of cases) {
  for (const n of [40, 150]) {
    test(`frame ${n} of ${c.name} on the page is the Linux player's frame ${n}`, async () => {
      const onPage = await pageFrame(c.address, n);
      const linux = linuxFrame(c.reference(), n, kSeed, session.folder);
      assert.equal(difference(onPage, linux), null);
    });
  }
}

// Every face a show can name, in each style, through the page's own font files and its FreeType: the
// banner's letters as the Linux player draws them from the system's fonts.
const faces = [
  { face: 'Times', style: [] },
  { face: 'Courier New', style: ['--bold'] },
  { face: 'Comic Sans MS', style: ['--italic'] },
  { face: 'Impact', style: ['--bold', '--italic'] },
];
for (const f of faces) {
  const label = [f.face, ...f.style.map((s) => s.slice(2))].join(' ');
  test(`a banner in ${label} on the page is the Linux player's`, async () => {
    const name = label.replace(/ /g, '-');
    const show = path.join(session.folder, `${name}-show`);
    execFileSync(env.showTool, ['pack', '--template', path.join(env.binary, 'QuillbrookAnimator'), '--image', picture,
      '--sprites', '1', '--face', f.face, ...f.style, '--height', '60', '--place', 'middle', '--speed', '3',
      '--message', 'Quill & brook: 0123 ÀÉÎõü €', '-o', show], { stdio: 'pipe' });
    routes[`/test/${name}`] = readFileSync(show);
    const onPage = await pageFrame(`test/${name}`, 150);
    assert.equal(difference(onPage, linuxFrame(show, 150, kSeed, session.folder)), null);
  });
}

test('the seed decides the start: another seed gives another frame', async () => {
  const onPage = await pageFrame('test/demo-show', 40);
  const other = linuxFrame(demoLinux, 40, kSeed + 1, session.folder);
  assert.notEqual(difference(onPage, other), null);
});
