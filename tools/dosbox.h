// DOS programs for vtcmd: run in a headless DOSBox with the stand-in's drives.
#pragma once
#include <stddef.h>
#include <string>
#include <vector>

// An MZ (or ZM) executable, or a .COM file (a script was told apart before).
bool IsDosProgram(const std::string& path, const char* head, size_t n);

// Runs the DOS program at the host path `program` in DOSBox: each mapped
// drive but Z: mounted as its letter, the current drive and folder set, a DOS
// PATH passed on, standard input (a file) and output carried through files.
// Waits and gives back its errorlevel; 127 when DOSBox is not installed
// (`hostPath` is where to look) or the program lies on no drive it can mount.
int RunInDosBox(const std::string& program, const std::vector<std::string>& args,
                const std::string& hostPath);
