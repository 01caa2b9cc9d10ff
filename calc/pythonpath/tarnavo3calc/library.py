"""Loads the Tarnavo3 library with ctypes and calls its one entry point, TNVMain."""
import ctypes
import os
import struct
import sys
import threading

RESULT_BUFFER_SIZE = 252  # the caller's buffer: a 250-character answer and two zero bytes
UNREACHABLE = "Server unreachable. Check Internet connection."

ENV_LIBRARY = "TARNAVO3_LIBRARY"


class LibraryError(Exception):
    """The library file could not be found or loaded."""


# The library file of each platform and office width (bits of a pointer), in the extension's
# lib folder, and the name of its entry point: the 32-bit DLL exports the stdcall-decorated name.
LIBRARY_FILES = {
    ("linux", 64): ("libtarnavo3.so", "TNVMain"),
    ("win32", 32): ("Tarnavo3.dll", "_TNVMain@12"),
    ("win32", 64): ("Tarnavo3_x64.dll", "TNVMain"),
}


def office_platform():
    """This office's platform and width, from its own Python."""
    return ("win32" if sys.platform == "win32" else "linux"), struct.calcsize("P") * 8


def bundled_library(folder, platform=None):
    """The library file that the extension carries for this platform and office width."""
    system, width = platform or office_platform()
    name = LIBRARY_FILES.get((system, width), ("libtarnavo3.so", ""))[0]
    return os.path.join(folder, name)


def choose_library_path(setting, folder):
    """The environment variable wins over the setting, which wins over the bundled file."""
    return os.environ.get(ENV_LIBRARY) or setting or bundled_library(folder)


class Library:
    """One loaded library file. Calls never overlap: the library expects one call at a time.
    platform and loaders stand in for the office's own (office_platform(), ctypes) in tests."""

    def __init__(self, path, platform=None, loaders=ctypes):
        self.path = path
        system, width = platform or office_platform()
        try:
            if system == "win32":
                # stdcall on 32-bit Windows; on 64-bit there is one calling convention.
                handle = loaders.WinDLL(path)
                entry = getattr(handle, LIBRARY_FILES[("win32", width)][1])
                self.encoding = "mbcs"
            else:
                handle = loaders.CDLL(path)
                entry = handle.TNVMain
                self.encoding = "utf-8"
        except (OSError, AttributeError, KeyError) as e:
            raise LibraryError("%s: %s" % (path, e)) from None
        entry.argtypes = (ctypes.c_int32, ctypes.c_char_p, ctypes.c_char_p)
        entry.restype = ctypes.c_int32
        self._handle = handle
        self._entry = entry
        self._lock = threading.Lock()

    def call(self, number, argument="", buffer=b""):
        """TNVMain(number, argument, buffer): the answer up to its first zero byte, and the
        return value. The buffer starts with the given bytes and zeros after them."""
        if isinstance(argument, str):
            argument = argument.encode(self.encoding, "replace")
        out = ctypes.create_string_buffer(buffer[:RESULT_BUFFER_SIZE], RESULT_BUFFER_SIZE)
        with self._lock:
            value = self._entry(number, argument, out)
        return out.value.decode(self.encoding, "replace"), value

    def last_message(self):
        return self.call(0)[0]
