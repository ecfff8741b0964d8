// The block buffer is the platform's (platform/dos.h): as large as its
// longest transfer, at least one chunk. Extraction and the integrity test
// share it; they never run at the same time, and the DOS data segment is small.
#pragma once
#include "platform/dos.h"
