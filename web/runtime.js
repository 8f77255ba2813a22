// The page's half of the web platform (platform/web_platform.cpp calls in
// here): the canvas, keys and the mouse, Web Audio, the browser-kept data
// folder and the state the page reports to scripts.
Module.sw = (function () {
    'use strict';
    // The game asks for keys by their PC scan codes.
    const scanCodes = {
        Escape: 1, Digit1: 2, Digit2: 3, Digit3: 4, Digit4: 5, Digit5: 6, Digit6: 7, Digit7: 8, Digit8: 9,
        Digit9: 10, Digit0: 11, Minus: 12, Equal: 13, Backspace: 14, KeyQ: 16, KeyW: 17, KeyE: 18,
        KeyR: 19, KeyT: 20, KeyY: 21, KeyU: 22, KeyI: 23, KeyO: 24, KeyP: 25, Enter: 28, NumpadEnter: 28,
        KeyA: 30, KeyS: 31, KeyD: 32, KeyF: 33, KeyG: 34, KeyH: 35, KeyJ: 36, KeyK: 37, KeyL: 38, KeyZ: 44,
        KeyX: 45, KeyC: 46, KeyV: 47, KeyB: 48, KeyN: 49, KeyM: 50, Space: 57, ArrowUp: 200, ArrowLeft: 203,
        ArrowRight: 205, ArrowDown: 208,
    };
    // Keys the game reads whatever the modifiers; any other key counts only
    // without Ctrl, Alt or Meta, so the browser keeps its shortcuts (and Tab,
    // the function keys and the rest the game never reads stay the browser's).
    const gameKeys = new Set(['Escape', 'Backspace', 'Enter', 'NumpadEnter', 'Space', 'ArrowUp', 'ArrowLeft',
        'ArrowRight', 'ArrowDown']);

    const sw = {
        down: new Uint8Array(256),
        typedOnDown: new Map(), // code -> the character its press would type, delivered on release
        text: '',
        events: [], // 1 close, 2 left button released, 3 other
        wake: null,
        mouseX: -1, mouseY: -1,
        canvas: null, ctx: null, image: null,
        frames: 0,
        audio: null, sounds: new Map(), music: 0,
        dataFolder: '', dirty: false,
        state: '',
        // Milliseconds each frame kept the page busy (game, drawing, present), its waits left out.
        busy: [], frameStart: 0, waited: 0,
        presents: [], // milliseconds of each frame's copy onto the canvas
    };

    function queue(ev) {
        sw.events.push(ev);
        if (sw.wake) sw.wake();
    }

    function unlockAudio() {
        if (sw.audio && sw.audio.state === 'suspended') sw.audio.resume().catch(() => {});
    }

    function attachInput() {
        window.addEventListener('keydown', (e) => {
            unlockAudio();
            const code = scanCodes[e.code];
            const plain = !e.ctrlKey && !e.altKey && !e.metaKey;
            if (!plain && !gameKeys.has(e.code)) return; // a browser shortcut
            const printable = plain && [...e.key].length === 1;
            if (code === undefined && !printable) return;
            if (code !== undefined) sw.down[code] = 1;
            if (printable) sw.typedOnDown.set(e.code, e.key);
            e.preventDefault();
        });
        window.addEventListener('keyup', (e) => {
            const code = scanCodes[e.code];
            const ch = sw.typedOnDown.get(e.code);
            if (code === undefined && ch === undefined) return;
            if (code !== undefined) sw.down[code] = 0;
            if (ch !== undefined) {
                sw.typedOnDown.delete(e.code);
                sw.text += ch;
            }
            e.preventDefault(); // keys are read by polling, not as the frame's event
        });
        // A key let go while the page had no focus sends no keyup.
        window.addEventListener('blur', () => {
            sw.down.fill(0);
            sw.typedOnDown.clear();
        });
        const where = (e) => {
            const r = sw.canvas.getBoundingClientRect();
            const x = Math.floor((e.clientX - r.left) * sw.canvas.width / r.width);
            const y = Math.floor((e.clientY - r.top) * sw.canvas.height / r.height);
            const inside = x >= 0 && y >= 0 && x < sw.canvas.width && y < sw.canvas.height;
            sw.mouseX = inside ? x : -1;
            sw.mouseY = inside ? y : -1;
        };
        sw.canvas.addEventListener('mousemove', where);
        sw.canvas.addEventListener('mousedown', (e) => {
            unlockAudio();
            where(e);
        });
        sw.canvas.addEventListener('mouseleave', () => { sw.mouseX = sw.mouseY = -1; });
        window.addEventListener('mouseup', (e) => {
            if (e.target !== sw.canvas) return;
            where(e);
            queue(e.button === 0 ? 2 : 3);
        });
        window.addEventListener('pagehide', sw.pageHidden = () => {
            // What the close box does, minus the end: the records are written and flushed.
            // The game's own part, exported by the program the page runs. Its
            // fsyncs would wait for the store; here they return at once, and
            // storeNow puts the files in.
            sw.hiding = true;
            if (Module._swPageHide) {
                try { Module._swPageHide(); } catch (e) { console.error('pagehide: ' + e); }
            }
            storeNow();
        });
    }

    // A page being hidden for good gets no more turns of the event loop, so
    // the folder's files are put into the store in one transaction queued
    // right here, rather than by the store's usual sync, which takes several.
    function storeNow() {
        const db = sw.dataFolder && IDBFS.dbs[sw.dataFolder];
        if (!db) return;
        try {
            const tx = db.transaction(['FILE_DATA'], 'readwrite');
            const store = tx.objectStore('FILE_DATA');
            for (const name of FS.readdir(sw.dataFolder)) {
                const file = sw.dataFolder + '/' + name;
                const st = FS.stat(file);
                if (!FS.isFile(st.mode)) continue;
                store.put({ timestamp: st.mtime, mode: st.mode, contents: FS.readFile(file) }, file);
            }
            if (tx.commit) tx.commit(); // now, not after the page has given up its turns
        } catch (e) {
            console.error('pagehide: ' + e);
        }
    }

    sw.openCanvas = function (width, height, title) {
        sw.canvas = Module.canvas || document.getElementById('canvas');
        sw.canvas.width = width;
        sw.canvas.height = height;
        sw.ctx = sw.canvas.getContext('2d', { alpha: false });
        sw.image = sw.ctx.createImageData(width, height);
        if (title) document.title = title;
        attachInput();
    };

    sw.present = function (ptr, width, height) {
        if (!sw.ctx) return;
        const start = performance.now();
        sw.image.data.set(HEAPU8.subarray(ptr, ptr + width * height * 4));
        sw.ctx.putImageData(sw.image, 0, 0);
        sw.presents.push(performance.now() - start);
        if (sw.presents.length > 600) sw.presents.shift();
        sw.frames++;
        if (sw.frames === 1 && Module.onFirstFrame) Module.onFirstFrame();
        if (typeof window !== 'undefined') window.swFrames = sw.frames;
    };

    sw.nextFrame = function () {
        if (sw.frameStart) {
            sw.busy.push(performance.now() - sw.frameStart - sw.waited);
            if (sw.busy.length > 600) sw.busy.shift();
        }
        return new Promise((resolve) => requestAnimationFrame(() => {
            sw.frameStart = performance.now();
            sw.waited = 0;
            resolve();
        }));
    };

    sw.sleep = function (ms) {
        const start = performance.now();
        return new Promise((resolve) => setTimeout(() => {
            sw.waited += performance.now() - start;
            resolve();
        }, ms));
    };

    sw.waitEvent = function (ms) {
        if (sw.events.length) return Promise.resolve(sw.events.shift());
        const start = performance.now();
        return new Promise((resolve) => {
            const done = () => {
                clearTimeout(timer);
                sw.wake = null;
                sw.waited += performance.now() - start;
                resolve(sw.events.length ? sw.events.shift() : 0);
            };
            const timer = setTimeout(done, ms);
            sw.wake = done;
        });
    };

    sw.takeText = function () {
        const t = sw.text;
        sw.text = '';
        return t;
    };

    // --- sound -----------------------------------------------------------------
    // A sound has its own voice (play restarts it, a loop plays in it) and any
    // number of extra voices. Loop files share one music voice, like a stream.

    sw.startAudio = function () {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return false;
        try {
            sw.audio = new Context();
        } catch (e) {
            return false;
        }
        return true;
    };

    sw.loadSound = function (id, bytes, music) {
        const s = { buffer: null, music: music, own: null, voices: new Set(), pending: null };
        sw.sounds.set(id, s);
        sw.audio.decodeAudioData(bytes.buffer).then((buffer) => {
            s.buffer = buffer;
            if (s.pending) {
                const p = s.pending;
                s.pending = null;
                sw.play(id, p.volume, p.mode);
            }
        }, () => { console.error('cannot decode sound ' + id); });
    };

    function startVoice(s, volume, loop) {
        const source = sw.audio.createBufferSource();
        source.buffer = s.buffer;
        source.loop = loop;
        const gain = sw.audio.createGain();
        gain.gain.value = volume / 100;
        source.connect(gain).connect(sw.audio.destination);
        const voice = { source, gain };
        source.onended = () => { s.voices.delete(voice); if (s.own === voice) s.own = null; };
        source.start();
        return voice;
    }

    function halt(voice) {
        if (!voice) return;
        try { voice.source.stop(); } catch (e) { /* never started */ }
    }

    // mode 0 play (restarts its own voice), 1 extra voice, 2 looped in its own voice
    sw.play = function (id, volume, mode) {
        const s = sw.sounds.get(id);
        if (!s) return;
        if (s.music || mode !== 1) {
            if (s.music && sw.music && sw.music !== id) sw.stop(sw.music);
            if (s.music) sw.music = id;
            if (!s.buffer) {
                // Still decoding: only what goes on (a loop, the music) is worth starting late.
                if (mode === 2 || s.music) s.pending = { volume, mode };
                return;
            }
            halt(s.own);
            s.own = startVoice(s, volume, mode === 2);
            return;
        }
        if (s.buffer) s.voices.add(startVoice(s, volume, false));
    };

    sw.setVolume = function (id, volume) {
        const s = sw.sounds.get(id);
        if (!s) return;
        if (s.own) s.own.gain.gain.value = volume / 100;
        if (s.pending) s.pending.volume = volume;
    };

    sw.stop = function (id) {
        const s = sw.sounds.get(id);
        if (!s) return;
        s.pending = null;
        halt(s.own);
        s.own = null;
        for (const v of s.voices) halt(v);
        s.voices.clear();
        if (sw.music === id) sw.music = 0;
    };

    sw.stopAll = function () {
        for (const id of sw.sounds.keys()) sw.stop(id);
        sw.sounds.clear();
        sw.music = 0;
    };

    // --- the data folder -------------------------------------------------------

    function sync(populate) {
        return new Promise((resolve) => FS.syncfs(populate, (err) => {
            if (err) console.error('data folder sync: ' + err);
            resolve(!err);
        }));
    }

    sw.mountData = async function (folder) {
        try {
            FS.mkdirTree(folder);
            FS.mount(IDBFS, {}, folder);
        } catch (e) {
            console.error('cannot mount the data folder: ' + e);
            return false;
        }
        // An fsync of a file in the folder waits for the store (the game
        // fsyncs every records and save file it writes), except while the
        // page is being hidden, when nothing asynchronous finishes.
        const syncfs = IDBFS.syncfs;
        IDBFS.syncfs = function (mount, populate, callback) {
            if (sw.hiding) return callback(null);
            return syncfs.apply(this, arguments);
        };
        const ok = await sync(true);
        sw.dataFolder = folder;
        const mine = (path) => path && path.startsWith(folder + '/');
        // Every change of a file in the folder marks it for the next flush.
        const watch = (name, paths) => {
            const original = FS[name];
            FS[name] = function (...args) {
                const result = original.apply(this, args);
                if (paths(args).some((p) => mine(typeof p === 'string' ? PATH_FS.resolve(p) : p))) sw.dirty = true;
                return result;
            };
        };
        watch('write', (a) => [a[0] && a[0].path]);
        watch('truncate', (a) => [a[0]]);
        watch('ftruncate', (a) => [FS.getStream(a[0]) && FS.getStream(a[0]).path]);
        watch('unlink', (a) => [a[0]]);
        watch('rename', (a) => [a[0], a[1]]);
        return ok;
    };

    // Called before each frame and pause: a file the game wrote is in the
    // browser's store before anything further is shown.
    sw.flushData = async function () {
        if (!sw.dataFolder || !sw.dirty) return;
        sw.dirty = false;
        await sync(false);
    };

    sw.report = function (state) {
        sw.state = state;
        if (typeof window !== 'undefined') window.swState = state;
    };

    sw.showPlayAgain = function () {
        const again = document.getElementById('again');
        if (again) again.hidden = false;
        sw.report('ended');
    };

    return sw;
})();
