# The store area of the vault core: library and tests.
