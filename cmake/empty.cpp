// Gives an otherwise header-only library a translation unit.
