'use strict';
// The logo upload: the size limit on the file, shrinking onto white, the limit on the result,
// and that only the next save sends it.
const { describe, it, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Harness, TEST_TIMEOUT_MS } = require('./support/harness');
const { appState, printer, png, noisePng } = require('./support/fixtures');

const harness = new Harness();
before(() => harness.start(), { timeout: TEST_TIMEOUT_MS });
after(() => harness.stop());

const options = { timeout: TEST_TIMEOUT_MS };
const STATE = appState({ settings: { printerName: 'Office' }, printers: [printer('Office')] });
const RED = [255, 0, 0, 255];
const CLEAR = [0, 0, 0, 0];
let fileCount = 0;

async function withPage(body) {
  const view = await harness.open({ get_app_state: [{ value: STATE }], save_settings: [{ value: STATE }] });
  try {
    await body(view);
    assert.deepEqual(view.pageErrors, []);
  } finally {
    await view.close();
  }
}

// Files are handed to the browser by path: large buffers sent over the wire are slow.
let fileDir;
before(() => { fileDir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-logo-')); });
after(() => fs.rmSync(fileDir, { recursive: true, force: true }));

// Chooses a file and waits until the page has either shown a new preview or written a status.
async function upload(view, { name, buffer }) {
  const filePath = path.join(fileDir, `${fileCount += 1}-${name}`);
  fs.writeFileSync(filePath, buffer);
  await view.page.evaluate(() => {
    window.__previewBefore = document.getElementById('logoPreview').getAttribute('src');
    document.getElementById('status').textContent = '';
  });
  await view.page.locator('#logo').setInputFiles(filePath);
  await view.page.waitForFunction(() =>
    document.getElementById('logoPreview').getAttribute('src') !== window.__previewBefore ||
    document.getElementById('status').textContent !== '');
}

// Size and a few pixels of the logo the page now holds, decoded in the page.
function inspectPreview(view, points) {
  return view.page.evaluate(async (samples) => {
    const source = document.getElementById('logoPreview').getAttribute('src');
    const image = new Image();
    image.src = source;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return {
      prefix: source.slice(0, 22),
      width: image.naturalWidth,
      height: image.naturalHeight,
      pixels: samples.map(([x, y]) => Array.from(context.getImageData(x, y, 1, 1).data)),
    };
  }, points);
}

const file = (name, buffer) => ({ name, buffer });

describe('chosen images are shrunk to 400 px on the longer side, on white, as PNG', () => {
  const cases = [
    {
      name: 'a large half-transparent PNG',
      file: file('wide.png', png(1200, 600, (x) => (x < 600 ? RED : CLEAR))),
      size: [400, 200],
      pixels: [[[50, 100], [255, 0, 0, 255]], [[350, 100], [255, 255, 255, 255]]],
    },
    {
      name: 'a tall PNG rounds its short side to the nearest pixel',
      file: file('tall.png', png(300, 900, () => RED)),
      size: [133, 400],
    },
    {
      name: 'a small fully transparent PNG keeps its size and becomes white',
      file: file('clear.png', png(50, 20, () => CLEAR)),
      size: [50, 20],
      pixels: [[[0, 0], [255, 255, 255, 255]], [[49, 19], [255, 255, 255, 255]]],
    },
    {
      name: 'a thin PNG keeps at least one pixel on its short side',
      file: file('line.png', png(2000, 1, () => RED)),
      size: [400, 1],
    },
    {
      name: 'an image whose natural size is 0 by 0 gives one white pixel',
      file: file('empty.svg', Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="0" height="0"><rect width="5" height="5" fill="red"/></svg>')),
      size: [1, 1],
      pixels: [[[0, 0], [255, 255, 255, 255]]],
    },
    {
      name: 'an SVG with a size',
      file: file('mark.svg', Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="800" height="400"><rect width="400" height="400" fill="red"/></svg>')),
      size: [400, 200],
      pixels: [[[50, 100], [255, 0, 0, 255]], [[350, 100], [255, 255, 255, 255]]],
    },
  ];
  for (const row of cases) {
    it(row.name, options, () => withPage(async (view) => {
      await upload(view, row.file);
      assert.equal(await view.text('#status'), '', 'an upload writes no status');
      assert.equal(await view.page.isHidden('#logoPreview'), false);
      const pixels = row.pixels || [];
      const seen = await inspectPreview(view, pixels.map(([point]) => point));
      assert.equal(seen.prefix, 'data:image/png;base64,');
      assert.deepEqual([seen.width, seen.height], row.size);
      pixels.forEach(([point, colour], index) => {
        assert.deepEqual(seen.pixels[index], colour, `pixel ${point}`);
      });
      assert.deepEqual(await view.commands(), ['get_app_state'], 'nothing is saved by the upload');
    }));
  }
});

test('the next save sends the shrunk logo', options, async () => {
  await withPage(async (view) => {
    await upload(view, file('logo.png', png(800, 800, () => RED)));
    const shown = await view.page.getAttribute('#logoPreview', 'src');
    const sent = await view.savedSettings();
    assert.equal(sent.logoData, shown);
    assert.ok(sent.logoData.length <= 650000);
  });
});

describe('refused logos leave the page as it was', () => {
  const TWO_MB = 2 * 1024 * 1024;
  const cases = [
    {
      name: 'a file one byte over 2 MB',
      file: file('big.png', png(4, 4, () => RED, { size: TWO_MB + 1 })),
      status: 'Logo must be smaller than 2 MB.',
    },
    {
      name: 'a shrunk logo over 650,000 characters',
      file: file('noise.png', noisePng(400, 400)),
      status: 'Error: Choose a simpler logo.',
    },
    {
      name: 'a file that is no image',
      file: file('notes.png', Buffer.from('not an image at all')),
      status: 'Error: Logo could not be decoded as an image.',
    },
  ];
  for (const row of cases) {
    it(row.name, options, () => withPage(async (view) => {
      await upload(view, row.file);
      assert.deepEqual(await view.statusLine(), { text: row.status, className: 'error' });
      assert.equal(await view.page.isHidden('#logoPreview'), true);
      assert.equal((await view.savedSettings()).logoData, null, 'the logo held before is kept');
    }));
  }
});

test('a file of exactly 2 MB is accepted', options, async () => {
  await withPage(async (view) => {
    await upload(view, file('edge.png', png(4, 4, () => RED, { size: 2 * 1024 * 1024 })));
    assert.deepEqual(await view.statusLine(), { text: '', className: '' });
    assert.deepEqual((await inspectPreview(view, [])).width, 4);
  });
});
