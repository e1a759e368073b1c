# The passkey responses area of the vault core: library and tests.
