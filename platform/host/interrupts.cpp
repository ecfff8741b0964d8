// The stand-in has no interrupts: keys reach the ring only between the
// installer's own calls, so there is nothing to hold off.
#include "platform/bios.h"

uint16_t BiosHoldInterrupts() { return 0; }
void BiosResumeInterrupts(uint16_t) {}
