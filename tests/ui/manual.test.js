'use strict';
// The manual print form: which codes it accepts, what it sends, and what it says about each
// kind of answer.
const { describe, it, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { Harness, TEST_TIMEOUT_MS } = require('./support/harness');
const { appState, printer, job } = require('./support/fixtures');

const harness = new Harness();
before(() => harness.start(), { timeout: TEST_TIMEOUT_MS });
after(() => harness.stop());

const options = { timeout: TEST_TIMEOUT_MS };
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const HINT = '请输入字母＋1–12 位数字，例如 F24 或 I1。';
const SUBMITTED = { ok: true, jobId: 'manual:F24:reprint:x', status: 'submitted', code: 'F24', message: 'job-7' };
const STATE = appState({ settings: { printerName: 'Office' }, printers: [printer('Office')] });

async function withPage(plan, body, openOptions) {
  const view = await harness.open({ get_app_state: [{ value: STATE }], ...plan }, openOptions);
  try {
    await body(view);
    assert.deepEqual(view.pageErrors, []);
  } finally {
    await view.close();
  }
}

async function submit(view, typed) {
  await view.page.fill('#manualCode', typed);
  await view.page.press('#manualCode', 'Enter');
  await view.idle();
}

const manualCalls = async (view) => (await view.calls()).filter((call) => call.command === 'print_manual_label');

describe('typed codes', () => {
  const cases = [
    { typed: 'F24', code: 'F24' },
    { typed: 'f # 24', code: 'F24' },
    { typed: '  i1  ', code: 'I1' },
    { typed: 'a#7', code: 'A7' },
    { typed: 'z 000000000012', code: 'Z000000000012' },
    { typed: '\tq\u00a0#\u00a05\t', code: 'Q5' },
    { typed: 'F1234567890123', code: null },
    { typed: 'FG24', code: null },
    { typed: 'F', code: null },
    { typed: '24', code: null },
    { typed: 'F##24', code: null },
    { typed: 'F-24', code: null },
    { typed: 'F２４', code: null },
    { typed: 'ſ24', code: null },
    { typed: 'É24', code: null },
  ];
  // One page for the whole table: each row also shows that the form recovers from the last.
  let view;
  before(async () => {
    view = await harness.open({ get_app_state: [{ value: STATE }], print_manual_label: [{ value: SUBMITTED }] });
  }, { timeout: TEST_TIMEOUT_MS });
  after(async () => {
    assert.deepEqual(view.pageErrors, []);
    await view.close();
  });
  for (const row of cases) {
    it(JSON.stringify(row.typed), options, async () => {
      const before = (await manualCalls(view)).length;
      await submit(view, row.typed);
      const calls = await manualCalls(view);
      const line = await view.text('#manualStatus');
      if (row.code === null) {
        assert.equal(calls.length, before, 'no command for a refused code');
        assert.equal(line, HINT);
        assert.equal(await view.page.inputValue('#manualCode'), row.typed, 'a refused code stays as typed');
      } else {
        assert.equal(calls.length, before + 1);
        assert.equal(calls[before].args.code, row.code);
        assert.match(calls[before].args.requestId, UUID_V4);
        assert.deepEqual(Object.keys(calls[before].args).sort(), ['code', 'requestId']);
        assert.equal(await view.page.inputValue('#manualCode'), row.code, 'the code is written back');
        assert.equal(line, `${row.code} 已提交，1 张。`);
      }
    });
  }
});

test('an empty field is stopped by the form before any command', options, async () => {
  await withPage({ print_manual_label: [{ value: SUBMITTED }] }, async (view) => {
    await view.click('#manualPrint');
    assert.deepEqual(await view.commands(), ['get_app_state']);
    assert.equal(await view.text('#manualStatus'), '');
  });
});

describe('answers', () => {
  const cases = [
    { name: 'ok', outcome: { value: SUBMITTED }, line: 'F24 已提交，1 张。', reloads: true },
    {
      name: 'not ok, with a message',
      outcome: { value: { ok: false, status: 'failed', code: 'PRINT_UNCONFIRMED', message: 'print submission failed: offline' } },
      line: '打印失败：print submission failed: offline',
      reloads: true,
    },
    { name: 'not ok, without a message', outcome: { value: { ok: false, status: 'failed', code: 'SETUP_REQUIRED' } }, line: '打印失败：请检查打印机', reloads: true },
    { name: 'a rejection', outcome: { error: 'task cancelled' }, line: '打印状态未确认：task cancelled。请先检查出纸，避免重复打印。', reloads: false },
  ];
  for (const row of cases) {
    it(row.name, options, () => withPage({ print_manual_label: [row.outcome] }, async (view) => {
      await submit(view, 'f24');
      assert.equal(await view.text('#manualStatus'), row.line);
      assert.equal(await view.page.isDisabled('#manualPrint'), false, 'the button is enabled again');
      const expected = ['get_app_state', 'print_manual_label'];
      if (row.reloads) expected.push('get_app_state');
      assert.deepEqual(await view.commands(), expected);
      assert.equal((await view.statusLine()).text, '', 'the setup status line is left alone');
    }));
  }
});

test('after a print the job table shows the new job', options, async () => {
  const after = appState({ settings: { printerName: 'Office' }, printers: [printer('Office')], recentJobs: [job({ code: 'F24', spoolReference: 'job-7' })] });
  await withPage({ get_app_state: [{ value: STATE }, { value: after }], print_manual_label: [{ value: SUBMITTED }] }, async (view) => {
    await submit(view, 'F24');
    assert.equal(await view.page.locator('#jobs tr').count(), 1);
    assert.equal(await view.text('#jobs td:nth-child(4)'), 'job-7');
  });
});

test('while a print is under way the button is disabled and further submits are ignored', options, async () => {
  await withPage({ print_manual_label: [{ hold: true }] }, async (view) => {
    await submit(view, 'F24');
    assert.equal(await view.text('#manualStatus'), '正在打印 F24…');
    assert.equal(await view.page.isDisabled('#manualPrint'), true);

    await view.page.fill('#manualCode', 'G5');
    await view.page.evaluate(() => document.getElementById('manualPrintForm').requestSubmit());
    await view.page.press('#manualCode', 'Enter');
    await view.idle();
    assert.equal((await manualCalls(view)).length, 1);
    assert.equal(await view.text('#manualStatus'), '正在打印 F24…');

    await view.release('print_manual_label', { value: SUBMITTED });
    await view.idle();
    assert.equal(await view.text('#manualStatus'), 'F24 已提交，1 张。');
    assert.equal(await view.page.isDisabled('#manualPrint'), false);
  });
});

describe('every print carries a fresh version 4 request identity', () => {
  const cases = [
    { name: 'from the webview', initScripts: [] },
    // Where the page is not a secure context the browser offers no randomUUID.
    { name: 'built by hand without randomUUID', initScripts: [() => { delete Crypto.prototype.randomUUID; }] },
  ];
  for (const row of cases) {
    it(row.name, options, () => withPage({ print_manual_label: [{ value: SUBMITTED }] }, async (view) => {
      if (row.initScripts.length) {
        assert.equal(await view.page.evaluate(() => typeof crypto.randomUUID), 'undefined');
      }
      for (let i = 0; i < 3; i += 1) await submit(view, 'F24');
      const ids = (await manualCalls(view)).map((call) => call.args.requestId);
      assert.equal(ids.length, 3);
      for (const id of ids) assert.match(id, UUID_V4);
      assert.equal(new Set(ids).size, 3);
    }, { initScripts: row.initScripts }));
  }
});
