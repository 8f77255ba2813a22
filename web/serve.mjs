// Serves a folder on 127.0.0.1 for the browser build: the right types for
// wasm and the packed assets, compressed for browsers that take gzip.
//   node web/serve.mjs FOLDER [PORT]     (PORT 0 or none: any free port)
// Prints "serving http://127.0.0.1:PORT/" once it listens.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
    '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
};
const compressible = new Set(['.html', '.js', '.wasm', '.data']);
const gzipped = new Map(); // file -> [mtime, bytes]

export function serve(root, port = 0) {
    root = path.resolve(root);
    const server = http.createServer((req, res) => {
        let rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
        if (rel.endsWith('/')) rel += 'index.html';
        const file = path.join(root, path.normalize(rel));
        if (!file.startsWith(root + path.sep)) { res.writeHead(403).end(); return; }
        fs.stat(file, (err, st) => {
            if (err || !st.isFile()) { res.writeHead(404).end('not found'); return; }
            const ext = path.extname(file);
            const headers = { 'Content-Type': types[ext] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
            if (compressible.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
                let hit = gzipped.get(file);
                if (!hit || hit[0] !== st.mtimeMs) {
                    hit = [st.mtimeMs, zlib.gzipSync(fs.readFileSync(file), { level: 9 })];
                    gzipped.set(file, hit);
                }
                res.writeHead(200, { ...headers, 'Content-Encoding': 'gzip', 'Content-Length': hit[1].length });
                res.end(hit[1]);
                return;
            }
            res.writeHead(200, { ...headers, 'Content-Length': st.size });
            fs.createReadStream(file).pipe(res);
        });
    });
    return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
    const [root, port] = process.argv.slice(2);
    if (!root) { console.error('usage: node web/serve.mjs FOLDER [PORT]'); process.exit(2); }
    const server = await serve(root, Number(port || 0));
    console.log(`serving http://127.0.0.1:${server.address().port}/`);
}
