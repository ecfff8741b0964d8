// The installer's run, from start-up to exit; the platform's entry calls it.
#pragma once

[[noreturn]] void RunInstaller();
