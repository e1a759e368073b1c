#!/usr/bin/python3
"""Checks site_name against an independent reading of Debian's public suffix list.

Usage: site_name_check.py PROBE, where PROBE prints the site name of each address given on its
standard input (site_name_probe). The other side is python3-publicsuffix2 over the same list
file, with the default "*" rule that libpsl applies too.
"""

import ipaddress
import subprocess
import sys
import urllib.parse

import publicsuffix2

LIST = "/usr/share/publicsuffix/public_suffix_list.dat"

HOSTS = [
    "mail.shop.co.uk", "shop.co.uk", "co.uk", "uk", "www.example.com", "example.com", "com",
    "a.b.c.example.org", "x.github.io", "github.io", "foo.bar.appspot.com", "appspot.com",
    "www.bbc.co.uk.", "co.uk.", "localhost", "intranet", "xn--bcher-kva.de", "www.xn--bcher-kva.de",
    "xn--p1ai", "sub.xn--80aswg.xn--p1ai", "shop.com.br", "com.br", "city.kawasaki.jp",
    "a.city.kawasaki.jp", "x.kawasaki.jp", "kawasaki.jp", "foo.s3.amazonaws.com",
    "my.blogspot.com", "blogspot.com", "example.unknowntld", "unknowntld", "WWW.Example.COM",
    "192.168.0.1", "10.0.0.1", "[::1]", "[2001:db8::1]", "a-b.example.net", "1.example.com",
]
SCHEMES = ["https", "http"]
OTHER = ["ftp://example.com/", "file:///etc/hosts", "mailto:ana@example.com",
         "chrome://settings", "https://", "not a url"]


def expected(address, psl):
    parts = urllib.parse.urlsplit(address)
    if parts.scheme not in ("http", "https") or not parts.hostname:
        return "-"
    host = parts.hostname.rstrip(".").lower()
    try:
        ipaddress.ip_address(host)
        return "-"
    except ValueError:
        pass
    # The label in front of the public suffix; its get_sld gives only the suffix for a host under
    # an unlisted top-level domain, so it is not used.
    suffix = psl.get_tld(host, wildcard=True, strict=False)
    if not suffix or not host.endswith("." + suffix):
        return "-"
    return host[: -len(suffix) - 1].split(".")[-1]


def main():
    psl = publicsuffix2.PublicSuffixList(LIST)
    addresses = [f"{scheme}://{host}/" for host in HOSTS for scheme in SCHEMES] + OTHER
    run = subprocess.run([sys.argv[1]], input="\n".join(addresses) + "\n", text=True,
                         capture_output=True, check=True)
    got = run.stdout.splitlines()
    if len(got) != len(addresses):
        print(f"site_name_check: {len(got)} answers for {len(addresses)} addresses")
        return 1
    wrong = [(a, g, expected(a, psl)) for a, g in zip(addresses, got) if g != expected(a, psl)]
    for address, ours, theirs in wrong:
        print(f"site_name_check: {address}: site_name {ours!r}, the list says {theirs!r}")
    # The list's own cases: a private suffix names the label before it.
    for address, name in (("https://x.github.io/", "x"), ("https://mail.shop.co.uk/", "shop")):
        if expected(address, psl) != name:
            print(f"site_name_check: the list gives {expected(address, psl)!r} for {address}")
            return 1
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
