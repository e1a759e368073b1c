-- A vault from before circles: groups kept in server_groups, spaces called orgs (and teams for
-- groups) in server_items, destinations keyed by org, and no backup_invitations table yet.
PRAGMA application_id = 1448234061;
CREATE TABLE account (singleton INTEGER PRIMARY KEY CHECK (singleton = 1), id BLOB NOT NULL, email TEXT NOT NULL, device_id BLOB NOT NULL, kdf_memory_kib INTEGER NOT NULL, kdf_iterations INTEGER NOT NULL, kdf_parallelism INTEGER NOT NULL, salt BLOB NOT NULL, keyset_version INTEGER NOT NULL, keyset BLOB NOT NULL, encryption_public_key BLOB NOT NULL, signing_public_key BLOB NOT NULL) STRICT;
CREATE TABLE items (id BLOB PRIMARY KEY, nonce BLOB NOT NULL, ciphertext BLOB NOT NULL, trashed_at INTEGER) STRICT;
CREATE TABLE icons (id BLOB PRIMARY KEY, nonce BLOB NOT NULL, ciphertext BLOB NOT NULL) STRICT;
CREATE TABLE records (name TEXT PRIMARY KEY, nonce BLOB NOT NULL, ciphertext BLOB NOT NULL) STRICT;
CREATE TABLE server_items (id BLOB PRIMARY KEY, version INTEGER NOT NULL, key_epoch INTEGER NOT NULL, ciphertext BLOB NOT NULL, author BLOB NOT NULL, signature BLOB NOT NULL, permission TEXT NOT NULL, item_key_epoch INTEGER NOT NULL, grantee_key_epoch INTEGER NOT NULL, wrapped_key BLOB NOT NULL, granted_by BLOB NOT NULL, access_signature BLOB NOT NULL, trashed_at INTEGER, updated_at INTEGER NOT NULL, max_version INTEGER NOT NULL, applied INTEGER NOT NULL, owner BLOB, owner_deleted INTEGER NOT NULL DEFAULT 0, rekey_pending INTEGER NOT NULL DEFAULT 0, access_count INTEGER NOT NULL DEFAULT 1, owner_type TEXT NOT NULL DEFAULT 'user', grantee_type TEXT NOT NULL DEFAULT 'user', grantee_id BLOB, level TEXT) STRICT;
CREATE TABLE server_groups (id BLOB PRIMARY KEY, json TEXT NOT NULL) STRICT;
CREATE TABLE destinations (id BLOB PRIMARY KEY, org BLOB NOT NULL) STRICT;
CREATE TABLE server_records (name TEXT PRIMARY KEY, version INTEGER NOT NULL, ciphertext BLOB NOT NULL, applied INTEGER NOT NULL) STRICT;
CREATE TABLE pending (kind TEXT NOT NULL, target TEXT NOT NULL, generation INTEGER NOT NULL, PRIMARY KEY (kind, target)) STRICT;
CREATE TABLE conflicts (id BLOB PRIMARY KEY, base INTEGER NOT NULL, nonce BLOB NOT NULL, ciphertext BLOB NOT NULL) STRICT;
CREATE TABLE sync_state (singleton INTEGER PRIMARY KEY CHECK (singleton = 1), cursor INTEGER NOT NULL, generation INTEGER NOT NULL) STRICT;
CREATE TABLE contacts (id BLOB PRIMARY KEY, email TEXT NOT NULL, identity_epoch INTEGER NOT NULL, encryption_public_key BLOB NOT NULL, signing_public_key BLOB NOT NULL, verified INTEGER NOT NULL, changed_epoch INTEGER, changed_encryption_public_key BLOB, changed_signing_public_key BLOB) STRICT;
CREATE TABLE people (id BLOB PRIMARY KEY, email TEXT NOT NULL, name TEXT, avatar_version INTEGER) STRICT;
INSERT INTO sync_state VALUES (1, 7, 3);
INSERT INTO account VALUES (1, x'00112233445566778899aabbccddeeff', 'old@example.com', x'ffeeddccbbaa99887766554433221100', 65536, 3, 4, x'0102030405060708090a0b0c0d0e0f10', 1, zeroblob(64), zeroblob(32), zeroblob(32));
INSERT INTO server_groups VALUES (x'aa', '{}');
INSERT INTO destinations VALUES (x'10101010101010101010101010101010', x'20202020202020202020202020202020');
INSERT INTO server_items (id, version, key_epoch, ciphertext, author, signature, permission, item_key_epoch, grantee_key_epoch, wrapped_key, granted_by, access_signature, updated_at, max_version, applied, owner, owner_type, grantee_type, grantee_id) VALUES
  (x'01010101010101010101010101010101', 1, 1, x'00', zeroblob(16), zeroblob(64), 'view', 1, 1, zeroblob(48), zeroblob(16), zeroblob(64), 0, 1, 1, x'30303030303030303030303030303030', 'org', 'org', x'30303030303030303030303030303030'),
  (x'02020202020202020202020202020202', 1, 1, x'00', zeroblob(16), zeroblob(64), 'edit', 1, 1, zeroblob(48), zeroblob(16), zeroblob(64), 0, 1, 1, NULL, 'user', 'team', x'40404040404040404040404040404040'),
  (x'03030303030303030303030303030303', 1, 1, x'00', zeroblob(16), zeroblob(64), 'manage', 1, 1, zeroblob(48), zeroblob(16), zeroblob(64), 0, 1, 1, NULL, 'user', 'user', NULL);
