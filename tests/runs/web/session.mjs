// The served page in headless Chromium as its tests and its benchmark use
// it: the screen read back through the page, the installer's pages told
// apart as the FreeDOS tests tell them, keys typed as real key events.
import {readFileSync} from "node:fs";
import path from "node:path";

export const SETTLE_MS = 300;       // a page is ready once its screen has not changed this long
const STEP_TIMEOUT_MS = 120000;
const TERMS_FIELD = [21, 62], DIR_FIELD = [17, 12];   // where each editor puts the cursor

// Characters as the keys of a US keyboard: v86 takes KeyboardEvent.code,
// so capitals and ':' need Shift held with their key.
function keysOf(text) {
    return [...text].map((c) => {
        if (/[a-z]/.test(c)) return "Key" + c.toUpperCase();
        if (/[A-Z]/.test(c)) return "Shift+Key" + c;
        if (/[0-9]/.test(c)) return "Digit" + c;
        const key = {":": "Shift+Semicolon", "\\": "Backslash", ".": "Period", " ": "Space", "\r": "Enter"}[c];
        if (!key) throw new Error(`no key for ${JSON.stringify(c)}`);
        return key;
    });
}

export async function type(page, text) {
    for (const key of keysOf(text)) await page.keyboard.press(key, {delay: 30});
}

export async function view(page) {
    return page.evaluate(() => {
        const v = window.vantrell;
        return {rows: v.rows(), cursor: v.cursor(), error: v.state.error};
    });
}

export const has = (s, row, text) => s.rows && s.rows[row].includes(text);
export const anywhere = (s, text) => s.rows && s.rows.some((r) => r.includes(text));

// The cursor shown in a field's first cell: the page's editor takes keys.
export function cursorAt(s, [row, col]) {
    const c = s.cursor;
    return c && !(c.start & 0x20) && (c.start & 31) <= (c.end & 31)
        && c.address === row * 80 + col;
}

// The DOS prompt on the cursor's row: the batch (and VT) ended.
export function prompt(s) {
    const c = s.cursor;
    if (!c || c.address < 0) return false;
    const line = s.rows[Math.floor(c.address / 80)] || "";
    return /^[A-Z]:\\[^>]*>\s*$/.test(line.slice(0, c.address % 80 + 1).trimEnd() + " ");
}

export async function waitFor(page, what, ready) {
    const deadline = Date.now() + STEP_TIMEOUT_MS;
    let last = null, since = 0;
    for (;;) {
        const s = await view(page);
        if (s.error) throw new Error(`the page failed while waiting for ${what}: ${s.error}`);
        const key = JSON.stringify(s);
        if (key !== last) {
            last = key;
            since = Date.now();
        } else if (s.rows && ready(s) && Date.now() - since >= SETTLE_MS) {
            return s;
        }
        if (Date.now() > deadline) {
            throw new Error(`no ${what} after ${STEP_TIMEOUT_MS / 1000} s; the screen:\n`
                            + (s.rows ? s.rows.join("\n") : "(none)") + "\ncursor: " + JSON.stringify(s.cursor));
        }
        await page.waitForTimeout(50);
    }
}

export const welcome = (s) => has(s, 24, "Press any key to begin installation procedure")
    && has(s, 17, "All rights reserved");
export const terms = (s) => has(s, 0, "AGREEMENT: ESC-Cancel") && cursorAt(s, TERMS_FIELD);
export const location = (s) => has(s, 0, "INTEGRITY TEST: F10-Perform test") && cursorAt(s, DIR_FIELD);
export const directory = (s) => has(s, 15, "DIRECTORY TO INSTALL VANTRELL") && cursorAt(s, DIR_FIELD);

// The drawn canvas against a picture, pixel by pixel: how many differ, the
// first, and the cells (with their scan lines) where they are.
export async function compareWithPicture(page, reference) {
    return page.evaluate(async (data) => {
        const picture = new Image();
        picture.src = "data:image/png;base64," + data;
        await picture.decode();
        const canvas = document.getElementById("screen");
        const scratch = new OffscreenCanvas(picture.width, picture.height);
        const context = scratch.getContext("2d");
        context.drawImage(picture, 0, 0);
        const want = context.getImageData(0, 0, picture.width, picture.height).data;
        const got = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        let differing = 0, first = null;
        const cells = {};    // "row,column": the cell's scan lines that differ
        if (canvas.width !== picture.width || canvas.height !== picture.height) {
            return {size: [canvas.width, canvas.height], want: [picture.width, picture.height]};
        }
        for (let i = 0; i < want.length; i += 4) {
            if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) {
                const x = i / 4 % picture.width, y = Math.floor(i / 4 / picture.width);
                if (!first) first = {x, y, want: [...want.slice(i, i + 3)], got: [...got.slice(i, i + 3)]};
                differing++;
                const cell = Math.floor(y / 16) + "," + Math.floor(x / 9);
                if (Object.keys(cells).length < 20 || cell in cells) {
                    cells[cell] = cells[cell] || [];
                    if (!cells[cell].includes(y % 16)) cells[cell].push(y % 16);
                }
            }
        }
        return {differing, first, cells};
    }, readFileSync(reference).toString("base64"));
}

export async function downloadDisk(page, out, name) {
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download-c")]);
    const file = path.join(out, name);
    await download.saveAs(file);
    return file;
}

export async function open(browser, url, log) {
    const page = await browser.newPage({acceptDownloads: true});
    page.on("pageerror", (e) => log.push("page error: " + e.message));
    const started = Date.now();
    await page.goto(url);
    return [page, started];
}


// A fresh install from the welcome page on: any key, AGREE, F10 for the
// integrity test, C:\VT and F10; done once the shell has run VT. Returns
// the pages reached, the times after STARTED (load) and the last screen;
// onWelcome looks at the welcome page before the key.
export async function freshInstall(page, started, onWelcome = async () => {}) {
    const r = {pages: []};
    await waitFor(page, "the welcome page", welcome);
    r.welcome_ms = Date.now() - started - SETTLE_MS;
    r.pages.push("welcome");
    await onWelcome();
    await page.keyboard.press("Space");
    await waitFor(page, "the terms page", terms);
    r.pages.push("terms");
    await type(page, "AGREE\r");
    await waitFor(page, "the archive location page", location);
    r.pages.push("location");
    await page.keyboard.press("F10");          // the integrity test, then the directory
    await waitFor(page, "the directory page", directory);
    r.pages.push("directory");
    await type(page, "C:\\VT");
    await page.keyboard.press("F10");
    const s = await waitFor(page, "the prompt after the installation",
                            (v) => prompt(v) && anywhere(v, "is running in"));
    r.installed_ms = Date.now() - started - SETTLE_MS;
    r.screen = s.rows;
    return r;
}
