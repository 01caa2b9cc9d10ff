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


def bundled_library(folder):
    """The library file that the extension carries for this platform and office width."""
    if sys.platform == "win32":
        # 32-bit office loads the 32-bit DLL, 64-bit office the x64 one.
        name = "Tarnavo3_x64.dll" if struct.calcsize("P") == 8 else "Tarnavo3.dll"
    else:
        name = "libtarnavo3.so"
    return os.path.join(folder, name)


def choose_library_path(setting, folder):
    """The environment variable wins over the setting, which wins over the bundled file."""
    return os.environ.get(ENV_LIBRARY) or setting or bundled_library(folder)


class Library:
    """One loaded library file. Calls never overlap: the library expects one call at a time."""

    def __init__(self, path):
        self.path = path
        try:
            if sys.platform == "win32":
                wide = struct.calcsize("P") == 8
                handle = ctypes.WinDLL(path)
                entry = handle.TNVMain if wide else getattr(handle, "_TNVMain@12")
                self.encoding = "mbcs"
            else:
                handle = ctypes.CDLL(path)
                entry = handle.TNVMain
                self.encoding = "utf-8"
        except (OSError, AttributeError) as e:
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
