/*
 * Shared command-line handling for the tools. CliParse walks argv once, gathers known flags as
 * bits and moves the operands to the front; help, version and bad options end the process from
 * inside it, with misuse giving status 2.
 */
#include "tools/cli.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#ifndef VANTRELL_VERSION
#error "VANTRELL_VERSION comes from the file VERSION (CMake passes it)"
#endif

void CliPrintVersion(const char* name, FILE* to) {
    fprintf(to, "%s (Vantrell installer) %s\n", name, VANTRELL_VERSION);
}

int CliMisuse(const char* name, const char* format, ...) {
    va_list args;
    va_start(args, format);
    fprintf(stderr, "%s: ", name);
    vfprintf(stderr, format, args);
    va_end(args);
    fprintf(stderr, "\nTry '%s --help' for more information.\n", name);
    return 2;
}

/* The index becomes the bit number in CliParse. The list ends with a null pointer and may itself
   be null. */
static int FlagIndex(const CliTool* tool, const char* arg) {
    for (int i = 0; tool->flags && tool->flags[i]; ++i)
        if (strcmp(tool->flags[i], arg) == 0) return i;
    return -1;
}

int CliParse(const CliTool* tool, int argc, char** argv, unsigned* given) {
    int operands = 0, options = 1;
    *given = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        /* A lone "-" counts as an operand. */
        int isOption = options && arg[0] == '-' && arg[1] != 0;
        if (isOption && strcmp(arg, "--") == 0) {
            options = 0;
            continue;
        }
        if (!isOption) {
            /* Writing in place is possible because operands never overtake i: {t, -q, a, b}
               becomes a, b in slots 1 and 2. */
            argv[1 + operands++] = argv[i];
            if (tool->optionsEndAtOperand) options = 0;
            continue;
        }
        if (strcmp(arg, "--help") == 0) {
            tool->usage(stdout);
            /* Flushing first turns a failed write into status 1. */
            exit(fflush(stdout) == 0 ? 0 : 1);
        }
        if (strcmp(arg, "--version") == 0) {
            CliPrintVersion(tool->name, stdout);
            exit(fflush(stdout) == 0 ? 0 : 1);
        }
        int flag = FlagIndex(tool, arg);
        if (flag >= 0) {
            *given |= 1u << flag;
            continue;
        }
        if (arg[1] == '-') exit(CliMisuse(tool->name, "unrecognized option '%s'", arg));
        exit(CliMisuse(tool->name, "invalid option -- '%c'", arg[1]));
    }
    argv[1 + operands] = NULL;
    return operands;
}
