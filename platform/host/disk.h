// Free space as the stand-in reports it.
#pragma once

void FreeSpaceFromEnv();   // VANTRELL_FREE=<bytes> replaces the filesystem's figure
