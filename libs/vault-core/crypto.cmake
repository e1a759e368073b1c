# The crypto area of the vault core: library and tests.
