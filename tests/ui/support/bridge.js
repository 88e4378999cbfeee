'use strict';
// The stand-in for the shell's command bridge. It runs inside the page before the page's own
// script (as the shell's user script does), so it must not refer to anything outside itself.
//
// `plan` maps a command name to a list of outcomes, used one per call; the last one repeats.
// An outcome is { value }, { error } (a rejection with that text) or { hold: true } (stays
// pending until the test calls __bridge.release). Commands without a plan are rejected the way
// the shell rejects a command it does not serve.
function installBridge(plan) {
  const state = {
    plan: plan || {},
    calls: [],
    held: [],
    busy: 0,
    violations: [],
  };

  function nextOutcome(command) {
    const list = state.plan[command];
    if (!list || list.length === 0) return { error: `command ${command} not found` };
    return list.length > 1 ? list.shift() : list[0];
  }

  function settle(outcome, resolve, reject) {
    if ('error' in outcome) reject(outcome.error);
    else resolve(JSON.parse(JSON.stringify(outcome.value === undefined ? null : outcome.value)));
  }

  state.release = (command, outcome) => {
    const index = state.held.findIndex((entry) => entry.command === command);
    if (index < 0) throw new Error(`no held call of ${command}`);
    const [entry] = state.held.splice(index, 1);
    state.busy += 1;
    setTimeout(() => {
      state.busy -= 1;
      settle(outcome, entry.resolve, entry.reject);
    }, 0);
  };

  // Resolves once every answered call has been delivered and the page has reacted to it.
  state.whenIdle = async () => {
    for (;;) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (state.busy === 0) return;
    }
  };

  const invoke = (command, args) => new Promise((resolve, reject) => {
    // The real bridge carries arguments as JSON, so record what JSON would carry.
    state.calls.push({ command, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)) });
    const outcome = nextOutcome(command);
    if (outcome.hold) {
      state.held.push({ command, resolve, reject });
      return;
    }
    state.busy += 1;
    setTimeout(() => {
      state.busy -= 1;
      settle(outcome, resolve, reject);
    }, 0);
  });

  document.addEventListener('securitypolicyviolation', (event) => {
    state.violations.push(`${event.violatedDirective} ${event.blockedURI}`);
  });

  Object.defineProperty(window, '__bridge', { value: state });
  window.quorvane = Object.freeze({ invoke });
}

module.exports = { installBridge };
