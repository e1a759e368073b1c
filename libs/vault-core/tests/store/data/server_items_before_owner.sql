-- The oldest vault: server_items without the owner and access columns, no contacts,
-- server_circles or destinations, backup invitations without a permission, and no people.
PRAGMA application_id = 1448234061;
CREATE TABLE account (singleton INTEGER PRIMARY KEY CHECK (singleton = 1), id BLOB NOT NULL, email TEXT NOT NULL, device_id BLOB NOT NULL, kdf_memory_kib INTEGER NOT NULL, kdf_iterations INTEGER NOT NULL, kdf_parallelism INTEGER NOT NULL, salt BLOB NOT NULL, keyset_version INTEGER NOT NULL, keyset BLOB NOT NULL, encryption_public_key BLOB NOT NULL, signing_public_key BLOB NOT NULL) STRICT;
CREATE TABLE items (id BLOB PRIMARY KEY, nonce BLOB NOT NULL, ciphertext BLOB NOT NULL, trashed_at INTEGER) STRICT;
CREATE TABLE icons (id BLOB PRIMARY KEY, nonce BLOB NOT NULL, ciphertext BLOB NOT NULL) STRICT;
CREATE TABLE records (name TEXT PRIMARY KEY, nonce BLOB NOT NULL, ciphertext BLOB NOT NULL) STRICT;
CREATE TABLE server_items (id BLOB PRIMARY KEY, version INTEGER NOT NULL, key_epoch INTEGER NOT NULL, ciphertext BLOB NOT NULL, author BLOB NOT NULL, signature BLOB NOT NULL, permission TEXT NOT NULL, item_key_epoch INTEGER NOT NULL, grantee_key_epoch INTEGER NOT NULL, wrapped_key BLOB NOT NULL, granted_by BLOB NOT NULL, access_signature BLOB NOT NULL, trashed_at INTEGER, updated_at INTEGER NOT NULL, max_version INTEGER NOT NULL, applied INTEGER NOT NULL) STRICT;
CREATE TABLE server_records (name TEXT PRIMARY KEY, version INTEGER NOT NULL, ciphertext BLOB NOT NULL, applied INTEGER NOT NULL) STRICT;
CREATE TABLE pending (kind TEXT NOT NULL, target TEXT NOT NULL, generation INTEGER NOT NULL, PRIMARY KEY (kind, target)) STRICT;
CREATE TABLE conflicts (id BLOB PRIMARY KEY, base INTEGER NOT NULL, nonce BLOB NOT NULL, ciphertext BLOB NOT NULL) STRICT;
CREATE TABLE sync_state (singleton INTEGER PRIMARY KEY CHECK (singleton = 1), cursor INTEGER NOT NULL, generation INTEGER NOT NULL) STRICT;
CREATE TABLE backup_invitations (id BLOB PRIMARY KEY, item BLOB NOT NULL, email TEXT NOT NULL) STRICT;
INSERT INTO sync_state VALUES (1, 0, 0);
INSERT INTO account VALUES (1, x'00112233445566778899aabbccddeeff', 'old@example.com', x'ffeeddccbbaa99887766554433221100', 65536, 3, 4, x'0102030405060708090a0b0c0d0e0f10', 1, zeroblob(64), zeroblob(32), zeroblob(32));
INSERT INTO server_items VALUES (x'01010101010101010101010101010101', 4, 1, x'00', zeroblob(16), zeroblob(64), 'fill', 1, 1, zeroblob(48), zeroblob(16), zeroblob(64), NULL, 0, 4, 1);
INSERT INTO backup_invitations VALUES (x'50505050505050505050505050505050', x'01010101010101010101010101010101', 'keeper@example.com');
