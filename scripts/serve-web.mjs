// Serves the web build's page folder over HTTP, as scripts/serve-web.sh runs it
// and as the browser tests serve the page (so that what they time is what a
// visitor gets):
//
//   node scripts/serve-web.mjs FOLDER [PORT [HOST]]
//
// A file with a precompressed twin (NAME.gz, made by the build) is sent
// compressed to a browser that accepts gzip. Every answer carries its
// Content-Type (application/wasm for the program) and an ETag; nothing is kept
// by the browser without asking again (Cache-Control: no-cache), since the
// file names stay the same from build to build; the page's service worker
// keeps the files for offline play.
//
// As a module: pageHandler(folder) is the request handler, servePage(...) a
// listening server.
import { createServer } from 'node:http';
import { open, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

export const kContentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

function acceptsGzip(request) {
  const accepted = String(request.headers['accept-encoding'] || '');
  return accepted.split(',').some((part) => {
    const [name, ...params] = part.trim().split(';');
    if (name.trim().toLowerCase() !== 'gzip' && name.trim() !== '*') return false;
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    return !q || Number(q.slice(2)) > 0;
  });
}

async function fileOrNull(path) {
  try {
    const s = await stat(path);
    return s.isFile() ? s : null;
  } catch {
    return null;
  }
}

// The handler for requests of the files under `folder`: GET and HEAD, the
// folder's index.html for a path ending in '/', 404 for anything else there is
// not, 403 for a path that leads out of it.
export function pageHandler(folder) {
  const root = resolve(folder);
  return async (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let path;
    try {
      path = normalize(decodeURIComponent(new URL(request.url, 'http://page').pathname));
    } catch {
      response.writeHead(400).end();
      return;
    }
    const file = join(root, path.endsWith('/') ? `${path}index.html` : path);
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    const plain = await fileOrNull(file);
    if (!plain) {
      response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('not found\n');
      return;
    }
    // The twin is used only when it is at least as new as the file itself.
    const twin = acceptsGzip(request) ? await fileOrNull(`${file}.gz`) : null;
    const compressed = twin !== null && twin.mtimeMs >= plain.mtimeMs;
    const sent = compressed ? twin : plain;
    const etag = `"${sent.size.toString(16)}-${Math.floor(sent.mtimeMs).toString(16)}${compressed ? '-gz' : ''}"`;
    const headers = {
      'Content-Type': kContentTypes[extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      ETag: etag,
      'Last-Modified': new Date(plain.mtimeMs).toUTCString(),
      Vary: 'Accept-Encoding',
      'X-Content-Type-Options': 'nosniff',
    };
    if (compressed) headers['Content-Encoding'] = 'gzip';
    if (request.headers['if-none-match'] === etag) {
      response.writeHead(304, headers).end();
      return;
    }
    headers['Content-Length'] = sent.size;
    response.writeHead(200, headers);
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    const handle = await open(compressed ? `${file}.gz` : file);
    const stream = handle.createReadStream();
    stream.on('error', () => response.destroy());
    stream.pipe(response);
  };
}

// Serves `folder` on host:port (port 0: one the system picks). Resolves with
// { url, port, server, close() } once listening; rejects with the listening
// error (err.code 'EADDRINUSE' when the port is taken).
export function servePage(folder, { port = 0, host = '127.0.0.1' } = {}) {
  const server = createServer(pageHandler(folder));
  return new Promise((resolveServer, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      const bound = server.address().port;
      const shown = host.includes(':') ? `[${host}]` : host;
      resolveServer({
        url: `http://${shown}:${bound}/`,
        port: bound,
        server,
        close: () => new Promise((done) => { server.closeAllConnections?.(); server.close(() => done()); }),
      });
    });
  });
}

async function main(argv) {
  const [folder, portText = '8080', host = '127.0.0.1'] = argv;
  const say = (line) => process.stderr.write(`serve-web: ${line}\n`);
  if (!folder) {
    say('usage: serve-web.mjs FOLDER [PORT [HOST]]');
    return 2;
  }
  const port = Number(portText);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    say(`the port must be a number from 0 to 65535, not "${portText}"`);
    return 2;
  }
  if (!(await fileOrNull(join(folder, 'index.html')))) {
    say(`no page in ${folder}: run scripts/build-web.sh first`);
    return 1;
  }
  try {
    const { url } = await servePage(folder, { port, host });
    process.stdout.write(`serve-web: serving ${folder} at ${url} (Ctrl-C stops)\n`);
  } catch (e) {
    if (e.code === 'EADDRINUSE') say(`port ${port} on ${host} is taken (another server is running there); give another: scripts/serve-web.sh ${port + 1}`);
    else if (e.code === 'EACCES') say(`port ${port} on ${host} may not be used by this user; give one above 1023`);
    else if (e.code === 'EADDRNOTAVAIL') say(`${host} is not an address of this machine`);
    else say(`cannot listen on ${host}:${port}: ${e.message}`);
    return 1;
  }
  return null;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const code = await main(process.argv.slice(2));
  if (code !== null) process.exit(code);
}
