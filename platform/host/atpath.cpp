// The /proc/self/fd paths of held folders' entries, for the calls that have no *at form.
#include "platform/host/drives.h"
#include "platform/host/presenter.h"

#include <string.h>

const char* AtPath(int fd, const char* name) {
    static char path[32 + EntryNameMax];
    memcpy(path, "/proc/self/fd/", 14);
    char* p = PutDecimal(path + 14, static_cast<unsigned>(fd));
    if (*name) *p++ = '/';
    strcpy(p, name);
    return path;
}

