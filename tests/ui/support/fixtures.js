'use strict';
// Page forms of the program's answers, as the shell hands them to the page.
const zlib = require('node:zlib');

const P21_WIDTH_IN = 40 / 25.4;
const P21_HEIGHT_IN = 14 / 25.4;

function settings(overrides = {}) {
  return {
    printerName: null,
    paperWidthIn: 2.0,
    paperHeightIn: 1.0,
    dpi: 203,
    offsetXMm: 0.0,
    offsetYMm: 0.0,
    scalePercent: 100.0,
    logoData: null,
    paused: false,
    prefixes: ['A', 'B', 'C', 'D', 'E', 'F', 'G'],
    ...overrides,
  };
}

function appState({ settings: settingsOverrides = {}, printers = [], recentJobs = [] } = {}) {
  return { settings: settings(settingsOverrides), printers, recentJobs };
}

function printer(name, { isDefault = false, displayName = name } = {}) {
  return { name, displayName, isDefault };
}

function p21(port) {
  return printer(`p21:${port}`, {
    displayName: `Standard Serial over Bluetooth link (${port}) (P21 Bluetooth · experimental)`,
  });
}

function job(overrides = {}) {
  return {
    jobId: 'show-1:F24',
    sourceJobId: 'show-1:F24',
    code: 'F24',
    payloadJson: '{}',
    status: 'submitted',
    createdAt: '2024-05-01T10:20:30+00:00',
    updatedAt: '2024-05-01T10:20:30+00:00',
    error: null,
    spoolReference: null,
    ...overrides,
  };
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buffer) {
  let c = 0xffffffff;
  for (const byte of buffer) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const CHUNK_OVERHEAD = 12;

// An RGBA PNG whose pixel (x, y) is pixel(x, y) = [r, g, b, a]. With `size`, a private
// ancillary chunk (ignored by decoders) pads the file to exactly that many bytes.
function png(width, height, pixel, { size } = {}) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 6; // RGBA
  const raw = Buffer.alloc(height * (1 + width * 4));
  for (let y = 0; y < height; y += 1) {
    const row = y * (1 + width * 4);
    for (let x = 0; x < width; x += 1) {
      const [r, g, b, a] = pixel(x, y);
      raw.set([r, g, b, a], row + 1 + x * 4);
    }
  }
  const parts = [PNG_SIGNATURE, chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw))];
  const end = chunk('IEND', Buffer.alloc(0));
  if (size !== undefined) {
    const used = parts.reduce((sum, part) => sum + part.length, 0) + end.length;
    const padding = size - used - CHUNK_OVERHEAD;
    if (padding < 0) throw new Error(`a ${width}x${height} PNG does not fit in ${size} bytes`);
    parts.push(chunk('quPd', Buffer.alloc(padding)));
  }
  parts.push(end);
  return Buffer.concat(parts);
}

// Random opaque colours: a PNG that cannot be compressed.
function noisePng(width, height) {
  let seed = 0x9e3779b9;
  const next = () => {
    seed ^= seed << 13;
    seed ^= seed >>> 17;
    seed ^= seed << 5;
    return (seed >>> 0) & 0xff;
  };
  return png(width, height, () => [next(), next(), next(), 255]);
}

module.exports = { P21_WIDTH_IN, P21_HEIGHT_IN, settings, appState, printer, p21, job, png, noisePng };
