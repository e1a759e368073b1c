// Records what Node's WHATWG URL makes of each join of an API path with a base address, what
// URLSearchParams writes for each "locale" query, each "email" look-up query and each activity
// log query (its filters in a fixed order, the empty ones left out), and the signal
// hub's address for each ticket URL ("listen" resolved against it, then the protocol setter to
// "wss:" for https and wss, else "ws:"), as the fixture the client's tests compare with.
// No packages: Node's own URL is the reference.
//
//   node tools/api-fixture/generate.mjs > libs/sync/tests/data/node_api_fixture.json
//   node tools/api-fixture/generate.mjs --check libs/sync/tests/data/node_api_fixture.json
//
// --check exits 0 when the fixture equals what this Node writes, 1 when it differs, and 77 (skip)
// under a Node other than version 20.

import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const corpus = JSON.parse(readFileSync(join(here, "corpus.json"), "utf8"));

function joined(entry) {
  const out = { name: entry.name, base: entry.base, path: entry.path };
  try {
    const url = new URL(entry.path, entry.base);
    url.hash = "";
    out.href = url.href;
  } catch {
    out.failure = true;
  }
  return out;
}

function locale(tag) {
  return { locale: tag, path: "v1/devices?" + new URLSearchParams({ locale: tag }).toString() };
}

function lookup(address) {
  return {
    address,
    path: "v1/users/lookup?" + new URLSearchParams({ email: address }).toString(),
  };
}

const auditKeys = ["actor", "target", "category", "from", "to", "cursor"];

function audit(query) {
  const pairs = auditKeys.filter((k) => query[k]).map((k) => [k, query[k]]);
  return { query, text: new URLSearchParams(pairs).toString() };
}

function hub(url) {
  const out = { url };
  try {
    const address = new URL("listen", url);
    const secure = address.protocol === "https:" || address.protocol === "wss:";
    const wanted = secure ? "wss:" : "ws:";
    address.protocol = wanted;
    // The setter leaves a URL it refuses unchanged.
    out.set = address.protocol === wanted;
    out.href = address.href;
  } catch {
    out.failure = true;
  }
  return out;
}

function render() {
  const joins = corpus.joins.map((e) => "  " + JSON.stringify(joined(e)));
  const locales = corpus.locales.map((t) => "  " + JSON.stringify(locale(t)));
  const lookups = corpus.addresses.map((a) => "  " + JSON.stringify(lookup(a)));
  const hubs = corpus.tickets.map((u) => "  " + JSON.stringify(hub(u)));
  const audits = corpus.audits.map((q) => "  " + JSON.stringify(audit(q)));
  return `{"node": ${JSON.stringify(process.version)},\n "joins": [\n${joins.join(",\n")}\n ],\n` +
    ` "locales": [\n${locales.join(",\n")}\n ],\n` +
    ` "lookups": [\n${lookups.join(",\n")}\n ],\n` +
    ` "hubs": [\n${hubs.join(",\n")}\n ],\n` +
    ` "audits": [\n${audits.join(",\n")}\n ]}\n`;
}

const args = process.argv.slice(2);
if (args[0] === "--check") {
  if (!process.version.startsWith("v20.")) {
    console.error(`api fixture: Node ${process.version} is not Node 20; not checked`);
    process.exit(77);
  }
  const recorded = JSON.parse(readFileSync(args[1], "utf8"));
  const fresh = JSON.parse(render());
  const parts = (f) => [f.joins, f.locales, f.lookups, f.hubs, f.audits];
  if (JSON.stringify(parts(recorded)) !== JSON.stringify(parts(fresh))) {
    console.error("api fixture: out of date; regenerate it with tools/api-fixture/generate.mjs");
    process.exit(1);
  }
  process.exit(0);
}
process.stdout.write(render());
