"use strict";

// The desktop shell injects this object before the page loads; it is the page's only way to
// reach the program.
const bridge = window.quorvane;

const P21_WIDTH_IN = 40 / 25.4;
const P21_HEIGHT_IN = 14 / 25.4;
const LOGO_FILE_LIMIT = 2 * 1024 * 1024;
const LOGO_MAX_SIDE = 400;
const LOGO_DATA_LIMIT = 650000;
const MANUAL_CODE = /^\s*([a-z])\s*#?\s*(\d{1,12})\s*$/i;

let currentSettings = null;
let logoData = "";

function invoke(command, args = {}) {
  if (!bridge || typeof bridge.invoke !== "function") {
    return Promise.reject("The desktop bridge is unavailable");
  }
  return bridge.invoke(command, args);
}

function element(id) {
  return document.getElementById(id);
}

// Bridge rejections are texts; page failures are Error objects, shown as "Error: message".
function errorText(error) {
  return String(error);
}

function status(message, isError = false) {
  const line = element("status");
  line.textContent = message;
  line.className = isError ? "error" : "";
}

function paperValue(settings) {
  if (Math.abs(settings.paperWidthIn - P21_WIDTH_IN) < 0.001 &&
      Math.abs(settings.paperHeightIn - P21_HEIGHT_IN) < 0.001) {
    return "p21";
  }
  return `${settings.paperWidthIn}x${settings.paperHeightIn}`;
}

function isP21Selected() {
  return element("printer").value.startsWith("p21:");
}

function syncPrinterFields() {
  const p21 = isP21Selected();
  if (p21) {
    element("paper").value = "p21";
    element("dpi").value = "203";
  }
  element("paper").disabled = p21;
  element("dpi").disabled = p21;
}

function showLogoPreview(dataUrl) {
  const preview = element("logoPreview");
  if (dataUrl) {
    preview.src = dataUrl;
    preview.hidden = false;
  } else {
    // A preview left in place would show a logo that the next save no longer sends.
    preview.removeAttribute("src");
    preview.hidden = true;
  }
}

function updatedText(text) {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? String(text) : date.toLocaleString();
}

function renderPrinters(printers, printerName) {
  const select = element("printer");
  const options = printers.map((entry) => {
    const text = entry.isDefault ? `${entry.displayName} (default)` : entry.displayName;
    const stored = entry.name === printerName;
    return new Option(text, entry.name, stored, stored);
  });
  if (options.length === 0) options.push(new Option("No system printers found", ""));
  select.replaceChildren(...options);
}

function renderJobs(jobs) {
  const rows = jobs.map((job) => {
    const row = document.createElement("tr");
    const cells = [job.code, job.status, updatedText(job.updatedAt),
                   job.error || job.spoolReference || "—"];
    for (const text of cells) {
      const cell = document.createElement("td");
      cell.textContent = text;
      row.append(cell);
    }
    return row;
  });
  element("jobs").replaceChildren(...rows);
}

function render(state) {
  const settings = state.settings;
  currentSettings = settings;
  logoData = settings.logoData || "";

  renderPrinters(state.printers || [], settings.printerName);

  element("paper").value = paperValue(settings);
  element("dpi").value = String(settings.dpi);
  element("scale").value = String(settings.scalePercent);
  element("offsetX").value = String(settings.offsetXMm);
  element("offsetY").value = String(settings.offsetYMm);
  syncPrinterFields();

  const ready = typeof settings.printerName === "string" && settings.printerName !== "";
  const badge = element("readyBadge");
  badge.textContent = ready ? "Ready" : "Setup needed";
  badge.className = ready ? "badge ready" : "badge";

  showLogoPreview(logoData);
  renderJobs(state.recentJobs || []);
}

async function load() {
  try {
    render(await invoke("get_app_state"));
  } catch (error) {
    status(errorText(error), true);
  }
}

function fieldNumber(id) {
  const text = element(id).value;
  return text === "" ? 0 : Number(text);
}

function collectSettings() {
  const settings = { ...currentSettings };
  settings.printerName = element("printer").value || null;

  const paper = element("paper").value;
  if (paper === "p21") {
    settings.paperWidthIn = P21_WIDTH_IN;
    settings.paperHeightIn = P21_HEIGHT_IN;
  } else if (paper !== "") {
    const [width, height] = paper.split("x");
    settings.paperWidthIn = Number(width);
    settings.paperHeightIn = Number(height);
  }
  // With no size selected (a stored size the list lacks) the stored one goes back, so that the
  // program's own rule names the problem.

  settings.dpi = fieldNumber("dpi");
  settings.offsetXMm = fieldNumber("offsetX");
  settings.offsetYMm = fieldNumber("offsetY");
  settings.scalePercent = fieldNumber("scale");
  settings.logoData = logoData || null;
  return settings;
}

async function saveSetup() {
  render(await invoke("save_settings", { settings: collectSettings() }));
}

function readFileAsDataUrl(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(new Error("Logo file could not be read."));
    reader.readAsDataURL(file);
  });
}

function decodeImage(dataUrl) {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("Logo could not be decoded as an image."));
    image.src = dataUrl;
  });
}

// Shrinks the logo to at most LOGO_MAX_SIDE pixels on its longer side, on white, so that its
// transparent parts come out as the label's paper.
function shrinkLogo(image) {
  const longer = Math.max(image.naturalWidth, image.naturalHeight);
  const factor = Math.min(1, LOGO_MAX_SIDE / longer);
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, Math.round(image.naturalWidth * factor));
  canvas.height = Math.max(1, Math.round(image.naturalHeight * factor));
  const context = canvas.getContext("2d");
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(image, 0, 0, canvas.width, canvas.height);
  const result = canvas.toDataURL("image/png");
  if (result.length > LOGO_DATA_LIMIT) {
    throw new Error("Choose a simpler logo.");
  }
  return result;
}

async function onLogoChange(event) {
  const file = event.target.files[0];
  if (!file) return;
  if (file.size > LOGO_FILE_LIMIT) {
    status("Logo must be smaller than 2 MB.", true);
    return;
  }
  try {
    const image = await decodeImage(await readFileAsDataUrl(file));
    logoData = shrinkLogo(image);
    showLogoPreview(logoData);
  } catch (error) {
    status(errorText(error), true);
  }
}

async function onSave() {
  try {
    await saveSetup();
    status("Setup saved locally.");
  } catch (error) {
    status(errorText(error), true);
  }
}

async function onTest() {
  try {
    await saveSetup();
    const answer = await invoke("print_test_label");
    status(`Test label submitted: ${answer}`);
    await load();
  } catch (error) {
    status(errorText(error), true);
  }
}

async function onDiagnostics() {
  try {
    const path = await invoke("export_diagnostics");
    status(`Diagnostics exported to ${path}`);
  } catch (error) {
    status(errorText(error), true);
  }
}

async function onRefresh() {
  status("Refreshing printers...");
  await load();
}

function newRequestId() {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  // Outside a secure context randomUUID is missing; build the same version 4 form by hand.
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-` +
         `${hex.slice(16, 20)}-${hex.slice(20)}`;
}

async function onManualPrint(event) {
  event.preventDefault();
  const button = element("manualPrint");
  if (button.disabled) return;

  const line = element("manualStatus");
  const field = element("manualCode");
  const match = MANUAL_CODE.exec(field.value);
  if (!match) {
    line.textContent = "请输入字母＋1–12 位数字，例如 F24 或 I1。";
    return;
  }
  const code = match[1].toUpperCase() + match[2];
  field.value = code;

  button.disabled = true;
  line.textContent = `正在打印 ${code}…`;
  try {
    const answer = await invoke("print_manual_label", { code, requestId: newRequestId() });
    if (answer && answer.ok === true) {
      line.textContent = `${code} 已提交，1 张。`;
    } else {
      line.textContent = `打印失败：${(answer && answer.message) || "请检查打印机"}`;
    }
    await load();
  } catch (error) {
    line.textContent = `打印状态未确认：${errorText(error)}。请先检查出纸，避免重复打印。`;
  } finally {
    button.disabled = false;
  }
}

element("logo").addEventListener("change", onLogoChange);
element("printer").addEventListener("change", syncPrinterFields);
element("save").addEventListener("click", onSave);
element("test").addEventListener("click", onTest);
element("diagnostics").addEventListener("click", onDiagnostics);
element("refresh").addEventListener("click", onRefresh);
element("manualPrintForm").addEventListener("submit", onManualPrint);

load();
