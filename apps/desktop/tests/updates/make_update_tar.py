#!/usr/bin/python3
"""Writes an update package that GNU tar would not make: python3 <kind> <output.tar>."""

import io
import sys
import tarfile


def add_file(archive, name, data=b"data", mode=0o755):
    info = tarfile.TarInfo(name)
    info.size = len(data)
    info.mode = mode
    archive.addfile(info, io.BytesIO(data))


def add_folder(archive, name):
    info = tarfile.TarInfo(name)
    info.type = tarfile.DIRTYPE
    info.mode = 0o755
    archive.addfile(info)


def add_special(archive, name, kind, target=""):
    info = tarfile.TarInfo(name)
    info.type = kind
    info.linkname = target
    archive.addfile(info)


def main():
    kind, output = sys.argv[1], sys.argv[2]
    with tarfile.open(output, "w", format=tarfile.USTAR_FORMAT) as archive:
        if kind == "hostile":
            add_folder(archive, "app-1.4.0")
            add_file(archive, "app-1.4.0/vorlamen", b"new program")
            add_file(archive, "../evil", b"escaped")
            add_file(archive, "app-1.4.0/../../evil2", b"escaped")
            add_file(archive, "/tmp/vorlamen-update-abs-evil", b"escaped")
            add_special(archive, "app-1.4.0/vorlamen-native-host", tarfile.SYMTYPE, "/etc/passwd")
            add_special(archive, "app-1.4.0/linked", tarfile.LNKTYPE, "../../outside")
            add_special(archive, "app-1.4.0/fifo", tarfile.FIFOTYPE)
        elif kind == "loose":
            add_file(archive, "vorlamen", b"loose")
            add_file(archive, "readme", b"loose")
        elif kind == "folders_only":
            add_folder(archive, "app-1.4.0")
            add_folder(archive, "app-1.4.0/lib")
            add_file(archive, "app-1.4.0/lib/inner", b"inner")
        elif kind == "read_only":
            add_folder(archive, "app-1.4.0")
            add_file(archive, "app-1.4.0/vorlamen", b"new program", 0o555)
        elif kind == "two_tops":
            add_folder(archive, "b-top")
            add_file(archive, "b-top/from-b", b"b")
            add_folder(archive, "a-top")
            add_file(archive, "a-top/from-a", b"a")
        else:
            sys.exit("unknown kind " + kind)


main()
