"""A pty of 80 x 25 whose output is drained all the time, so a program
writing to it never blocks; what it wrote is in `output`."""

import fcntl
import os
import pty
import select
import struct
import termios
import threading
import time


class DrainedPty:
    def __init__(self, test):
        self.master, self.slave = pty.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.modes = termios.tcgetattr(self.slave)
        self.output = bytearray()
        self.stop = False
        self.reader = threading.Thread(target=self._drain, daemon=True)
        self.reader.start()
        test.addCleanup(self.close)

    def _drain(self):
        while not self.stop:
            if select.select([self.master], [], [], 0.05)[0]:
                try:
                    self.output += os.read(self.master, 65536)
                except OSError:
                    return

    def type(self, keys):
        os.write(self.master, keys if isinstance(keys, bytes) else keys.encode("latin-1"))

    def wait_for(self, wanted, what, seconds=10):
        end = time.monotonic() + seconds
        while wanted not in self.output:
            if time.monotonic() > end:
                raise AssertionError("no %s on the terminal" % what)
            time.sleep(0.02)

    def pending_input(self):
        """What waits to be read at the terminal, read the way a shell's line
        editor would (raw, without waiting)."""
        modes = termios.tcgetattr(self.slave)
        raw = list(modes)
        raw[3] &= ~termios.ICANON
        raw[6] = list(raw[6])
        raw[6][termios.VMIN], raw[6][termios.VTIME] = 0, 0
        termios.tcsetattr(self.slave, termios.TCSANOW, raw)
        try:
            return os.read(self.slave, 4096)
        finally:
            termios.tcsetattr(self.slave, termios.TCSANOW, modes)

    def close(self):
        if self.reader.is_alive():
            self.stop = True
            self.reader.join()
        if self.master is not None:
            os.close(self.master)
            os.close(self.slave)
            self.master = self.slave = None
