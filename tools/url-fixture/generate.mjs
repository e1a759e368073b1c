// Records what Node's WHATWG URL and URLSearchParams make of each corpus input, as the fixture the
// URL parser's tests compare with. No packages: Node's own URL is the reference.
//
//   node tools/url-fixture/generate.mjs > libs/vault-core/tests/web/data/node_url_fixture.json
//   node tools/url-fixture/generate.mjs --check libs/vault-core/tests/web/data/node_url_fixture.json
//
// --check exits 0 when the fixture equals what this Node writes, 1 when it differs, and 77 (skip)
// under a Node other than version 20, whose URL parser may differ from the one recorded.

import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const corpus = JSON.parse(readFileSync(join(here, "corpus.json"), "utf8"));

function record(entry) {
  const out = { name: entry.name, input: entry.input };
  if (entry.deviation !== undefined) {
    out.deviation = entry.deviation;
    out.ours = entry.ours;
  }
  if (entry.base !== undefined) {
    out.base = entry.base;
  }
  let url;
  try {
    url = entry.base === undefined ? new URL(entry.input) : new URL(entry.input, entry.base);
  } catch {
    out.failure = true;
    return out;
  }
  out.href = url.href;
  out.protocol = url.protocol;
  out.username = url.username;
  out.password = url.password;
  out.host = url.host;
  out.hostname = url.hostname;
  out.port = url.port;
  out.pathname = url.pathname;
  out.search = url.search;
  out.hash = url.hash;
  out.origin = url.origin;
  out.searchPairs = [...url.searchParams];
  out.searchText = url.searchParams.toString();
  return out;
}

function render() {
  const lines = corpus.map((entry) => " " + JSON.stringify(record(entry)));
  return `{"node": ${JSON.stringify(process.version)}, "cases": [\n${lines.join(",\n")}\n]}\n`;
}

const args = process.argv.slice(2);
if (args[0] === "--check") {
  if (!process.version.startsWith("v20.")) {
    console.error(`url fixture: Node ${process.version} is not Node 20; not checked`);
    process.exit(77);
  }
  const recorded = JSON.parse(readFileSync(args[1], "utf8"));
  const fresh = JSON.parse(render());
  const want = JSON.stringify(fresh.cases);
  if (JSON.stringify(recorded.cases) !== want) {
    const stale = fresh.cases.filter(
      (c, i) => JSON.stringify(c) !== JSON.stringify(recorded.cases[i]));
    for (const c of stale.slice(0, 10)) {
      console.error(`url fixture: out of date for "${c.name}"`);
    }
    console.error("url fixture: regenerate it with tools/url-fixture/generate.mjs");
    process.exit(1);
  }
  process.exit(0);
}
process.stdout.write(render());
