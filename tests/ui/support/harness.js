'use strict';
// Starts the page server and one headless Chromium per test file, and opens the page with the
// stand-in bridge for each test.
const { chromium } = requirePlaywright();
const { startServer } = require('./server');
const { installBridge } = require('./bridge');

const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const ACTION_TIMEOUT_MS = 30000;
// Every test is bounded; a page that hangs fails its test instead of the whole run.
const TEST_TIMEOUT_MS = 120000;

function requirePlaywright() {
  try {
    return require('playwright-core');
  } catch (error) {
    throw new Error(`playwright-core is missing: run "npm ci" in tests/ui (${error.message})`);
  }
}

class Harness {
  async start() {
    this.server = await startServer();
    this.browser = await chromium.launch({
      executablePath: process.env.QUORVANE_CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: CHROMIUM_ARGS,
      timeout: TEST_TIMEOUT_MS,
    });
  }

  async stop() {
    if (this.browser) await this.browser.close();
    if (this.server) await this.server.close();
  }

  // Opens the page against `plan` (see bridge.js) and waits until its first load has rendered.
  async open(plan, { initScripts = [], contextOptions = {} } = {}) {
    const context = await this.browser.newContext({ locale: 'en-US', timezoneId: 'UTC', ...contextOptions });
    const page = await context.newPage();
    page.setDefaultTimeout(ACTION_TIMEOUT_MS);
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    const pageErrors = [];
    page.on('pageerror', (error) => pageErrors.push(String(error)));
    for (const script of initScripts) await page.addInitScript(script);
    await page.addInitScript(installBridge, structuredClone(plan));
    await page.goto(`${this.server.origin}/index.html`);
    await idle(page);
    return new PageUnderTest(page, context, requests, pageErrors);
  }
}

class PageUnderTest {
  constructor(page, context, requests, pageErrors) {
    this.page = page;
    this.context = context;
    this.requests = requests;
    this.pageErrors = pageErrors;
  }

  close() {
    return this.context.close();
  }

  calls() {
    return this.page.evaluate(() => window.__bridge.calls);
  }

  async commands() {
    return (await this.calls()).map((call) => call.command);
  }

  // Replaces the outcomes planned for a command from now on.
  plan(command, outcomes) {
    return this.page.evaluate(([name, list]) => { window.__bridge.plan[name] = list; }, [command, outcomes]);
  }

  release(command, outcome) {
    return this.page.evaluate(([name, result]) => window.__bridge.release(name, result), [command, outcome]);
  }

  idle() {
    return idle(this.page);
  }

  async click(selector) {
    await this.page.click(selector);
    await this.idle();
  }

  text(selector) {
    return this.page.locator(selector).textContent();
  }

  async statusLine(id = 'status') {
    return this.page.evaluate((lineId) => {
      const line = document.getElementById(lineId);
      return { text: line.textContent, className: line.className };
    }, id);
  }

  // The printer selection as the user sees it.
  printerSelection() {
    return this.page.evaluate(() => {
      const select = document.getElementById('printer');
      return {
        options: Array.from(select.options, (option) => ({
          value: option.value,
          text: option.textContent,
          marked: option.defaultSelected,
        })),
        value: select.value,
        selectedIndex: select.selectedIndex,
      };
    });
  }

  badge() {
    return this.page.evaluate(() => {
      const badge = document.getElementById('readyBadge');
      return { text: badge.textContent, className: badge.className };
    });
  }

  async savedSettings() {
    await this.click('#save');
    const saves = (await this.calls()).filter((call) => call.command === 'save_settings');
    return saves[saves.length - 1].args.settings;
  }
}

function idle(page) {
  return page.evaluate(() => window.__bridge.whenIdle());
}

module.exports = { Harness, TEST_TIMEOUT_MS };
