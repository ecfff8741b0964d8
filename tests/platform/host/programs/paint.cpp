// Draws a page through the BIOS layer and shows each key it reads, for the
// terminal sessions of the tests. 'q' ends it; 'b' keeps changing cells
// without ever waiting; 's' runs a child that records the terminal's modes.
// With a file name argument it writes its pid there.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/host/terminal.h"

namespace {

uint16_t Segment() { return (BiosEquipment() & 0x30) == 0x30 ? 0xB000 : 0xB800; }

void Put(int row, int column, const char* text, uint8_t attr) {
    for (int i = 0; text[i]; ++i) {
        uint16_t at = static_cast<uint16_t>((row * 80 + column + i) * 2);
        VideoPoke(Segment(), at, static_cast<uint8_t>(text[i]));
        VideoPoke(Segment(), static_cast<uint16_t>(at + 1), attr);
    }
}

void Echo(const char* text) {
    while (*text) BiosConsoleEcho(static_cast<uint8_t>(*text++));
}

void Page() {
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) Put(row, column, " ", 0x17);
    Put(0, 0, "Terminal check", 0x1F);
    Put(2, 0, "\xDA\xC4\xC4\xBF \xD5\xCD\xCD\xB8", 0x1E);
    Put(3, 0, "\xC0\xC4\xC4\xD9 \xD4\xCD\xCD\xBE", 0x1E);
    for (int c = 0; c < 16; ++c) {
        char s[2] = {static_cast<char>('A' + c), 0};
        Put(5, c, s, static_cast<uint8_t>(c));                // foregrounds on black
        Put(6, c, s, static_cast<uint8_t>(c << 4 | 0x0F));    // backgrounds, blink bit on 8-15
    }
    for (int b = 0; b < 256; ++b) {
        char s[2] = {static_cast<char>(b), 0};
        if (b == 0) s[0] = ' ';
        Put(8 + b / 64, b % 64, s, 0x07);
    }
    Put(13, 0, "blink", 0x9E);
    Put(13, 6, "field", 0x70);
    BiosSetCursorType(6, 7);
    BiosSetCursorPos(20, 10);
}

// The last key on row 22, and every key so far on row 24.
void ShowKey(uint8_t ch, uint8_t scan) {
    static int logged;
    char line[32];
    snprintf(line, sizeof line, "key %3d %3d", ch, scan);
    Put(22, 0, line, 0x1F);
    int n = snprintf(line, sizeof line, "%d:%d ", ch, scan);
    if (logged + n <= 80) Put(24, logged, line, 0x1F);
    logged += n;
}

}  // namespace

int main(int argc, char** argv) {
    HostTerminalStart();
    if (argc > 1) {
        int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        char pid[16];
        int n = snprintf(pid, sizeof pid, "%d\n", static_cast<int>(getpid()));
        if (write(fd, pid, static_cast<size_t>(n)) < 0) return 1;
        close(fd);
    }
    Echo("Painting a test page\a\r\n");
    VideoClaim();
    Page();
    for (;;) {
        uint8_t ch = DosReadConsole();
        uint8_t scan = ch == 0 ? DosReadConsole() : 0;
        ShowKey(ch, scan);
        if (ch == 'q') break;
        if (ch == 's') {
            HostTerminalSuspend();
            if (system("stty -g > child-modes; echo child output") != 0) return 1;
            HostTerminalResume();
            Put(22, 20, "back from the child", 0x1F);
        }
        if (ch == 'b') {
            for (unsigned n = 0;; ++n) {
                char count[16];
                snprintf(count, sizeof count, "busy %10u", n);
                Put(23, 0, count, 0x1F);
            }
        }
    }
    BiosSetCursorPos(21, 0);
    HostTerminalFinish();
    return 0;
}
