'use strict';
// Serves the page's three files on the loopback interface with the content security policy
// that the desktop shell sends, and remembers every path asked for.
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');

const CONTENT_SECURITY_POLICY =
  "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; script-src 'self'";

const UI_DIR = path.resolve(__dirname, '..', '..', '..', 'ui');

const FILES = {
  '/index.html': 'text/html; charset=utf-8',
  '/app.js': 'text/javascript; charset=utf-8',
  '/styles.css': 'text/css; charset=utf-8',
};

async function startServer() {
  const requested = [];
  const server = http.createServer((request, response) => {
    const pathname = new URL(request.url, 'http://localhost').pathname;
    requested.push(pathname);
    const type = FILES[pathname];
    if (!type) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
      return;
    }
    fs.readFile(path.join(UI_DIR, pathname), (error, body) => {
      if (error) {
        response.writeHead(500, { 'Content-Type': 'text/plain' });
        response.end(String(error));
        return;
      }
      response.writeHead(200, {
        'Content-Type': type,
        'Content-Security-Policy': CONTENT_SECURITY_POLICY,
        'Cache-Control': 'no-store',
      });
      response.end(body);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    requested,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

module.exports = { startServer, CONTENT_SECURITY_POLICY, UI_DIR };
