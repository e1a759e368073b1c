"""Another program's SQLite database whose owner died mid-transaction, side files left behind.

    killed_sqlite_owner.py <database> wal       committed frames still in "-wal" (and "-shm")
    killed_sqlite_owner.py <database> journal   a hot "-journal" from inside the commit

The process kills itself with SIGKILL, so SQLite runs no clean-up of its own.
"""

import os
import signal
import sqlite3
import sys


def die():
    os.kill(os.getpid(), signal.SIGKILL)


def main(path, shape):
    db = sqlite3.connect(path, isolation_level=None)
    if shape == "wal":
        db.execute("PRAGMA journal_mode = WAL")
        db.execute("PRAGMA wal_autocheckpoint = 0")
    db.execute("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)")
    db.execute("BEGIN")
    for i in range(200):
        db.execute("INSERT INTO notes (body) VALUES (?)", ("note %d " % i * 20,))
    db.execute("COMMIT")
    if shape == "journal":
        # A cache of a few pages makes SQLite write changed pages into the file before the COMMIT,
        # after it synced their old content to the journal: the journal is hot.
        db.execute("PRAGMA cache_size = 2")
    db.execute("BEGIN")
    db.execute("UPDATE notes SET body = upper(body)")
    die()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
