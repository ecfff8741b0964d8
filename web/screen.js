// The emulated VGA's text screen drawn as the project's pictures show it
// (tools/screenshot.py): 80x25 cells of 9x16 pixels, the glyphs from the
// font in plane 2, C0h-DFh carrying their eighth column into the ninth, the
// colours through the attribute palette and the DAC at full VGA levels, the
// cursor steady on the scan lines the CRTC gives it. Blinking is off: bit 7
// of an attribute shows nothing.
export const COLS = 80;
export const ROWS = 25;
export const CELL_WIDTH = 9;
export const CELL_HEIGHT = 16;
export const WIDTH = COLS * CELL_WIDTH;
export const HEIGHT = ROWS * CELL_HEIGHT;

const FONT_BLOCK = [0, 2, 4, 6, 1, 3, 5, 7];   // map select value -> 8 KB block in plane 2
const GLYPH_BYTES = 32;

// A DAC entry of 6 bits a primary as a VGA puts it out: 0, 21, 42, 63 give
// 0, 85, 170, 255. v86 keeps each primary widened to 8 bits; its top six
// are the register's value.
function fullLevel(primary8) {
    return Math.round((primary8 >> 2) * 255 / 63);
}

function rgba(vga, index) {
    const rgb = vga.vga256_palette[vga.dac_mask & vga.dac_map[index]];
    const r = fullLevel(rgb >> 16 & 255), g = fullLevel(rgb >> 8 & 255), b = fullLevel(rgb & 255);
    return (255 << 24 | b << 16 | g << 8 | r) >>> 0;   // ImageData's byte order, little-endian
}

function fontBlocks(vga) {
    const select = vga.character_map_select;
    const a = (select & 12) >> 2 | (select & 32) >> 3;
    const b = select & 3 | (select & 16) >> 2;
    return [FONT_BLOCK[a] * 8192, FONT_BLOCK[b] * 8192];
}

// The cell under the cursor and its scan lines, or null when it is hidden.
function cursor(vga) {
    const start = vga.cursor_scanline_start, end = vga.cursor_scanline_end & 31;
    const at = vga.cursor_address - vga.start_address;
    if (start & 32 || (start & 31) > end || at < 0 || at >= COLS * ROWS) return null;
    return {row: Math.floor(at / COLS), col: at % COLS, first: start & 31,
            last: Math.min(end, CELL_HEIGHT - 1)};
}

// The screen's state in one array: cells and attributes, the cursor, then
// what every cell depends on (font selection, mode, palette, both fonts).
// draw() reads nothing else, so equal arrays draw equal pictures.
const CELL_WORDS = COLS * ROWS / 2;                  // two bytes a cell
const CURSOR = CELL_WORDS, SELECT = CURSOR + 1, GRAPHICAL = CURSOR + 2, PALETTE = CURSOR + 4;
const FONT_A = PALETTE + 16, FONT_B = FONT_A + 2048; // words: 8 KB a font block
const SNAPSHOT_WORDS = FONT_B + 2048;
const HIDDEN = 0xFFFFFFFF;

export function snapshot(vga) {
    const base = vga.start_address << 1;
    const [blockA, blockB] = fontBlocks(vga);
    const out = new Uint32Array(SNAPSHOT_WORDS);
    const bytes = new Uint8Array(out.buffer);
    bytes.set(vga.vga_memory.subarray(base, base + CELL_WORDS * 2 * 2));
    const c = cursor(vga);
    out[CURSOR] = c ? c.row << 24 | c.col << 16 | c.first << 8 | c.last : HIDDEN;
    out[SELECT] = blockA !== blockB ? 1 : 0;
    out[GRAPHICAL] = vga.graphical_mode ? 1 : 0;
    for (let i = 0; i < 16; i++) out[PALETTE + i] = rgba(vga, i);
    bytes.set(vga.plane2.subarray(blockA, blockA + 8192), FONT_A * 4);
    bytes.set(vga.plane2.subarray(blockB, blockB + 8192), FONT_B * 4);
    return out;
}

function drawCell(now, pixels, row, col) {
    const bytes = new Uint8Array(now.buffer);
    const at = (row * COLS + col) * 2;
    const code = bytes[at], attr = bytes[at + 1];
    // With two fonts, attribute bit 3 picks the font instead of brightness.
    const twoFonts = now[SELECT] === 1;
    const glyph = (!twoFonts || attr & 8 ? FONT_A : FONT_B) * 4 + code * GLYPH_BYTES;
    const fg = now[PALETTE + (twoFonts ? attr & 7 : attr & 15)], bg = now[PALETTE + (attr >> 4 & 7)];
    const lineGraphics = code >= 0xC0 && code <= 0xDF;
    const c = now[CURSOR];
    const isCursor = c !== HIDDEN && c >>> 24 === row && (c >> 16 & 255) === col;
    let p = row * CELL_HEIGHT * WIDTH + col * CELL_WIDTH;
    for (let y = 0; y < CELL_HEIGHT; y++, p += WIDTH) {
        if (isCursor && y >= (c >> 8 & 255) && y <= (c & 255)) {
            pixels.fill(fg, p, p + CELL_WIDTH);
            continue;
        }
        const bits = bytes[glyph + y];
        for (let x = 0; x < 8; x++) pixels[p + x] = bits & 0x80 >> x ? fg : bg;
        pixels[p + 8] = lineGraphics && bits & 1 ? fg : bg;
    }
}

// Draws the snapshot NOW into pixels (a Uint32Array of WIDTH x HEIGHT) that
// hold the picture of LAST (or null): only the cells that changed. Returns
// the rows drawn as [first, last], or null when nothing changed.
export function draw(now, last, pixels) {
    let whole = !last;
    for (let i = SELECT; !whole && i < SNAPSHOT_WORDS; i++) whole = now[i] !== last[i];
    if (now[GRAPHICAL]) {
        if (whole) pixels.fill(0xFF000000);
        return whole ? [0, ROWS - 1] : null;
    }
    const cells = new Uint16Array(now.buffer, 0, COLS * ROWS);
    const before = last && new Uint16Array(last.buffer, 0, COLS * ROWS);
    const moved = !whole && now[CURSOR] !== last[CURSOR];
    const cursorCell = (c) => (c === HIDDEN ? -1 : (c >>> 24) * COLS + (c >> 16 & 255));
    let first = ROWS, lastRow = -1;
    for (let i = 0; i < COLS * ROWS; i++) {
        if (whole || cells[i] !== before[i]
            || moved && (i === cursorCell(now[CURSOR]) || i === cursorCell(last[CURSOR]))) {
            const row = Math.floor(i / COLS);
            drawCell(now, pixels, row, i % COLS);
            first = Math.min(first, row);
            lastRow = Math.max(lastRow, row);
        }
    }
    return lastRow < 0 ? null : [first, lastRow];
}

// The rows as text (code page 437 as Unicode), for the page's own checks
// and for tests.
const CP437_HIGH = "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐" +
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

export function rows(vga) {
    const memory = vga.vga_memory, base = vga.start_address << 1;
    const out = [];
    for (let row = 0; row < ROWS; row++) {
        let line = "";
        for (let col = 0; col < COLS; col++) {
            const code = memory[base + (row * COLS + col) * 2];
            line += code < 32 ? " " : code < 128 ? String.fromCharCode(code) : CP437_HIGH[code - 128];
        }
        out.push(line);
    }
    return out;
}
