// What a Linux user is told on standard error at the end of a run: after a
// refusal its cause on the host and what to do about it, and after an
// unattended installation where it went. The console lines stay as DOS has them.
#pragma once
#include <stdint.h>
#include "platform/text.h"

void AdviceFileDated();            // an extracted file got the release date
void AdviceEscRead(const char* page);   // an Esc was read on this page (an unattended cancel names it)
// The core's RunEnd, its last line and the directory's total, from DosRunEnds.
void AdviceRunEnds(uint8_t end, const Text& line, int32_t directoryTotal);
// From DosExit, once the terminal is given back; release: the host path of the
// running release file, or null.
void AdviseAtExit(uint8_t code, const char* release);
