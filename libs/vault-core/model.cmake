# The model area of the vault core (cards, generator, phones, strength): library and tests.
