# The web area of the vault core: library and tests.
