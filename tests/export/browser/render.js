// Draws glTF files with three.js in headless Chromium and writes the picture as PNG.
//   render.js CHROMIUM VIEW.json OUT.png
// VIEW.json: width, height, camera {position, target, up, fov, near, far}, ambient, lights,
// unlit,
// and models, each {file} and optionally place {position, heading, scale} and animation
// {name, time}.
// The page and the files come from a server on the loopback address that lives as long as
// this script; Chromium gets a fresh profile and is stopped once the picture is in.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');

const [chromium, viewFile, outFile] = process.argv.slice(2);
if (!outFile) {
    console.error('usage: render.js CHROMIUM VIEW.json OUT.png');
    process.exit(2);
}
const view = JSON.parse(fs.readFileSync(viewFile, 'utf8'));
const threeDir = path.join(__dirname, 'node_modules', 'three');
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvane-chromium-'));
const TIMEOUT_MS = 90000;
let browser = null;
let result = null;

function cleanUp() {
    server.close();
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    process.exit(result.code);
}

// The first outcome counts; the profile goes once the browser has stopped writing to it.
function finish(code, message) {
    if (result)
        return;
    result = { code };
    if (message)
        console.error(message);
    if (browser && browser.exitCode === null && browser.signalCode === null) {
        browser.once('exit', cleanUp);
        // Its own process group: the renderer and helper processes go with it.
        process.kill(-browser.pid, 'SIGKILL');
    } else {
        cleanUp();
    }
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.json': 'application/json' };
function serve(response, file) {
    fs.readFile(file, (error, data) => {
        if (error) {
            response.writeHead(404);
            response.end();
            return;
        }
        response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
        response.end(data);
    });
}

const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    if (request.method === 'POST') {
        const chunks = [];
        request.on('data', (chunk) => chunks.push(chunk));
        request.on('end', () => {
            response.end();
            const body = Buffer.concat(chunks);
            if (url.pathname === '/picture') {
                fs.writeFileSync(outFile, body);
                finish(0);
            } else {
                finish(1, `the page failed: ${body.toString('utf8')}`);
            }
        });
        return;
    }
    if (url.pathname === '/')
        return serve(response, path.join(__dirname, 'page.html'));
    if (url.pathname === '/view.json')
        return serve(response, viewFile);
    const model = /^\/model\/([0-9]+)$/.exec(url.pathname);
    if (model && Number(model[1]) < view.models.length)
        return serve(response, view.models[Number(model[1])].file);
    const file = path.normalize(path.join(threeDir, url.pathname.replace(/^\/three\//, '')));
    if (url.pathname.startsWith('/three/') && file.startsWith(threeDir + path.sep))
        return serve(response, file);
    response.writeHead(404);
    response.end();
});

server.listen(0, '127.0.0.1', () => {
    const flags = [
        '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--use-angle=swiftshader',
        '--enable-unsafe-swiftshader', `--user-data-dir=${profile}`,
        `--window-size=${view.width},${view.height}`,
    ];
    if (process.getuid && process.getuid() === 0)
        flags.push('--no-sandbox');
    flags.push(`http://127.0.0.1:${server.address().port}/`);
    browser = spawn(chromium, flags, { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
    let log = '';
    browser.stderr.on('data', (data) => { log = (log + data).slice(-4000); });
    browser.on('exit', (code) => finish(1, `chromium stopped (${code}) before the picture:\n${log}`));
    browser.on('error', (error) => finish(1, `cannot start ${chromium}: ${error.message}`));
});
setTimeout(() => finish(1, 'no picture within the time limit'), TIMEOUT_MS).unref();
