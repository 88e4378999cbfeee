'use strict';
// The setup actions: what a save sends, and the save, test print and diagnostics buttons with
// their answers and rejections.
const { describe, it, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { Harness, TEST_TIMEOUT_MS } = require('./support/harness');
const { appState, printer, p21, P21_WIDTH_IN, P21_HEIGHT_IN } = require('./support/fixtures');

const harness = new Harness();
before(() => harness.start(), { timeout: TEST_TIMEOUT_MS });
after(() => harness.stop());

const options = { timeout: TEST_TIMEOUT_MS };
const PRINTERS = [printer('Office'), printer('Label Writer', { isDefault: true }), p21('COM5')];

async function withPage(plan, body) {
  const view = await harness.open(plan);
  try {
    await body(view);
    assert.deepEqual(view.pageErrors, []);
  } finally {
    await view.close();
  }
}

describe('a save sends the received settings back with the fields replaced', () => {
  const stored = appState({
    settings: {
      printerName: 'Office',
      paused: true,
      prefixes: ['C', 'F'],
      logoData: 'data:image/png;base64,AAAA',
      futureMember: { kept: [1, 2] },
    },
    printers: PRINTERS,
  });
  const cases = [
    {
      name: 'untouched: everything goes back as received',
      edit: async () => {},
      expected: { ...stored.settings },
    },
    {
      name: 'edited fields replace their members; paused, prefixes and unknown members stay',
      edit: async (page) => {
        await page.selectOption('#printer', 'Label Writer');
        await page.selectOption('#paper', '4x2');
        await page.selectOption('#dpi', '300');
        await page.fill('#scale', '104.5');
        await page.fill('#offsetX', '-2.5');
        await page.fill('#offsetY', '3');
      },
      expected: {
        ...stored.settings,
        printerName: 'Label Writer', paperWidthIn: 4, paperHeightIn: 2, dpi: 300,
        scalePercent: 104.5, offsetXMm: -2.5, offsetYMm: 3,
      },
    },
    {
      name: 'emptied number fields send 0',
      edit: async (page) => {
        await page.fill('#scale', '');
        await page.fill('#offsetX', '');
        await page.fill('#offsetY', '');
      },
      expected: { ...stored.settings, scalePercent: 0, offsetXMm: 0, offsetYMm: 0 },
    },
    {
      name: 'a P21 sends 40 x 14 mm in inches and 203 DPI, read from the locked selections',
      edit: async (page) => {
        await page.selectOption('#dpi', '300');
        await page.selectOption('#printer', 'p21:COM5');
      },
      expected: { ...stored.settings, printerName: 'p21:COM5', paperWidthIn: P21_WIDTH_IN, paperHeightIn: P21_HEIGHT_IN, dpi: 203 },
    },
  ];
  for (const row of cases) {
    it(row.name, options, () => withPage({ get_app_state: [{ value: stored }], save_settings: [{ value: stored }] }, async (view) => {
      await row.edit(view.page);
      assert.deepEqual(await view.savedSettings(), row.expected);
    }));
  }
});

test('a save sends no logo as null and keeps a stored size the list lacks', options, async () => {
  const stored = appState({ settings: { printerName: 'Office', paperWidthIn: 2.5, paperHeightIn: 1, logoData: null }, printers: PRINTERS });
  await withPage({ get_app_state: [{ value: stored }], save_settings: [{ error: 'Paper size must be 2x1, 3x2, 4x2 inches, or NELKO P21 40x14mm' }] }, async (view) => {
    const sent = await view.savedSettings();
    assert.equal(sent.logoData, null);
    assert.deepEqual([sent.paperWidthIn, sent.paperHeightIn], [2.5, 1]);
    assert.deepEqual(await view.statusLine(), { text: 'Paper size must be 2x1, 3x2, 4x2 inches, or NELKO P21 40x14mm', className: 'error' });
  });
});

test('save renders the answer and reports success', options, async () => {
  const before = appState({ printers: [printer('Office')] });
  const after = appState({ settings: { printerName: 'Office', dpi: 300 }, printers: [printer('Office'), printer('Back')] });
  await withPage({ get_app_state: [{ value: before }], save_settings: [{ value: after }] }, async (view) => {
    await view.click('#save');
    assert.deepEqual(await view.statusLine(), { text: 'Setup saved locally.', className: '' });
    assert.deepEqual(await view.badge(), { text: 'Ready', className: 'badge ready' });
    assert.equal(await view.page.inputValue('#dpi'), '300');
    assert.deepEqual((await view.printerSelection()).options.map((o) => o.value), ['Office', 'Back']);
    assert.deepEqual(await view.commands(), ['get_app_state', 'save_settings']);
  });
});

test('a rejected save shows its text as an error and keeps the page as it was', options, async () => {
  const stored = appState({ settings: { printerName: 'Office' }, printers: [printer('Office')] });
  await withPage({ get_app_state: [{ value: stored }], save_settings: [{ error: 'Scale must be between 95% and 105%' }] }, async (view) => {
    await view.page.fill('#scale', '');
    await view.click('#save');
    assert.deepEqual(await view.statusLine(), { text: 'Scale must be between 95% and 105%', className: 'error' });
    assert.equal(await view.page.inputValue('#scale'), '');

    // The next successful action clears the error mark.
    await view.plan('save_settings', [{ value: stored }]);
    await view.click('#save');
    assert.deepEqual(await view.statusLine(), { text: 'Setup saved locally.', className: '' });
  });
});

describe('test print', () => {
  const stored = appState({ settings: { printerName: 'Office' }, printers: [printer('Office')] });
  const saved = appState({ settings: { printerName: 'Office', dpi: 300 }, printers: [printer('Office')] });
  const cases = [
    {
      name: 'saves, prints, reports the answer and reloads',
      plan: { save_settings: [{ value: saved }], print_test_label: [{ value: 'job-42' }] },
      commands: ['get_app_state', 'save_settings', 'print_test_label', 'get_app_state'],
      status: { text: 'Test label submitted: job-42', className: '' },
    },
    {
      name: 'a rejected save starts no print',
      plan: { save_settings: [{ error: 'DPI must be 203 or 300' }], print_test_label: [{ value: 'job-42' }] },
      commands: ['get_app_state', 'save_settings'],
      status: { text: 'DPI must be 203 or 300', className: 'error' },
    },
    {
      name: 'a rejected print is shown and nothing reloads',
      plan: { save_settings: [{ value: saved }], print_test_label: [{ error: 'Select a printer first' }] },
      commands: ['get_app_state', 'save_settings', 'print_test_label'],
      status: { text: 'Select a printer first', className: 'error' },
    },
  ];
  for (const row of cases) {
    it(row.name, options, () => withPage({ get_app_state: [{ value: stored }], ...row.plan }, async (view) => {
      await view.page.selectOption('#dpi', '300');
      await view.click('#test');
      assert.deepEqual(await view.commands(), row.commands);
      const calls = await view.calls();
      assert.equal(calls[1].args.settings.dpi, 300, 'the test print saves the fields first');
      if (row.commands.includes('print_test_label')) {
        assert.deepEqual(calls[2].args, {}, 'the test print takes no arguments');
      }
      assert.deepEqual(await view.statusLine(), row.status);
    }));
  }
});

describe('diagnostics export', () => {
  const cases = [
    { name: 'reports the written path', outcome: { value: '/home/seller/.local/share/Quorvane/Quorvane/data/diagnostics-20240501-102030.json' }, status: { text: 'Diagnostics exported to /home/seller/.local/share/Quorvane/Quorvane/data/diagnostics-20240501-102030.json', className: '' } },
    { name: 'a rejection is an error', outcome: { error: 'application data directory is unavailable' }, status: { text: 'application data directory is unavailable', className: 'error' } },
  ];
  for (const row of cases) {
    it(row.name, options, () => withPage({ get_app_state: [{ value: appState() }], export_diagnostics: [row.outcome] }, async (view) => {
      await view.click('#diagnostics');
      assert.deepEqual(await view.statusLine(), row.status);
      assert.deepEqual(await view.commands(), ['get_app_state', 'export_diagnostics']);
    }));
  }
});
