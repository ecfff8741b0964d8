/* Runs a program with its standard input from a file and prints the peak
 * resident set of that process in KiB (the helper's own small image, which
 * the child starts from, is included).
 *
 *   vt_peak_rss INPUT PROGRAM [ARGUMENT...]
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/cli.h"

static void Usage(FILE* to) {
    fprintf(to,
            "usage: vt_peak_rss INPUT PROGRAM [ARGUMENT...]\n"
            "Runs PROGRAM with standard input from INPUT and prints its peak resident\n"
            "set in KiB and its exit code.\n"
            "  --help     print this help and exit\n"
            "  --version  print the version and exit\n");
}

int main(int argc, char** argv) {
    const CliTool tool = {"vt_peak_rss", Usage, NULL, 1};
    unsigned given = 0;
    int operands = CliParse(&tool, argc, argv, &given);
    if (operands < 2) return CliMisuse("vt_peak_rss", "missing operand");
    int in = open(argv[1], O_RDONLY);
    if (in < 0) {
        perror(argv[1]);
        return 2;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in, 0);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status;
    struct rusage usage;
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return 2;
    printf("%ld %d\n", usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
