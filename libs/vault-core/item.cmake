# The item area of the vault core: library and tests.
