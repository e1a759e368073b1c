# The security review area of the vault core: library and tests.
