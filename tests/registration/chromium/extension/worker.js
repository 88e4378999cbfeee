// Asks the registered host for its status once, and logs the answer for the test to read.
chrome.runtime.sendNativeMessage("com.quorvane.host", { type: "get_status", version: 1 }, (reply) => {
  const error = chrome.runtime.lastError;
  console.log("QUORVANE-HOST-CHECK " + (error ? "error: " + error.message : JSON.stringify(reply)));
});
