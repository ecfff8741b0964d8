// DOS's console input on the host: function 07h and the BIOS key-waiting
// test. They decide when the screen is brought up to date and kept, how long
// to wait, and when a run without more keys stops; the keys themselves come
// from the key sources (keyboard.cpp) through the BIOS ring.
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/host/advice.h"
#include "platform/host/host.h"
#include "platform/host/keyboard.h"
#include "platform/host/terminal.h"
#include "platform/keyring.h"

namespace {

enum {
    RepeatWaitMs = 20,   // key-waiting tests after the first sleep this long at most
    IdleWaitMs = 250,    // a read with nothing typed wakes this often
    PatientTests = 8,    // empty key-waiting tests before a pipe's next key comes
};

uint8_t EmptyTests;        // key-waiting tests in a row that found nothing
int16_t SecondHalf = -1;   // the scan code function 07h still owes after a 0

// The notice hides the page: keys wait, but Esc or Ctrl+C ends the run as a
// cancel does. The user cannot see which page Esc would act on, nor tell the
// run apart from a hung one, so the way out is the cancel itself.
void Hold(int waitMs) {
    if (!KeyboardHold(waitMs)) return;
    if (DosCancel) DosCancel();
    DosExit(0);
}

// A run without more keys gives up, exit 200.
[[noreturn]] void OutOfKeys() {
    TerminalOutOfKeys();
    DosExit(200);
}

}  // namespace

void HostKeyboardReset() {
    KeyboardReset();
    EmptyTests = 0;
    SecondHalf = -1;
}

void HostSetKeys(const void* bytes, size_t n) {
    HostKeyboardReset();
    KeyboardGive(bytes, n);
}

// Only a terminal's keys can be seen while the installer works; a pipe's
// come when a page asks for them. The caller stops at once.
bool DosBreakSeen() { return KeyboardBreakTyped(); }

// A pipe hands its keys over like a patient typist: a "discard typeahead"
// loop finds nothing, a "wait for any key" loop gets its key after a while.
bool BiosKeyWaiting() {
    // A first test finds the page still being drawn ("discard what was typed
    // ahead" comes mid-page); the screen is brought up to date before waiting.
    if (EmptyTests) TerminalFlush();
    if (KeyboardAtTerminal()) {
        TerminalRaw();
        if (TerminalKeysHeld()) {   // no key until the page can be seen
            Hold(EmptyTests ? RepeatWaitMs : 0);
            EmptyTests = 1;
            return false;
        }
        KeyboardPump(EmptyTests ? RepeatWaitMs : 0, true);
    }
    if (!RingEmpty()) {
        EmptyTests = 0;
        return true;
    }
    TerminalShot();
    if (EmptyTests < 255) ++EmptyTests;
    if (EmptyTests < PatientTests) return false;
    if (KeyboardAtTerminal()) {
        if (KeyboardEnded()) OutOfKeys();
        return false;
    }
    EmptyTests = 0;
    if (!KeyboardFeedOne()) OutOfKeys();
    return true;
}

uint8_t DosReadConsole() {
    EmptyTests = 0;
    if (SecondHalf >= 0) {
        uint8_t scan = static_cast<uint8_t>(SecondHalf);
        SecondHalf = -1;
        return scan;
    }
    TerminalFlush();
    if (RingEmpty()) TerminalShot();
    if (KeyboardAtTerminal()) {
        TerminalRaw();
        while (RingEmpty() || TerminalKeysHeld()) {
            if (KeyboardEnded()) OutOfKeys();
            if (TerminalKeysHeld()) Hold(IdleWaitMs);
            else KeyboardPump(IdleWaitMs, true);
            TerminalFlush();   // a resize wants its repaint while we wait
        }
    } else if (RingEmpty() && !KeyboardFeedOne()) {
        OutOfKeys();
    }
    uint8_t ch, scan;
    RingPop(ch, scan);
    if (ch == 27) AdviceEscRead(TerminalPageName());
    if (ch == 0) SecondHalf = scan;
    return ch;
}
