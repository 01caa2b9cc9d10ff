"""Which library file the add-in loads and how, for each platform and office width: the
loading itself stands in for ctypes (no Windows office runs here)."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pythonpath"))
from tarnavo3calc import library  # noqa: E402


class Handle:
    """A loaded library that exports the given names; its entry point answers "3.0.0"."""

    def __init__(self, loader, path, exports):
        self.loader, self.path, self.exports = loader, path, exports

    def __getattr__(self, name):
        if name not in self.exports:
            raise AttributeError("function '%s' not found" % name)

        def entry(number, argument, buffer):
            buffer.value = b"3.0.0"
            return 1
        entry.export = name
        return entry


class Loaders:
    """ctypes' CDLL and WinDLL: each load is noted, files exporting the names of `exports`."""

    def __init__(self, exports):
        self.exports = exports
        self.loads = []

    def CDLL(self, path):
        self.loads.append(("CDLL", path))
        return Handle("CDLL", path, self.exports.get(os.path.basename(path), ()))

    def WinDLL(self, path):
        self.loads.append(("WinDLL", path))
        return Handle("WinDLL", path, self.exports.get(os.path.basename(path), ()))


# What the built files export (the 64-bit DLL exports the decorated name as a second name).
EXPORTS = {"libtarnavo3.so": ("TNVMain",), "Tarnavo3.dll": ("_TNVMain@12",),
           "Tarnavo3_x64.dll": ("TNVMain", "_TNVMain@12")}


class LoaderTest(unittest.TestCase):
    def test_each_platform_loads_its_file_its_way(self):
        cases = [
            # platform, width, file, loader, entry point, encoding
            ("win32", 32, "Tarnavo3.dll", "WinDLL", "_TNVMain@12", "mbcs"),
            ("win32", 64, "Tarnavo3_x64.dll", "WinDLL", "TNVMain", "mbcs"),
            ("linux", 64, "libtarnavo3.so", "CDLL", "TNVMain", "utf-8"),
        ]
        folder = os.path.join("ext", "lib")
        for platform, width, name, loader, entry, encoding in cases:
            with self.subTest(platform=platform, width=width):
                path = library.bundled_library(folder, (platform, width))
                self.assertEqual(path, os.path.join(folder, name))
                loaders = Loaders(EXPORTS)
                loaded = library.Library(path, (platform, width), loaders)
                self.assertEqual(loaders.loads, [(loader, path)])
                self.assertEqual(loaded._entry.export, entry)
                self.assertEqual(loaded.encoding, encoding)
                loaded.encoding = "latin-1"  # Windows' code page "mbcs" exists on Windows only
                self.assertEqual(loaded.call(-1), ("3.0.0", 1))
                # The entry point is the one of that width: a file without it is refused.
                only_other = Loaders({name: tuple(e for e in EXPORTS[name] if e != entry)})
                with self.assertRaises(library.LibraryError) as raised:
                    library.Library(path, (platform, width), only_other)
                self.assertIn(entry, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
