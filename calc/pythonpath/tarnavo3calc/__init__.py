"""Cell functions of the Tarnavo3 Calc extension, over the library's TNVMain."""
