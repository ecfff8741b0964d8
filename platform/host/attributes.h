// DOS attributes of host files. Read-only is the absence of write permission;
// hidden, system and archive live in the user.DOSATTRIB extended attribute as
// the text "0x%x"; without that value a file has the archive bit alone.
#pragma once
#include <stdint.h>
#include <sys/stat.h>

// The entry's attributes from a stat already made; path names the entry
// itself (a link in its last part is not followed).
uint8_t DosAttrOf(const char* path, const struct stat& st);
// Read-only, hidden, system and archive; the directory and volume bits never
// change, and a directory's read-only bit is not mapped. 0 or -error.
int16_t SetDosAttr(int dir, const char* name, uint8_t attr);
// A file created or truncated: the archive bit alone, like a new DOS file.
void ResetDosAttr(int fd);
bool IsWriteProtected(const struct stat& st);
