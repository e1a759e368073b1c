#!/usr/bin/python3
"""Zipped-export archives for the tests, around hand-written "export.data" texts.

  make_archives.py fixtures DIR [--check]
      Writes the small archives committed under tests/transfer/data/zip (and used as fuzz seeds);
      with --check, compares them with the files in DIR instead and exits 1 on a difference.

  make_archives.py limits DIR
      Writes the archives of the archive-limit tests into DIR (some are large, so they are made
      at test time and never committed), checks the damaged ones with `unzip -t` and writes
      DIR/counts.txt, one line per good archive: its file name and its attachment count as
      `unzip -Z1` lists the entries. counts.txt is written last, so its presence means the folder
      is complete. The archives at the content bound are made for SMALL_LIMIT, the bound the tests
      give the reader.

  make_archives.py large DIR
      Writes the same archives at the content bound for the real import limit into DIR (each
      decompresses to 256 MiB or more), then DIR/made.txt, for the full-size case that runs only
      with VORLAMEN_LARGE_TESTS=1.
"""

import io
import json
import os
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

MAX_IMPORT = 268_435_456
# The content bound the tests give the reader instead of MAX_IMPORT: like it, a whole number of
# the reader's 64 KiB chunks. zipped_export_test.cpp holds the same number.
SMALL_LIMIT = 262_144
FIXED_TIME = (2026, 1, 2, 3, 4, 6)


def field(title, key, value, field_id="", guarded=False):
    return {"title": title, "id": field_id, "guarded": guarded, "value": {key: value}}


def personal_items():
    return [
        {"uuid": "login-1", "favIndex": 1, "createdAt": 1700000000, "updatedAt": 1700000100,
         "categoryUuid": "001",
         "overview": {"title": "Mail", "urls": [{"url": " https://mail.example.com "}, None],
                      "tags": ["mail"]},
         "details": {"loginFields": [
             {"value": "ana@example.com", "name": "email", "fieldType": "E",
              "designation": "username"},
             {"value": "hunter2", "name": "password", "fieldType": "P",
              "designation": "password"},
             {"value": "", "name": "remember", "fieldType": "C"}],
             "notesPlain": "first line",
             "sections": [{"title": "Extra", "fields": [
                 field("one-time password", "totp", "otpauth://totp/Mail?secret=JBSWY3DPEHPK3PXP"),
                 field("Recovery", "url", "https://example.com/recover")]}]}},
        {"uuid": "google-account", "state": "archived", "categoryUuid": "001",
         "overview": {"title": "Google", "url": "https://accounts.google.com"},
         "details": {"loginFields": [
             {"value": " ana.google@gmail.com ", "designation": "username"}]}},
        {"uuid": "password-1", "categoryUuid": "005",
         "overview": {"title": "Router admin"},
         "details": {"password": "correct horse"}},
        {"uuid": "login-sso", "categoryUuid": "001",
         "overview": {"title": "Docs", "url": "https://docs.example.com"},
         "details": {"sections": [{"title": "", "fields": [
             field("Sign in with", "menu", ["Google", "google-account"])]}]}},
        None,
    ]


def work_items():
    return [
        {"uuid": "card-1", "categoryUuid": "002", "overview": {"title": "Visa"},
         "details": {"sections": [{"title": "Card", "fields": [
             field("cardholder name", "string", "ANA LIMA", "cardholder"),
             field("number", "creditCardNumber", "4111 1111 1111 1111", "ccnum"),
             field("verification number", "concealed", "123", "cvv"),
             field("expiry date", "monthYear", 202709, "expiry"),
             field("type", "cardType", "visa", "type")]}]}},
        {"uuid": "identity-1", "categoryUuid": "004", "overview": {"title": "Ana"},
         "details": {"sections": [{"title": "Identification", "fields": [
             field("first name", "string", "Ana", "firstname"),
             field("last name", "string", "Lima", "lastname"),
             field("mobile", "phone", "+55 11 91234-5678", "cellphone"),
             field("default phone", "phone", "+55 11 3333-4444", "defphone"),
             field("address", "address", {"street": "Rua A, 1", "city": "", "country": "br"},
                   "address")]}]}},
        {"uuid": "api-1", "categoryUuid": "112", "overview": {"title": "Deploy"},
         "details": {"sections": [{"title": "", "fields": [
             field("credential", "concealed", "s3cr3t", "credential"),
             field("username", "string", "deployer", "username"),
             field("Hostname", "string", "api.example.com"),
             field("expires", "date", 1800000000, "expires")]}]}},
        {"uuid": "wifi-1", "categoryUuid": "109", "overview": {"title": "Home Wi-Fi"},
         "details": {"sections": [{"title": "", "fields": [
             field("network name", "string", "Casa", "network_name"),
             field("wireless network password", "concealed", "wifi pass", "wireless_password"),
             field("security", "menu", "WPA2/WPA3 Personal", "wireless_security")]}]}},
        {"uuid": "ssh-1", "categoryUuid": "114", "overview": {"title": "Server key"},
         "details": {"sections": [{"title": "", "fields": [
             field("private key", "sshKey",
                   {"privateKey": "-----BEGIN KEY-----", "metadata": {
                       "publicKey": "ssh-ed25519 AAAA", "fingerprint": "SHA256:abc"}})]}]}},
    ]


def export_text(vaults):
    data = {"accounts": [{"attrs": {"name": "Ana"},
                          "vaults": [{"attrs": {"name": name}, "items": items}
                                     for name, items in vaults]}]}
    return json.dumps(data, indent=1).encode("utf-8")


def two_vaults_text():
    return export_text([("Personal", personal_items()), ("Work", work_items())])


def one_vault_text():
    return export_text([("Personal", personal_items() + work_items())])


def archive(entries, compression=zipfile.ZIP_DEFLATED):
    """The bytes of an archive of (name, data) pairs; data None makes a folder entry."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_STORED if data is None else compression
            if data is None:
                info.external_attr = 0o40755 << 16 | 0x10
            info.create_system = 3
            z.writestr(info, b"" if data is None else data)
    return out.getvalue()


def with_attachments(text):
    return [("files/", None), ("files/abc/", None), ("files/abc/photo.jpg", b"\xff\xd8jpeg"),
            ("export.data", text)]


def fixtures():
    small = json.dumps({"accounts": [{"vaults": [{"attrs": {"name": "Only"}, "items": [
        {"uuid": "a", "categoryUuid": "001", "overview": {"title": "Site"},
         "details": {"loginFields": [{"value": "u", "designation": "username"}]}}]}]}]}).encode()
    return {
        "two_vaults.1pux": archive(with_attachments(two_vaults_text())),
        "one_vault.1pux": archive(with_attachments(one_vault_text())),
        "stored.1pux": archive([("export.data", small)], zipfile.ZIP_STORED),
        "deflated.1pux": archive([("export.data", small)]),
    }


# --- patching -----------------------------------------------------------------------------------

def headers(data, name):
    """Offsets of the local header and the central record of `name`."""
    local = central = None
    at = 0
    while True:
        at = data.find(b"PK\x03\x04", at)
        if at < 0:
            break
        n = struct.unpack_from("<H", data, at + 26)[0]
        if data[at + 30:at + 30 + n] == name:
            local = at
            break
        at += 4
    at = 0
    while True:
        at = data.find(b"PK\x01\x02", at)
        if at < 0:
            break
        n = struct.unpack_from("<H", data, at + 28)[0]
        if data[at + 46:at + 46 + n] == name:
            central = at
            break
        at += 4
    return local, central


def patch(data, name, local_offset, central_offset, fmt, value):
    data = bytearray(data)
    local, central = headers(bytes(data), name)
    struct.pack_into(fmt, data, local + local_offset, value)
    struct.pack_into(fmt, data, central + central_offset, value)
    return bytes(data)


def declared_size(data, size):
    return patch(data, b"export.data", 22, 24, "<I", size)


def wrong_crc(data):
    local, _ = headers(data, b"export.data")
    crc = struct.unpack_from("<I", data, local + 14)[0]
    return patch(data, b"export.data", 14, 16, "<I", crc ^ 1)


def damaged_stream(data):
    local, _ = headers(data, b"export.data")
    n, extra = struct.unpack_from("<HH", data, local + 26)
    start = local + 30 + n + extra
    data = bytearray(data)
    data[start] = 0xFF  # block type 3 does not exist
    return bytes(data)


def directory_offset(data, offset):
    data = bytearray(data)
    end = data.rfind(b"PK\x05\x06")
    struct.pack_into("<I", data, end + 16, offset)
    return bytes(data)


def renamed(data, old, new):
    assert len(old) == len(new)
    return data.replace(old, new)


def with_tool(args, files):
    """An archive that the zip program writes from `files` (name -> bytes)."""
    with tempfile.TemporaryDirectory() as work:
        for name, content in files.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(content)
        subprocess.run(["zip", "-q", "-X"] + args + ["out.zip"] + list(files), cwd=work,
                       check=True)
        with open(os.path.join(work, "out.zip"), "rb") as f:
            return f.read()


def many_records(count):
    entries = [("files/%d" % i, b"") for i in range(count - 1)] + [("export.data", b"{}")]
    return archive(entries, zipfile.ZIP_STORED)


def padded(size):
    text = b'{"accounts": []}'
    return text + b" " * (size - len(text))


def at_the_bound(limit):
    """The archives whose content is at or past `limit`: exactly it, one byte more, and one that
    declares 1 KiB and inflates 1 MiB past it (more than the 256 KiB libarchive inflates at a
    time, so that the reader's bound stops it before libarchive's size check at the end)."""
    return {
        "exactly_the_limit.1pux": archive([("export.data", padded(limit))]),
        "one_byte_over.1pux": archive([("export.data", padded(limit + 1))]),
        "inflates_past_the_limit.1pux": declared_size(
            archive([("export.data", b"\0" * (limit + (1 << 20)))]), 1024),
    }


def limits():
    small = two_vaults_text()
    stored = archive([("export.data", small)], zipfile.ZIP_STORED)
    good = {
        "zip64.1pux": with_tool(["-fz"], {"export.data": small}),
        "tool_deflated.1pux": with_tool([], {"export.data": small}),
        "not_utf8_name.1pux": renamed(
            archive([("files/X.bin", b"x"), ("export.data", small)]), b"files/X.bin",
            b"files/\xff.bin"),
        "most_records.1pux": many_records(100_000),
    }
    bad = {
        "declares_300_mib.1pux": declared_size(stored, 300 << 20),
        "declares_the_import_limit.1pux": declared_size(stored, MAX_IMPORT),
        "declares_one_byte_over_the_import_limit.1pux": declared_size(stored, MAX_IMPORT + 1),
        "wrong_crc.1pux": wrong_crc(archive([("export.data", small)])),
        "damaged_stream.1pux": damaged_stream(archive([("export.data", small)])),
        "no_end_record.1pux": archive(with_attachments(small))[:-22],
        "encrypted.1pux": with_tool(["-P", "secret"], {"export.data": small}),
        "repeated_key.1pux": archive([("export.data", small[:-1] + b', "accounts": []}')]),
        "directory_outside.1pux": directory_offset(archive([("export.data", small)]), 1 << 30),
    }
    others = {
        "capital_e.1pux": archive([("Export.data", small)]),
        "in_a_folder.1pux": archive([("dir/", None), ("dir/export.data", small)]),
        "attachments_only.1pux": archive([("files/a.bin", b"a"), ("files/b.bin", b"b")]),
        "too_many_records.1pux": many_records(100_001),
        "bzip2.1pux": archive([("export.data", small)], zipfile.ZIP_BZIP2),
    }
    return good, bad, others, at_the_bound(SMALL_LIMIT)


def unzip_count(path):
    names = subprocess.run(["unzip", "-Z1", path], check=True, capture_output=True).stdout
    return sum(1 for n in names.split(b"\n") if n.startswith(b"files/") and n and
               not n.endswith(b"/"))


def main(argv):
    if len(argv) >= 3 and argv[1] == "fixtures":
        made = fixtures()
        if argv[3:] == ["--check"]:
            stale = [n for n, d in made.items()
                     if not os.path.exists(os.path.join(argv[2], n)) or
                     open(os.path.join(argv[2], n), "rb").read() != d]
            if stale:
                sys.exit("stale fixtures: " + ", ".join(stale))
            return
        for name, data in made.items():
            with open(os.path.join(argv[2], name), "wb") as f:
                f.write(data)
        return
    if len(argv) == 3 and argv[1] == "limits":
        os.makedirs(argv[2], exist_ok=True)
        if os.path.exists(os.path.join(argv[2], "counts.txt")):
            os.remove(os.path.join(argv[2], "counts.txt"))
        good, bad, others, bound = limits()
        for group in (good, bad, others, bound):
            for name, data in group.items():
                with open(os.path.join(argv[2], name), "wb") as f:
                    f.write(data)
        for name in ("wrong_crc.1pux", "damaged_stream.1pux", "no_end_record.1pux"):
            tested = subprocess.run(["unzip", "-tqq", os.path.join(argv[2], name)],
                                    capture_output=True)
            if tested.returncode == 0:
                sys.exit("unzip -t accepts " + name)
        lines = ["%s %d\n" % (name, unzip_count(os.path.join(argv[2], name)))
                 for name in ("zip64.1pux", "tool_deflated.1pux", "not_utf8_name.1pux",
                              "most_records.1pux")]
        with open(os.path.join(argv[2], "counts.txt.part"), "w") as f:
            f.writelines(lines)
        os.replace(os.path.join(argv[2], "counts.txt.part"), os.path.join(argv[2], "counts.txt"))
        return
    if len(argv) == 3 and argv[1] == "large":
        os.makedirs(argv[2], exist_ok=True)
        made = os.path.join(argv[2], "made.txt")
        if os.path.exists(made):
            os.remove(made)
        archives = at_the_bound(MAX_IMPORT)
        for name, data in archives.items():
            with open(os.path.join(argv[2], name), "wb") as f:
                f.write(data)
        with open(made, "w") as f:
            f.writelines(name + "\n" for name in archives)
        return
    sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
