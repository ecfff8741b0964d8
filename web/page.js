// The page: loads the emulator and the disks with a bar that shows how far,
// boots FreeDOS in v86 from the floppy with the release on C:, draws the
// text screen (screen.js) and gives the keys a browser or desktop may keep
// for itself as buttons.
import * as screen from "./screen.js";

// Scan codes (set 1) the buttons type: press, then release.
const KEYS = {
    f10: [0x44, 0xC4],
    esc: [0x01, 0x81],
    ctrlAltDel: [0x1D, 0x38, 0xE0, 0x53, 0xE0, 0xD3, 0xB8, 0x9D],
};
const MEMORY = 16 * 1024 * 1024;      // as the FreeDOS tests give QEMU
const VGA_MEMORY = 2 * 1024 * 1024;   // text mode needs 256 KB; v86 wants a power of two

const $ = (id) => document.getElementById(id);
const state = {site: null, emulator: null, vga: null, disk: null, started: false, error: null};

function say(text) {
    $("status").textContent = text;
}

function failed(text) {
    state.error = text;
    say(text);
    $("status").classList.add("error");
}

// A disk image from its sector runs (tools/web/webpage.py): each run's
// first sector and count, then its bytes, laid into a zeroed buffer.
function image(runs, size) {
    const disk = new Uint8Array(size);
    const view = new DataView(runs);
    for (let at = 0; at < runs.byteLength;) {
        const first = view.getUint32(at, true), count = view.getUint32(at + 4, true);
        disk.set(new Uint8Array(runs, at + 8, count * 512), first * 512);
        at += 8 + count * 512;
    }
    return disk.buffer;
}

// Fetches one asset and counts its bytes as they come; a disk image is
// inflated here, so that any static host can serve it, and the emulator's
// code is compiled while it arrives.
async function load(asset, counted) {
    const response = await fetch(asset.name);
    if (!response.ok) throw new Error(asset.name + ": " + response.status + " " + response.statusText);
    let body = response.body.pipeThrough(new TransformStream({
        transform(chunk, controller) {
            counted(chunk.byteLength);
            controller.enqueue(chunk);
        },
    }));
    if (asset.name.endsWith(".wasm")) {
        return WebAssembly.compileStreaming(new Response(body, {headers: {"Content-Type": "application/wasm"}}));
    }
    if (!asset.image) return new Response(body).arrayBuffer();
    return image(await new Response(body.pipeThrough(new DecompressionStream("gzip"))).arrayBuffer(),
                 asset.image);
}

async function loadAll(site) {
    const assets = site.assets.filter((a) => a.fetch !== false);
    const total = assets.reduce((n, a) => n + a.bytes, 0);
    let done = 0;
    const bar = $("loading");
    bar.max = total;
    const counted = (n) => {
        done += n;
        bar.value = Math.min(done, total);
    };
    const buffers = await Promise.all(assets.map((a) => load(a, counted)));
    return Object.fromEntries(assets.map((a, i) => [a.name, buffers[i]]));
}

function showNotice(site) {
    const f = site.floppy;
    $("floppy-path").textContent = f.path;
    $("floppy-sha256").textContent = f.sha256;
    $("floppy-notice").textContent = f.notice || "(no NOTICE.md beside the image)";
    $("release").textContent = site.release.map((r) => r.name + " (" + r.bytes.toLocaleString("en") + " bytes)").join(", ")
        + " from " + site.release_folder;
}

function drawLoop(canvas) {
    const context = canvas.getContext("2d");
    const image = context.createImageData(screen.WIDTH, screen.HEIGHT);
    const pixels = new Uint32Array(image.data.buffer);
    let last = null;
    const frame = () => {
        const now = screen.snapshot(state.vga);
        const rows = screen.draw(now, last, pixels);
        if (rows) {
            const top = rows[0] * screen.CELL_HEIGHT;
            context.putImageData(image, 0, 0, 0, top, screen.WIDTH, (rows[1] + 1) * screen.CELL_HEIGHT - top);
        }
        last = now;
        requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
}

function press(codes) {
    if (state.emulator) state.emulator.keyboard_send_scancodes(codes);
}

function downloadDisk() {
    if (!state.disk) return;
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([state.disk], {type: "application/octet-stream"}));
    link.download = "vantrell-c.img";
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

function wireButtons() {
    const buttons = {
        "key-f10": () => press(KEYS.f10),
        "key-esc": () => press(KEYS.esc),
        "key-reset": () => press(KEYS.ctrlAltDel),
        "download-c": downloadDisk,
    };
    for (const [id, act] of Object.entries(buttons)) {
        $(id).addEventListener("click", (e) => {
            act();
            // Keys typed next go to the PC, not to the button again.
            e.currentTarget.blur();
        });
    }
}

async function start() {
    wireButtons();
    const site = await (await fetch("site.json")).json();
    state.site = site;
    showNotice(site);
    say("Loading the emulator, the BIOS and the disks…");
    const files = await loadAll(site);
    performance.mark("vantrell-loaded");
    state.disk = files["c.runs.gz"];
    const wasm = files["v86.wasm"];
    const emulator = new V86({
        wasm_fn: async (imports) => (await WebAssembly.instantiate(wasm, imports)).exports,
        memory_size: MEMORY,
        vga_memory_size: VGA_MEMORY,
        bios: {buffer: files["bios.bin"]},
        vga_bios: {buffer: files["vgabios.bin"]},
        fda: {buffer: files["freedos.runs.gz"]},
        hda: {buffer: state.disk},
        autostart: true,
        disable_mouse: true,
        disable_speaker: true,
    });
    state.emulator = emulator;
    emulator.add_listener("emulator-started", () => {
        // The machine's devices exist from here on.
        state.vga = emulator.v86.cpu.devices.vga;
        performance.mark("vantrell-started");
        state.started = true;
        $("loading").hidden = true;
        for (const b of document.querySelectorAll("#controls button")) b.disabled = false;
        say("The PC is running: FreeDOS boots from A:, and its AUTOEXEC.BAT starts C:\\DOWNLOAD\\VE170DO.EXE.");
        drawLoop($("screen"));
    });
}

// For the tests and the benchmark: what the page knows.
window.vantrell = {
    state,
    rows: () => (state.vga ? screen.rows(state.vga) : null),
    cursor: () => state.vga && {address: state.vga.cursor_address - state.vga.start_address,
                                start: state.vga.cursor_scanline_start, end: state.vga.cursor_scanline_end},
};

start().catch((e) => failed("The page could not start: " + e.message));
