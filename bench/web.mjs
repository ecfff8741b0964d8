// Times the served page in headless Chromium, each run in a fresh browser
// context (empty cache): from the start of the page load to the welcome
// page, and to a finished fresh install (the shell has run VT), and the
// bytes the page's load transferred. Prints one JSON line a run.
//
//   web.mjs MODULES URL RUNS
import {launch} from "../tools/web/browser.mjs";
import {cliArgs} from "../tools/web/cli.mjs";
import {freshInstall, open} from "../tests/runs/web/session.mjs";

const [modules, url, runs] = cliArgs(import.meta.url, 3, 3);
const browser = await launch(modules);
try {
    for (let i = 0; i < Number(runs); i++) {
        const context = await browser.newContext();
        const log = [];
        const [page, started] = await open(context, url, log);
        const r = await freshInstall(page, started);
        r.transferred = await page.evaluate(() =>
            performance.getEntriesByType("navigation").concat(performance.getEntriesByType("resource"))
                .reduce((n, e) => n + e.transferSize, 0));
        // The page's own marks: everything loaded, the emulator started.
        Object.assign(r, await page.evaluate(() => Object.fromEntries(
            performance.getEntriesByType("mark").map((m) => [m.name.replace("vantrell-", "") + "_ms",
                                                            m.startTime]))));
        r.log = log;
        delete r.screen;
        console.log(JSON.stringify(r));
        await context.close();
    }
} finally {
    await browser.close();
}
