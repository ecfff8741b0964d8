// The installer as a Linux program.
#include "driver/run.h"
#include "platform/host/host.h"

int main(int argc, char** argv) {
    HostStart(argc, argv);
    RunInstaller();
}
