// Headless Chromium through playwright-core, for the page's tests and its
// benchmark: the browser found on PATH (or named by VANTRELL_CHROMIUM), a
// fresh profile for every launch, no traffic of its own. Run as a program
// it prints the browser's path, or why there is none (exit code 1).
//
//   browser.mjs
import {createRequire} from "node:module";
import {accessSync, constants} from "node:fs";
import path from "node:path";
import {pathToFileURL} from "node:url";
import {cliArgs} from "./cli.mjs";

export const CHROMIUM_VARIABLE = "VANTRELL_CHROMIUM";
const NAMES = ["chromium", "chromium-browser", "google-chrome-stable", "google-chrome"];
const FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync"];

function executable(p) {
    try {
        accessSync(p, constants.X_OK);
        return true;
    } catch {
        return false;
    }
}

// The browser's path, or null with the reason.
export function findChromium() {
    const named = process.env[CHROMIUM_VARIABLE];
    if (named) {
        return executable(named) ? [named, null]
            : [null, `${CHROMIUM_VARIABLE} names ${named}, which is not an executable`];
    }
    for (const dir of (process.env.PATH || "").split(":")) {
        for (const name of NAMES) {
            const p = path.join(dir || ".", name);
            if (executable(p)) return [p, null];
        }
    }
    return [null, `no Chromium on PATH (${NAMES.join(", ")}); set ${CHROMIUM_VARIABLE} or install chromium`];
}

// playwright-core from the page's node_modules (make web's npm ci).
export function playwright(modules) {
    return createRequire(path.resolve(modules, "index.js"))("playwright-core");
}

// A fresh browser. Playwright gives each launch a new empty profile and,
// unless the sandbox is asked for, passes --no-sandbox: Chromium will not
// start as root with its sandbox, so only root goes without.
export async function launch(modules) {
    const [chromium, reason] = findChromium();
    if (!chromium) throw new Error(reason);
    return playwright(modules).chromium.launch({
        executablePath: chromium,
        headless: true,
        args: FLAGS,
        chromiumSandbox: process.getuid?.() !== 0,
    });
}

// Run as a program: prints the browser's path, or the reason there is none
// (exit status 1), for the Python side of the tests.
if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
    cliArgs(import.meta.url, 0, 0);
    const [found, reason] = findChromium();
    console.log(found || reason);
    process.exitCode = found ? 0 : 1;
}
