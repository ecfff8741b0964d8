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

// The screen's state in one array: cells and attributes, cursor, palette,
// fonts. Equal arrays draw equal pictures.
export function snapshot(vga) {
    const cells = COLS * ROWS * 2, words = cells / 4;
    const base = vga.start_address << 1;
    const [blockA, blockB] = fontBlocks(vga);
    const out = new Uint32Array(words + 4 + 16 + 2 * 2048);
    const bytes = new Uint8Array(out.buffer);
    bytes.set(vga.vga_memory.subarray(base, base + cells));
    const c = cursor(vga);
    out[words] = c ? c.row << 24 | c.col << 16 | c.first << 8 | c.last : 0xFFFFFFFF;
    out[words + 1] = vga.character_map_select;
    out[words + 2] = vga.graphical_mode ? 1 : 0;
    for (let i = 0; i < 16; i++) out[words + 4 + i] = rgba(vga, i);
    bytes.set(vga.plane2.subarray(blockA, blockA + 8192), (words + 20) * 4);
    bytes.set(vga.plane2.subarray(blockB, blockB + 8192), (words + 20) * 4 + 8192);
    return out;
}

// Draws the screen into pixels, a Uint32Array of WIDTH x HEIGHT.
export function draw(vga, pixels) {
    if (vga.graphical_mode) {
        pixels.fill(0xFF000000);
        return;
    }
    const memory = vga.vga_memory, font = vga.plane2;
    const base = vga.start_address << 1;
    const [blockA, blockB] = fontBlocks(vga);
    const twoFonts = blockA !== blockB;
    const colours = [];
    for (let i = 0; i < 16; i++) colours.push(rgba(vga, i));
    const shown = cursor(vga);
    for (let row = 0; row < ROWS; row++) {
        for (let col = 0; col < COLS; col++) {
            const at = base + (row * COLS + col) * 2;
            const code = memory[at], attr = memory[at + 1];
            // With two fonts, attribute bit 3 picks the font instead of brightness.
            const block = !twoFonts || attr & 8 ? blockA : blockB;
            const fg = colours[twoFonts ? attr & 7 : attr & 15], bg = colours[attr >> 4 & 7];
            const lineGraphics = code >= 0xC0 && code <= 0xDF;
            const glyph = block + code * GLYPH_BYTES;
            const isCursor = shown && shown.row === row && shown.col === col;
            let p = row * CELL_HEIGHT * WIDTH + col * CELL_WIDTH;
            for (let y = 0; y < CELL_HEIGHT; y++, p += WIDTH) {
                if (isCursor && y >= shown.first && y <= shown.last) {
                    pixels.fill(fg, p, p + CELL_WIDTH);
                    continue;
                }
                const bits = font[glyph + y];
                for (let x = 0; x < 8; x++) pixels[p + x] = bits & 0x80 >> x ? fg : bg;
                pixels[p + 8] = lineGraphics && bits & 1 ? fg : bg;
            }
        }
    }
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
