'use strict';
// What the page shows for a given setup view: printer choices, label fields, badge, logo
// preview and the job table.
const { describe, it, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { Harness, TEST_TIMEOUT_MS } = require('./support/harness');
const { appState, printer, p21, job, P21_WIDTH_IN, P21_HEIGHT_IN } = require('./support/fixtures');

const harness = new Harness();
before(() => harness.start(), { timeout: TEST_TIMEOUT_MS });
after(() => harness.stop());

const options = { timeout: TEST_TIMEOUT_MS };
const state = (view) => ({ get_app_state: [{ value: view }] });

async function withPage(plan, body) {
  const view = await harness.open(plan);
  try {
    await body(view);
    assert.deepEqual(view.pageErrors, []);
  } finally {
    await view.close();
  }
}

const TINY_PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==';

describe('printer choices', () => {
  const printers = [printer('Office'), printer('Label Writer', { isDefault: true }), p21('COM5')];
  const cases = [
    {
      name: 'a stored printer is marked and shown; the default carries its mark',
      view: appState({ settings: { printerName: 'Label Writer' }, printers }),
      options: [
        { value: 'Office', text: 'Office', marked: false },
        { value: 'Label Writer', text: 'Label Writer (default)', marked: true },
        { value: 'p21:COM5', text: 'Standard Serial over Bluetooth link (COM5) (P21 Bluetooth · experimental)', marked: false },
      ],
      value: 'Label Writer',
      badge: { text: 'Ready', className: 'badge ready' },
    },
    {
      name: 'a stored printer that is no longer listed marks nothing and shows the first',
      view: appState({ settings: { printerName: 'Gone' }, printers: printers.slice(0, 2) }),
      options: [
        { value: 'Office', text: 'Office', marked: false },
        { value: 'Label Writer', text: 'Label Writer (default)', marked: false },
      ],
      value: 'Office',
      badge: { text: 'Ready', className: 'badge ready' },
    },
    {
      name: 'no printer stored yet',
      view: appState({ printers: printers.slice(0, 1) }),
      options: [{ value: 'Office', text: 'Office', marked: false }],
      value: 'Office',
      badge: { text: 'Setup needed', className: 'badge' },
    },
    {
      name: 'an empty stored printer name is not a setup',
      view: appState({ settings: { printerName: '' }, printers: printers.slice(0, 1) }),
      options: [{ value: 'Office', text: 'Office', marked: false }],
      value: 'Office',
      badge: { text: 'Setup needed', className: 'badge' },
    },
    {
      name: 'no printers at all',
      view: appState(),
      options: [{ value: '', text: 'No system printers found', marked: false }],
      value: '',
      badge: { text: 'Setup needed', className: 'badge' },
    },
  ];
  for (const row of cases) {
    it(row.name, options, () => withPage(state(row.view), async (view) => {
      const selection = await view.printerSelection();
      assert.deepEqual(selection.options, row.options);
      assert.equal(selection.value, row.value);
      assert.deepEqual(await view.badge(), row.badge);
    }));
  }
});

describe('a save stores the printer the selection shows', () => {
  const cases = [
    { name: 'stored printer missing: the first entry', view: appState({ settings: { printerName: 'Gone' }, printers: [printer('Office'), printer('Back')] }), printerName: 'Office' },
    { name: 'no printers: null', view: appState({ settings: { printerName: 'Gone' } }), printerName: null },
  ];
  for (const row of cases) {
    it(row.name, options, () => withPage({ ...state(row.view), save_settings: [{ value: row.view }] }, async (view) => {
      assert.equal((await view.savedSettings()).printerName, row.printerName);
    }));
  }
});

describe('label fields show the stored size, resolution, scale and offsets', () => {
  const cases = [
    { name: '2 x 1', settings: { paperWidthIn: 2, paperHeightIn: 1 }, paper: '2x1' },
    { name: '3 x 2', settings: { paperWidthIn: 3, paperHeightIn: 2, dpi: 300 }, paper: '3x2', dpi: '300' },
    { name: '4 x 2', settings: { paperWidthIn: 4, paperHeightIn: 2 }, paper: '4x2' },
    { name: 'P21 as the page form writes it', settings: { paperWidthIn: 1.5748031, paperHeightIn: 0.5511811 }, paper: 'p21' },
    { name: 'P21 exactly', settings: { paperWidthIn: P21_WIDTH_IN, paperHeightIn: P21_HEIGHT_IN }, paper: 'p21' },
    { name: 'just outside the P21 tolerance', settings: { paperWidthIn: 1.5748031 + 0.0011, paperHeightIn: 0.5511811 }, paper: '' },
    { name: 'a size the list lacks', settings: { paperWidthIn: 2.5, paperHeightIn: 1 }, paper: '' },
    { name: 'calibration values', settings: { scalePercent: 97.5, offsetXMm: -1.5, offsetYMm: 0.1 }, paper: '2x1', scale: '97.5', offsetX: '-1.5', offsetY: '0.1' },
  ];
  for (const row of cases) {
    it(row.name, options, () => withPage(state(appState({ settings: row.settings, printers: [printer('Office')] })), async (view) => {
      const fields = await view.page.evaluate(() => Object.fromEntries(
        ['paper', 'dpi', 'scale', 'offsetX', 'offsetY'].map((id) => [id, document.getElementById(id).value])));
      assert.deepEqual(fields, {
        paper: row.paper,
        dpi: row.dpi || '203',
        scale: row.scale || '100',
        offsetX: row.offsetX || '0',
        offsetY: row.offsetY || '0',
      });
    }));
  }
});

test('a P21 printer locks size and DPI; a system printer unlocks them and keeps their values', options, async () => {
  const view = appState({ settings: { printerName: 'p21:COM5', paperWidthIn: 3, paperHeightIn: 2, dpi: 300 }, printers: [printer('Office'), p21('COM5')] });
  await withPage(state(view), async (page) => {
    const fields = () => page.page.evaluate(() => ['paper', 'dpi'].map((id) => {
      const select = document.getElementById(id);
      return [select.value, select.disabled];
    }));
    assert.deepEqual(await fields(), [['p21', true], ['203', true]], 'a stored P21 forces its size at render');

    await page.page.selectOption('#printer', 'Office');
    assert.deepEqual(await fields(), [['p21', false], ['203', false]]);

    await page.page.selectOption('#paper', '4x2');
    await page.page.selectOption('#dpi', '300');
    await page.page.selectOption('#printer', 'p21:COM5');
    assert.deepEqual(await fields(), [['p21', true], ['203', true]]);
  });
});

test('the logo preview follows the stored logo', options, async () => {
  const withLogo = appState({ settings: { logoData: TINY_PNG }, printers: [printer('Office')] });
  const withoutLogo = appState({ printers: [printer('Office')] });
  await withPage({ get_app_state: [{ value: withLogo }, { value: withoutLogo }] }, async (view) => {
    const preview = () => view.page.evaluate(() => {
      const image = document.getElementById('logoPreview');
      return { hidden: image.hidden, src: image.getAttribute('src') };
    });
    assert.deepEqual(await preview(), { hidden: false, src: TINY_PNG });

    // A logo that is no longer stored must not stay on show: the next save would not send it.
    await view.click('#refresh');
    assert.deepEqual(await preview(), { hidden: true, src: null });
  });
});

describe('job rows', () => {
  const cases = [
    {
      name: 'newest first as received, with the message column falling back to the spool reference and a dash',
      jobs: [
        job({ code: 'F24', status: 'failed', updatedAt: '2024-05-01T10:20:30.5+00:00', error: 'print submission failed: offline', spoolReference: 'job-9' }),
        job({ code: 'A1', status: 'submitted', updatedAt: '2024-04-30T23:59:59+00:00', spoolReference: 'job-7' }),
        job({ code: 'B3', status: 'queued', updatedAt: '2024-01-02T03:04:05+00:00' }),
      ],
      rows: [
        ['F24', 'failed', '5/1/2024, 10:20:30 AM', 'print submission failed: offline'],
        ['A1', 'submitted', '4/30/2024, 11:59:59 PM', 'job-7'],
        ['B3', 'queued', '1/2/2024, 3:04:05 AM', '—'],
      ],
    },
    {
      name: 'codes and messages are shown as plain text, never as markup',
      jobs: [job({ code: '<img src=x id=injected>', error: '<b id="bold">loud</b> & <script>1</script>' })],
      rows: [['<img src=x id=injected>', 'submitted', '5/1/2024, 10:20:30 AM', '<b id="bold">loud</b> & <script>1</script>']],
    },
    { name: 'an empty journal', jobs: [], rows: [] },
  ];
  for (const row of cases) {
    it(row.name, options, () => withPage(state(appState({ recentJobs: row.jobs })), async (view) => {
      const rows = await view.page.evaluate(() => Array.from(
        document.querySelectorAll('#jobs tr'), (tr) => Array.from(tr.cells, (cell) => cell.textContent)));
      assert.deepEqual(rows, row.rows);
      assert.equal(await view.page.locator('#jobs td *').count(), 0, 'cells hold text only');
    }));
  }
});

test('a failing setup view is shown as an error and keeps the page usable', options, async () => {
  await withPage({ get_app_state: [{ error: 'unable to enumerate printers: spooler stopped' }] }, async (view) => {
    assert.deepEqual(await view.statusLine(), { text: 'unable to enumerate printers: spooler stopped', className: 'error' });
    assert.deepEqual(await view.badge(), { text: 'Setup needed', className: 'badge' });
  });
});

test('refresh announces itself, reloads, and leaves a failure in the status line', options, async () => {
  const first = appState({ printers: [printer('Office')] });
  const second = appState({ printers: [printer('Office'), printer('New')] });
  await withPage({ get_app_state: [{ value: first }, { value: second }, { error: 'database error: disk I/O error' }] }, async (view) => {
    await view.click('#refresh');
    assert.deepEqual(await view.statusLine(), { text: 'Refreshing printers...', className: '' });
    assert.deepEqual((await view.printerSelection()).options.map((o) => o.value), ['Office', 'New']);

    await view.click('#refresh');
    assert.deepEqual(await view.statusLine(), { text: 'database error: disk I/O error', className: 'error' });
    assert.deepEqual(await view.commands(), ['get_app_state', 'get_app_state', 'get_app_state']);
  });
});
