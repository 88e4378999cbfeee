'use strict';
// The page as the user first sees it: its elements, texts and attributes in page order, what it
// loads, and that it runs under the shell's content security policy.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { Harness, TEST_TIMEOUT_MS } = require('./support/harness');
const { CONTENT_SECURITY_POLICY } = require('./support/server');
const { appState, printer } = require('./support/fixtures');

const harness = new Harness();
before(() => harness.start(), { timeout: TEST_TIMEOUT_MS });
after(() => harness.stop());

const loaded = { get_app_state: [{ value: appState({ printers: [printer('Desk')] }) }] };

// Each row: a selector that must match exactly one element, its own text (null: not checked)
// and attributes. Rows are in page order.
const ELEMENTS = [
  ['header .eyebrow', 'LOCAL PRINT BRIDGE', {}],
  ['header h1', 'Quorvane', {}],
  ['header p:not(.eyebrow)', 'Configure the printer once. Labels and logos remain on this computer.', {}],
  ['#readyBadge', 'Setup needed', { class: 'badge' }],
  ['.card:nth-of-type(1) .step', '✎', {}],
  ['.card:nth-of-type(1) h2', '自由打印 / Manual print', {}],
  ['#manualPrintForm label[for="manualCode"]', '标签编号', {}],
  ['#manualPrintForm #manualCode', '', {
    type: 'text', placeholder: 'F24 / I1', autocomplete: 'off', spellcheck: 'false', maxlength: '32', required: '',
  }],
  ['#manualPrintForm #manualPrint', '打印 1 张', { class: 'primary', type: 'submit' }],
  ['#manualPrintForm .hint', '输入字母＋编号，例如 F24 或 F #24。不受自动分组或暂停限制。', {}],
  ['#manualPrintForm #manualStatus', '', { role: 'status' }],
  ['.card:nth-of-type(2) .step', '1', {}],
  ['.card:nth-of-type(2) h2', 'Printer', {}],
  ['label[for="printer"]', 'System printer', {}],
  ['select#printer', null, {}],
  ['#refresh', 'Refresh printers', { class: 'quiet', type: 'button' }],
  ['.card:nth-of-type(2) .hint', 'System printers need their driver. P21 Bluetooth is experimental: pair the printer first. On Windows, confirm its outgoing COM port in More Bluetooth Settings → COM Ports, then refresh and select that port. Other Bluetooth serial devices can also appear: choose only your P21. Disconnect the phone app and test one 40×14 mm label.', {}],
  ['.card:nth-of-type(3) .step', '2', {}],
  ['.card:nth-of-type(3) h2', 'Label', {}],
  ['.grid.three', null, { class: 'grid three' }],
  ['.grid.three > label:nth-child(1) > select#paper', null, {}],
  ['#paper option[value="p21"]', '40 × 14 mm (NELKO P21)', {}],
  ['#paper option[value="2x1"]', '2 × 1 in', {}],
  ['#paper option[value="3x2"]', '3 × 2 in', {}],
  ['#paper option[value="4x2"]', '4 × 2 in', {}],
  ['.grid.three > label:nth-child(2) > select#dpi', null, {}],
  ['#dpi option[value="203"]', '203', {}],
  ['#dpi option[value="300"]', '300', {}],
  ['.grid.three > label:nth-child(3) > input#scale', '', { type: 'number', min: '95', max: '105', step: '0.5', value: '100' }],
  ['.grid.two', null, { class: 'grid two' }],
  ['.grid.two > label:nth-child(1) > input#offsetX', '', { type: 'number', min: '-3', max: '3', step: '0.1', value: '0' }],
  ['.grid.two > label:nth-child(2) > input#offsetY', '', { type: 'number', min: '-3', max: '3', step: '0.1', value: '0' }],
  ['.card:nth-of-type(4) .step', '3', {}],
  ['.card:nth-of-type(4) h2', 'Seller logo', {}],
  ['label.upload', null, { class: 'upload' }],
  ['label.upload > input#logo', '', { type: 'file', accept: 'image/png,image/jpeg,image/svg+xml' }],
  ['img#logoPreview', '', { alt: 'Logo preview', hidden: '' }],
  ['.actions', null, { class: 'actions' }],
  ['.actions > #save', 'Save setup', { class: 'primary' }],
  ['.actions > #test', 'Print A1 test label', { class: 'secondary' }],
  ['.actions > #diagnostics', 'Export diagnostics', { class: 'quiet' }],
  ['#status', '', { role: 'status' }],
  ['section.history', null, { class: 'history' }],
  ['section.history h2', 'Recent print jobs', {}],
  ['section.history th:nth-child(1)', 'Code', {}],
  ['section.history th:nth-child(2)', 'Status', {}],
  ['section.history th:nth-child(3)', 'Updated', {}],
  ['section.history th:nth-child(4)', 'Message', {}],
  ['section.history table tbody#jobs', null, {}],
  ['footer', 'Independent software — not affiliated with or endorsed by the marketplace.', {}],
];

test('the page holds every element in order with its exact text and attributes', { timeout: TEST_TIMEOUT_MS }, async () => {
  // Read before the script runs, so that the markup itself is checked.
  const view = await harness.open({ get_app_state: [{ hold: true }] });
  try {
    const found = await view.page.evaluate((rows) => rows.map(([selector]) => {
      const matches = document.querySelectorAll(selector);
      if (matches.length !== 1) return { count: matches.length };
      const node = matches[0];
      const own = Array.from(node.childNodes)
        .filter((child) => child.nodeType === Node.TEXT_NODE)
        .map((child) => child.textContent).join('').trim();
      const text = node.children.length === 0 ? node.textContent : own;
      const attributes = Object.fromEntries(Array.from(node.attributes, (a) => [a.name, a.value]));
      return { count: 1, text, attributes };
    }), ELEMENTS);

    ELEMENTS.forEach(([selector, text, attributes], index) => {
      assert.equal(found[index].count, 1, `${selector}: one element`);
      if (text !== null) assert.equal(found[index].text, text, `${selector}: text`);
      for (const [name, value] of Object.entries(attributes)) {
        assert.equal(found[index].attributes[name], value, `${selector}: attribute ${name}`);
      }
    });

    const inOrder = await view.page.evaluate((selectors) => selectors.every((selector, index) => {
      if (index === 0) return true;
      const previous = document.querySelector(selectors[index - 1]);
      const current = document.querySelector(selector);
      return Boolean(previous.compareDocumentPosition(current) & Node.DOCUMENT_POSITION_FOLLOWING);
    }), ELEMENTS.map(([selector]) => selector));
    assert.ok(inOrder, 'elements appear in page order');

    const labelTexts = await view.page.evaluate(() => Array.from(
      document.querySelectorAll('.grid label, label.upload'),
      (label) => label.firstChild.textContent.trim()));
    assert.deepEqual(labelTexts, ['Size', 'DPI', 'Scale', 'X offset (mm)', 'Y offset (mm)', 'Choose PNG, JPEG, or SVG']);

    const head = await view.page.evaluate(() => ({
      lang: document.documentElement.lang,
      charset: document.characterSet,
      viewport: document.querySelector('meta[name="viewport"]').content,
      title: document.title,
      stylesheet: document.querySelector('head link[rel="stylesheet"]').getAttribute('href'),
      lastInBody: document.body.lastElementChild.outerHTML,
      scripts: document.scripts.length,
    }));
    assert.deepEqual(head, {
      lang: 'en',
      charset: 'UTF-8',
      viewport: 'width=device-width, initial-scale=1.0',
      title: 'Quorvane Setup',
      stylesheet: 'styles.css',
      lastInBody: '<script src="app.js"></script>',
      scripts: 1,
    });
  } finally {
    await view.close();
  }
});

test('the page loads only its own three files, under the policy, without violations', { timeout: TEST_TIMEOUT_MS }, async () => {
  const view = await harness.open(loaded);
  try {
    const origin = harness.server.origin;
    assert.deepEqual([...new Set(view.requests)].sort(),
      [`${origin}/app.js`, `${origin}/index.html`, `${origin}/styles.css`]);

    const response = await view.page.request.get(`${origin}/index.html`);
    assert.equal(response.headers()['content-security-policy'], CONTENT_SECURITY_POLICY);

    // Exercise the paths that touch images and styles, then look for violations.
    await view.page.locator('#logo').setInputFiles({
      name: 'dot.svg', mimeType: 'image/svg+xml',
      buffer: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="4" height="2"><rect width="4" height="2"/></svg>'),
    });
    await view.page.waitForFunction(() => !document.getElementById('logoPreview').hidden);
    await view.click('#refresh');

    const markup = await view.page.content();
    assert.doesNotMatch(markup, /\son[a-z]+\s*=/i, 'no inline event handlers');
    assert.deepEqual(await view.page.evaluate(() => window.__bridge.violations), []);
    assert.deepEqual(view.pageErrors, []);
  } finally {
    await view.close();
  }
});

test('the style sheet applies its look to the page', { timeout: TEST_TIMEOUT_MS }, async () => {
  const view = await harness.open({
    get_app_state: [{ value: appState({ settings: { printerName: 'Desk' }, printers: [printer('Desk')] }) }],
    export_diagnostics: [{ error: 'file system error: denied' }],
  });
  try {
    await view.click('#diagnostics');
    const look = await view.page.evaluate(() => {
      const style = (selector) => getComputedStyle(document.querySelector(selector));
      document.getElementById('manualPrint').disabled = true;
      return {
        body: [style('body').color, style('body').backgroundColor, style('body').margin],
        family: style('body').fontFamily,
        main: [style('main').maxWidth, style('main').paddingLeft],
        readyBadge: [style('#readyBadge').color, style('#readyBadge').backgroundColor],
        errorStatus: style('#status').color,
        disabledButton: [style('#manualPrint').opacity, style('#manualPrint').cursor],
        fileField: style('#logo').opacity,
        preview: style('#logoPreview').display,
      };
    });
    assert.deepEqual(look, {
      body: ['rgb(23, 32, 25)', 'rgb(243, 242, 234)', '0px'],
      family: 'Inter, ui-sans-serif, system-ui, -apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif',
      main: ['760px', '28px'],
      readyBadge: ['rgb(20, 92, 50)', 'rgb(215, 242, 225)'],
      errorStatus: 'rgb(152, 46, 41)',
      disabledButton: ['0.55', 'wait'],
      fileField: '0',
      preview: 'none',
    });
  } finally {
    await view.close();
  }
});

test('opened without the shell, the page says the bridge is missing instead of failing', { timeout: TEST_TIMEOUT_MS }, async () => {
  const context = await harness.browser.newContext();
  try {
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(`${harness.server.origin}/index.html`);
    await page.waitForFunction(() => document.getElementById('status').textContent !== '', null, { timeout: 30000 });
    assert.deepEqual(await page.evaluate(() => [document.getElementById('status').textContent, document.getElementById('status').className]),
      ['The desktop bridge is unavailable', 'error']);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
