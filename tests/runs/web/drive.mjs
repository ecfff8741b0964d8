// Drives the served page in headless Chromium with real key events and the
// page's buttons, and writes what it saw into OUT/result.json, with the C:
// disk images the page's download button gave after each run:
//
//   drive.mjs MODULES URL OUT PICTURES    (PICTURES: docs/screens)
//
// Three machines side by side: a fresh install through every page, then the
// restart button and an upgrade over it; Esc on the terms page; and the
// archive's location typed over, then cancelled.
import {writeFileSync} from "node:fs";
import path from "node:path";
import {launch} from "../../../tools/web/browser.mjs";
import {cliArgs} from "../../../tools/web/cli.mjs";
import {anywhere, compareWithPicture, cursorAt, directory, downloadDisk, freshInstall, has, location,
        open, prompt, terms, type, waitFor, welcome} from "./session.mjs";

const [modules, url, out, pictures] = cliArgs(import.meta.url, 4, 4);

async function installAndUpgrade(browser) {
    const log = [], seen = {};
    const [page, started] = await open(browser, url, log);
    const fresh = await freshInstall(page, started, async () => {
        seen.pixels = await compareWithPicture(page, path.join(pictures, "welcome.png"));
        seen.notice = await page.textContent("#floppy-notice");
    });
    const r = {...seen, log, pages: fresh.pages, welcome_ms: fresh.welcome_ms,
               installed_ms: fresh.installed_ms, fresh_screen: fresh.screen};
    r.fresh_disk = await downloadDisk(page, out, "fresh.img");

    await page.click("#key-reset");           // the restart: AUTOEXEC.BAT runs the installer again
    await waitFor(page, "the welcome page after the restart", welcome);
    r.pages.push("welcome again");
    await page.keyboard.press("Enter");
    await waitFor(page, "the terms page of the upgrade", terms);
    await type(page, "agree\r");
    await waitFor(page, "the location page of the upgrade", location);
    await page.click("#key-esc");             // no integrity test this time
    await waitFor(page, "the directory page of the upgrade",
                  (v) => directory(v) && has(v, 17, "C:\\VT"));
    r.pages.push("upgrade directory");
    await page.click("#key-f10");
    const s = await waitFor(page, "the prompt after the upgrade", (v) => prompt(v) && anywhere(v, "Upgrade to 1.70"));
    r.upgrade_screen = s.rows;
    r.upgrade_disk = await downloadDisk(page, out, "upgraded.img");
    await page.close();
    return r;
}

// A machine of its own up to the terms page, the welcome page left with KEY.
async function toTerms(browser, key, r) {
    const [page] = await open(browser, url, r.log);
    await waitFor(page, "the welcome page", welcome);
    await page.keyboard.press(key);
    await waitFor(page, "the terms page", terms);
    return page;
}

async function untilCancelled(page, r) {
    const s = await waitFor(page, "the prompt after the cancel", (v) => prompt(v) && anywhere(v, "cancelled"));
    r.screen = s.rows;
}

async function cancelOnTerms(browser) {
    const r = {log: []};
    const page = await toTerms(browser, "KeyX", r);
    await type(page, "AGR");
    await page.keyboard.press("Escape");
    await untilCancelled(page, r);
    r.disk = await downloadDisk(page, out, "cancelled.img");
    await page.close();
    return r;
}

// The archive's location typed over, as docs/screens/location-edit.png
// shows it, then Esc (no test) and Esc on the directory page: cancelled.
async function editLocation(browser) {
    const r = {log: []};
    const page = await toTerms(browser, "Enter", r);
    await type(page, "AGREE\r");
    await waitFor(page, "the archive location page", location);
    await type(page, "D:\\NET\\FILES");
    await waitFor(page, "the new location", (v) => has(v, 17, "D:\\NET\\FILES") && cursorAt(v, [17, 24]));
    r.pixels = await compareWithPicture(page, path.join(pictures, "location-edit.png"));
    await page.keyboard.press("Escape");
    await waitFor(page, "the directory page", directory);
    await page.keyboard.press("Escape");
    await untilCancelled(page, r);
    await page.close();
    return r;
}

const browser = await launch(modules);
const result = {};
try {
    const runs = {install: installAndUpgrade, cancel: cancelOnTerms, location: editLocation};
    const ended = await Promise.allSettled(Object.values(runs).map((run) => run(browser)));
    for (const [name, settled] of Object.keys(runs).map((n, i) => [n, ended[i]])) {
        result[name] = settled.status === "fulfilled" ? settled.value : {error: String(settled.reason.stack || settled.reason)};
    }
} finally {
    await browser.close();
}
writeFileSync(path.join(out, "result.json"), JSON.stringify(result, null, 1));
