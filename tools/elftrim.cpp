// elftrim IMAGE: drops what follows the last loaded segment of a 64-bit ELF
// executable (the section headers and the names of the sections). The kernel
// and the dynamic loader read only the program headers, and every byte the
// installer image saves is room below the release directory.
#include <elf.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/cli.h"

static int Fail(const char* image, const char* why) {
    fprintf(stderr, "elftrim: %s: %s\n", image, why);
    return 1;
}

static void Usage(FILE* to) {
    fprintf(to,
            "usage: elftrim IMAGE\n"
            "Cuts the section headers and what else follows the last loaded segment\n"
            "from a 64-bit ELF executable, in place.\n"
            "  --help     print this help and exit\n"
            "  --version  print the version and exit\n");
}

int main(int argc, char** argv) {
    const CliTool tool = {"elftrim", Usage, nullptr, 0};
    unsigned given = 0;
    const int operands = CliParse(&tool, argc, argv, &given);
    if (operands == 0) return CliMisuse("elftrim", "missing operand");
    if (operands > 1) return CliMisuse("elftrim", "extra operand '%s'", argv[2]);
    const char* image = argv[1];
    int fd = open(image, O_RDWR | O_NOFOLLOW);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Fail(image, "not a regular file that can be written");
    Elf64_Ehdr eh;
    if (pread(fd, &eh, sizeof eh, 0) != static_cast<ssize_t>(sizeof eh) ||
        memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_phentsize != sizeof(Elf64_Phdr))
        return Fail(image, "not a 64-bit ELF file");
    Elf64_Off end = eh.e_phoff + static_cast<Elf64_Off>(eh.e_phnum) * sizeof(Elf64_Phdr);
    for (int i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph;
        if (pread(fd, &ph, sizeof ph, eh.e_phoff + i * sizeof ph) != static_cast<ssize_t>(sizeof ph))
            return Fail(image, "program headers cut short");
        if (ph.p_offset + ph.p_filesz > end) end = ph.p_offset + ph.p_filesz;
    }
    if (end > static_cast<Elf64_Off>(st.st_size)) return Fail(image, "segments beyond the file's end");
    eh.e_shoff = 0;
    eh.e_shnum = 0;
    eh.e_shstrndx = SHN_UNDEF;
    if (pwrite(fd, &eh, sizeof eh, 0) != static_cast<ssize_t>(sizeof eh) ||
        ftruncate(fd, static_cast<off_t>(end)) != 0 || close(fd) != 0)
        return Fail(image, "cannot be rewritten");
    return 0;
}
