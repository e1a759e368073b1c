# The one-time codes area of the vault core: library and tests.
