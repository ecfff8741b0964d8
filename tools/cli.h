/* The GNU command-line conventions every tool follows: --help (usage on
 * standard output) and --version answered with exit code 0, an unknown
 * option or a wrong operand as one line and a hint on standard error with
 * exit code 2, before anything is created. */
#pragma once
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    const char* name;                /* the tool's name in its messages */
    void (*usage)(FILE* to);         /* the --help text */
    const char* const* flags;        /* the options it takes, NULL-terminated, or NULL */
    int optionsEndAtOperand;         /* the first operand starts a command line of its own */
} CliTool;

/* Answers --help and --version (exit 0) and refuses other options (exit 2);
 * "--" ends the options. Moves the operands to argv[1...] in their order and
 * returns their count; *given gets bit i for flags[i]. */
int CliParse(const CliTool* tool, int argc, char** argv, unsigned* given);

/* "NAME: message" and the hint to --help on standard error; returns 2. */
int CliMisuse(const char* name, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

/* The one-line answer to --version. */
void CliPrintVersion(const char* name, FILE* to);

#ifdef __cplusplus
}
#endif
