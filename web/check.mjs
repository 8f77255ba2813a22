// The browser build in a real browser: Debian's chromium, headless, driven
// through puppeteer-core. Two visits of the page in one browser profile: a
// new game through the notice, the menu, the typed name and the story to a
// few steps, Escape (the save must reach IndexedDB); then a reload and the
// same mode, which must resume the game where it was left.
//
//   node web/check.mjs SITE_FOLDER OUT_FOLDER
//
// Every wait polls a state the page itself reports (its frame counter, what
// the game says of itself, the canvas's pixels) with a deadline of minutes,
// so a slow, loaded machine is only slower. Screenshots of each scene go to
// OUT_FOLDER, with figures.json: transferred bytes, time to the first frame
// and the cost of a busy frame.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const [site, out] = process.argv.slice(2);
if (!site || !out) {
    console.error('usage: node web/check.mjs SITE_FOLDER OUT_FOLDER');
    process.exit(2);
}
fs.mkdirSync(out, { recursive: true });
const deadline = Number(process.env.SW_WEB_DEADLINE_MS || 180000); // per wait
const chromium = process.env.SW_CHROMIUM || '/usr/bin/chromium';

let page, browser, server, profile;
let stepName = 'start';
const log = (s) => console.log('   ' + s);
function step(name) {
    stepName = name;
    console.log('-- ' + name);
}
class Failure extends Error {}
const fail = (why) => { throw new Failure(why); };

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const describe = () => page.evaluate(() => (window.Module && Module._swDescribe
    ? JSON.parse(Module.UTF8ToString(Module._swDescribe())) : null));
const frames = () => page.evaluate(() => window.swFrames || 0);

// Pixels of the canvas of one colour: their count and bounding box, in canvas
// coordinates; `where` limits them to a rectangle.
function colour(r, g, b, where = null) {
    return page.evaluate((r, g, b, where) => {
        const c = document.getElementById('canvas');
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let n = 0, x0 = 1e9, y0 = 1e9, x1 = -1, y1 = -1;
        for (let y = 0; y < c.height; y++) {
            for (let x = 0; x < c.width; x++) {
                if (where && (x < where[0] || y < where[1] || x >= where[2] || y >= where[3])) continue;
                const i = (y * c.width + x) * 4;
                if (d[i] !== r || d[i + 1] !== g || d[i + 2] !== b) continue;
                n++;
                if (x < x0) x0 = x;
                if (y < y0) y0 = y;
                if (x > x1) x1 = x;
                if (y > y1) y1 = y;
            }
        }
        return { n, x0, y0, x1, y1 };
    }, r, g, b, where);
}

// Polls `probe` until it returns something true; the page must keep drawing
// frames meanwhile, or the wait says it stalled.
async function waitFor(what, probe, pollMs = 100) {
    const start = Date.now();
    let last;
    for (;;) {
        last = await probe();
        if (last) return last;
        if (Date.now() - start > deadline) {
            const state = await describe().catch(() => null);
            fail(`${what} did not come within ${deadline} ms (frames ${await frames()}, game ${JSON.stringify(state)})`);
        }
        await sleep(pollMs);
    }
}

// Frames are the game's own clock: a key is held across at least two polls.
async function framesPass(n) {
    const from = await frames();
    await waitFor(`${n} more frames`, async () => (await frames()) >= from + n);
}

async function press(key) {
    await page.keyboard.down(key);
    await framesPass(3);
    await sleep(100);
    await page.keyboard.up(key);
    await framesPass(2);
}

async function shot(name) {
    const el = await page.$('#canvas');
    await el.screenshot({ path: path.join(out, name + '.png') });
}

// A click at canvas coordinates, through the page's scaling of the canvas.
async function click(x, y) {
    const r = await page.evaluate(() => {
        const b = document.getElementById('canvas').getBoundingClientRect();
        return [b.left, b.top, b.width, b.height];
    });
    const px = r[0] + (x + 0.5) * r[2] / 1024, py = r[1] + (y + 0.5) * r[3] / 768;
    await page.mouse.move(px, py);
    await framesPass(2);
    await page.mouse.down();
    await framesPass(2);
    await page.mouse.up();
}

async function idbFiles() {
    return page.evaluate(() => new Promise((resolve) => {
        const req = indexedDB.open('/data');
        req.onerror = () => resolve(null);
        req.onsuccess = () => {
            const db = req.result;
            if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); resolve([]); return; }
            const keys = db.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
            keys.onsuccess = () => { db.close(); resolve(keys.result.map(String)); };
            keys.onerror = () => { db.close(); resolve(null); };
        };
    }));
}

// When the browser's store last took a file of the data folder, or null.
async function idbTimestamp(file) {
    return page.evaluate((file) => new Promise((resolve) => {
        const req = indexedDB.open('/data');
        req.onerror = () => resolve(null);
        req.onsuccess = () => {
            const db = req.result;
            const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(file);
            get.onsuccess = () => { db.close(); resolve(get.result ? Number(get.result.timestamp) : null); };
            get.onerror = () => { db.close(); resolve(null); };
        };
    }), file);
}

async function open(label) {
    const transferred = { bytes: 0 };
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    cdp.on('Network.loadingFinished', (e) => { transferred.bytes += e.encodedDataLength; });
    return { transferred, cdp, label };
}

// --- scenes --------------------------------------------------------------------

async function seeNotice(name) {
    step('notice');
    await waitFor('the notice', async () => {
        const s = await describe();
        return s && s.buttons === 1 && (await colour(255, 200, 200)).n > 50000;
    });
    await shot(name);
    const button = await colour(255, 50, 50);
    if (button.n < 1000) fail(`no red "Got it!" button (${button.n} pixels)`);
    await click((button.x0 + button.x1) >> 1, (button.y0 + button.y1) >> 1);
}

async function chooseJollyRoger(name) {
    step('menu');
    const frame = await waitFor('the menu', async () => {
        const s = await describe();
        if (!s || s.buttons !== 2) return null;
        const f = await colour(248, 225, 205, [0, 0, 512, 768]); // the left button's pale frame
        return f.n > 500 ? f : null;
    });
    const green = await colour(122, 255, 122);
    if (green.n < 1000) fail(`no green "Lifetime Achievements" (${green.n} pixels)`);
    await shot(name);
    step('click "Jolly Roger"');
    await click(frame.x0 + 50, (frame.y0 + frame.y1) >> 1);
}

async function enterName(text) {
    step('name entry');
    await waitFor('the name prompt', async () => {
        const s = await describe();
        return s && s.buttons === 0 && s.name.length > 0 && (await colour(230, 159, 87)).n > 50000;
    });
    // One letter a frame apart: text that comes in one piece counts only as a run of allowed characters.
    for (const ch of text) {
        await page.keyboard.down(ch === ' ' ? 'Space' : ch);
        await framesPass(2);
        await page.keyboard.up(ch === ' ' ? 'Space' : ch);
        await framesPass(3);
    }
    const typed = await waitFor(`the name "${text}"`, async () => {
        const s = await describe();
        return s.name.startsWith(text) ? s : null;
    });
    await shot('name_typed');
    log(`typed name "${typed.name}"`);
    await page.keyboard.down('Enter');
    await waitFor('the name to be taken', async () => (await describe()).name === text);
    await page.keyboard.up('Enter');
}

async function passStory() {
    step('story');
    await waitFor('the story', async () => (await colour(255, 255, 128)).n > 100000);
    await shot('story');
    await press('Enter');
}

async function seeLevel(name, want = null) {
    step('level');
    const s = await waitFor('the level', async () => {
        const d = await describe();
        if (!d || d.x === undefined || d.level < 1 || d.buttons !== 0) return null;
        if (want && (d.x !== want.x || d.y !== want.y || d.level !== want.level)) return null;
        const bar = await colour(255, 75, 0);
        return bar.n > 100 && bar.x0 >= 700 && (await colour(255, 255, 128)).n < 20000 ? d : null;
    });
    await shot(name);
    return s;
}

// A step may bring up a message in a pale yellow box; Return passes it.
async function passMessages() {
    for (let i = 0; i < 10; i++) {
        await framesPass(5);
        if ((await colour(255, 255, 128)).n < 20000) return;
        await press('Enter');
    }
    fail('a message box does not go away');
}

// Steps on a random level: each arrow in turn until the captain has walked
// `want` cells. A blocked cell (a wall, a barrier, a Foe to fight) takes no
// step, and the exit is never stepped on, as too few Doubloons would end the game.
const arrows = [['ArrowRight', 1, 0], ['ArrowDown', 0, 1], ['ArrowLeft', -1, 0], ['ArrowUp', 0, -1]];
async function walk(want) {
    step(`${want} steps`);
    const before = await describe();
    const costs = [];
    let now = before;
    for (let i = 0; i < 24 && now.steps < before.steps + want; i++) {
        const [key, dx, dy] = arrows[i % arrows.length];
        if (now.x + dx === now.exitX && now.y + dy === now.exitY) continue;
        await page.evaluate(() => Module.sw.busy.splice(0));
        await press(key);
        await passMessages();
        costs.push(...(await page.evaluate(() => Module.sw.busy.splice(0))));
        now = await describe();
    }
    if (now.steps < before.steps + want) fail(`24 arrows took only ${now.steps - before.steps} steps`);
    log(`steps ${before.steps} -> ${now.steps}, at ${now.x},${now.y}`);
    await shot('after_steps');
    return costs;
}

// Escape, let go during the music's fade, which follows the save: a release
// the menu sees would end the program, as it does on the desktop.
async function leaveLevel() {
    await page.keyboard.down('Escape');
    await waitFor('the save', async () => (await describe()).files.includes('casualSaveGame.sav'), 10);
    await page.keyboard.up('Escape');
}

// --- the visits ----------------------------------------------------------------

const figures = {};
let status = 0;
try {
    server = await serve(site, 0);
    const url = `http://127.0.0.1:${server.address().port}/`;
    profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sw-chromium-'));
    browser = await puppeteer.launch({
        executablePath: chromium,
        headless: true,
        userDataDir: profile,
        protocolTimeout: deadline,
        args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio',
            '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
            '--disable-backgrounding-occluded-windows', '--window-size=1100,900'],
    });
    page = await browser.newPage();
    await page.setViewport({ width: 1100, height: 900 });
    page.setDefaultTimeout(deadline);
    const errors = [];
    page.on('pageerror', (e) => errors.push(`${stepName}: ${e.message}`));
    page.on('console', (m) => { if (m.type() === 'error' && !/favicon/.test(m.text())) errors.push(`${stepName}: ${m.text()}`); });

    step('visit 1: a new game to a few steps, then Escape');
    const net = await open('first');
    await page.goto(url, { waitUntil: 'load' });
    await waitFor('the first frame', async () => (await frames()) >= 1);
    figures.firstFrameMs = Math.round(await page.evaluate(() => window.swFirstFrameMs));
    figures.transferredBytes = net.transferred.bytes;
    log(`first frame ${figures.firstFrameMs} ms after the page began loading; ${net.transferred.bytes} bytes transferred`);
    await seeNotice('notice');
    await chooseJollyRoger('menu');
    await enterName("Peg O'Leg"); // the apostrophe's key is one the game never asks for by scan code
    await passStory();
    await seeLevel('level');
    await page.screenshot({ path: path.join(out, 'page.png') });
    const costs = await walk(2);
    const spread = (list) => {
        list.sort((a, b) => a - b);
        const at = (q) => Math.round(list[Math.floor(list.length * q)] * 10) / 10;
        return { median: at(0.5), p90: at(0.9), frames: list.length };
    };
    if (costs.length) figures.busyFrameMs = spread(costs);
    const presents = await page.evaluate(() => Module.sw.presents.splice(0));
    if (presents.length) figures.presentMs = spread(presents);
    const left = await describe();
    step('Escape');
    await leaveLevel();
    await waitFor('the menu after Escape', async () => {
        const s = await describe();
        return s && s.buttons === 2 && s.files.includes('casualSaveGame.sav');
    });
    await shot('menu_after_escape');
    const stored = await waitFor('the save in IndexedDB', async () => {
        const keys = await idbFiles();
        return keys && keys.includes('/data/casualSaveGame.sav') ? keys : null;
    });
    log(`IndexedDB holds ${stored.join(', ')}`);

    const recordsBefore = await idbTimestamp('/data/highscores.dat');

    step('visit 2: a reload, the same mode, the game resumed');
    await page.reload({ waitUntil: 'load' });
    await waitFor('the first frame after the reload', async () => (await frames()) >= 1);
    // The reload's pagehide wrote the records, as the close box does, and they reached the store.
    const recordsAfter = await idbTimestamp('/data/highscores.dat');
    if (!(recordsAfter > recordsBefore)) fail(`the records in the store are from ${recordsAfter}, not newer than ${recordsBefore}: the pagehide did not write them`);
    await seeNotice('notice2');
    await chooseJollyRoger('menu2');
    const back = await seeLevel('resumed', left);
    if (back.name !== left.name || back.steps !== left.steps || back.score !== left.score)
        fail(`resumed as ${JSON.stringify(back)}, left as ${JSON.stringify(left)}`);
    log(`resumed "${back.name}" on level ${back.level} at ${back.x},${back.y} after ${back.steps} steps`);
    await waitFor('the save gone from IndexedDB once resumed', async () => {
        const keys = await idbFiles();
        return keys && !keys.includes('/data/casualSaveGame.sav');
    });

    step('the end of the program: "Play again"');
    await leaveLevel();
    await waitFor('the menu', async () => (await describe()).buttons === 2);
    // A wait for a click ends the program on Escape; no frame follows it.
    await page.keyboard.down('Escape');
    await framesPass(3);
    await page.keyboard.up('Escape');
    await waitFor('"Play again"', () => page.evaluate(() => window.swState === 'ended' &&
        !document.getElementById('again').hidden));
    await page.screenshot({ path: path.join(out, 'ended.png') });
    await page.click('#againButton');
    await waitFor('the notice after "Play again"', async () => {
        const s = await describe().catch(() => null);
        return s && s.buttons === 1 && (await frames()) >= 1;
    });
    // Leaving the runtime ends the program's last call with emscripten's exit
    // exception; it is how the page learns of the end, not a fault.
    const faults = errors.filter((e) => !/ExitStatus/.test(e) || !e.startsWith('the end of the program'));
    if (faults.length) fail('the page reported errors: ' + faults.join(' | '));
    fs.writeFileSync(path.join(out, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
    console.log('browser test passed: ' + JSON.stringify(figures));
} catch (e) {
    status = 1;
    if (page) await shot('failed').catch(() => {});
    console.error(`browser test FAILED at "${stepName}": ${e instanceof Failure ? e.message : e.stack}`);
} finally {
    if (browser) await browser.close().catch(() => {});
    if (server) server.close();
    if (profile) fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(status);
