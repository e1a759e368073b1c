// The extension's side of the bridge, for the browser walk only: pairing, hello and sealed
// requests over the native messaging port, with WebCrypto. The walk calls the functions on
// `globalThis` through DevTools; every message the application sends unasked is kept.

const HOST = "com.dunmorvel.vorlamen";
const text = new TextEncoder();
const LABELS = {
  commitment: text.encode("vorlamen/bridge/commitment/v1"),
  pairing: text.encode("vorlamen/bridge/pairing/v1"),
  paired: text.encode("vorlamen/bridge/paired/v1"),
  session: text.encode("vorlamen/bridge/session/v1"),
  frame: text.encode("vorlamen/bridge/frame/v1"),
};

let port = null;
let waiting = [];
let inbox = [];
let state = {};
globalThis.unsolicited = [];

function join(...parts) {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}
const b64 = (bytes) => btoa(String.fromCharCode(...bytes));
const unb64 = (s) => Uint8Array.from(atob(s), (c) => c.charCodeAt(0));
const random = (n) => crypto.getRandomValues(new Uint8Array(n));

async function hkdf(ikm, salt, info, length) {
  const key = await crypto.subtle.importKey("raw", ikm, "HKDF", false, ["deriveBits"]);
  const bits = await crypto.subtle.deriveBits(
    { name: "HKDF", hash: "SHA-256", salt, info }, key, length * 8);
  return new Uint8Array(bits);
}

function frameIv(counter) {
  const iv = new Uint8Array(12);
  new DataView(iv.buffer).setBigUint64(4, BigInt(counter));
  return iv;
}

function deliver(message) {
  if (waiting.length > 0) {
    waiting.shift()(message);
  } else {
    inbox.push(message);
  }
}

// Opens the port; every message goes to the next waiter, or waits for one.
globalThis.connect = () => {
  inbox = [];
  waiting = [];
  port = chrome.runtime.connectNative(HOST);
  port.onMessage.addListener((message) => deliver(message));
  port.onDisconnect.addListener(() => deliver({ type: "disconnected" }));
  return true;
};

globalThis.next = () =>
  inbox.length > 0 ? Promise.resolve(inbox.shift()) : new Promise((r) => waiting.push(r));

globalThis.send = (message) => {
  port.postMessage(message);
  return true;
};

// Commit, reveal, and the six digits the application shows too.
globalThis.pair = async () => {
  const pair = await crypto.subtle.generateKey({ name: "ECDH", namedCurve: "P-256" }, false,
                                               ["deriveBits"]);
  const mine = new Uint8Array(await crypto.subtle.exportKey("raw", pair.publicKey));
  const nonce = random(32);
  const commitment = new Uint8Array(
    await crypto.subtle.digest("SHA-256", join(LABELS.commitment, mine, nonce)));
  send({ type: "pair_start", client: "Chromium walk", commitment: b64(commitment) });
  const reply = await next();
  if (reply.type !== "pair_reply") throw new Error("no pair_reply: " + JSON.stringify(reply));
  const theirs = unb64(reply.public_key);
  const appNonce = unb64(reply.nonce);
  const peer = await crypto.subtle.importKey("raw", theirs, { name: "ECDH", namedCurve: "P-256" },
                                             false, []);
  const shared = new Uint8Array(
    await crypto.subtle.deriveBits({ name: "ECDH", public: peer }, pair.privateKey, 256));
  const okm = await hkdf(shared, join(nonce, appNonce), join(LABELS.pairing, mine, theirs), 36);
  state.pairingKey = okm.slice(0, 32);
  const code = new DataView(okm.buffer).getUint32(32) % 1000000;
  send({ type: "pair_reveal", public_key: b64(mine), nonce: b64(nonce) });
  return String(code).padStart(6, "0");
};

// pair_done with a proof that holds: the pairing id.
globalThis.pairDone = async () => {
  const done = await next();
  if (done.type !== "pair_done") throw new Error("no pair_done: " + JSON.stringify(done));
  const expected = await hkdf(state.pairingKey, text.encode(done.pairing), LABELS.paired, 32);
  if (b64(expected) !== done.proof) throw new Error("the proof does not hold");
  state.pairing = done.pairing;
  return done.pairing;
};

globalThis.hello = async (notices) => {
  const nonce = random(32);
  send({ type: "hello", pairing: state.pairing, nonce: b64(nonce), notices });
  const reply = await next();
  if (reply.type !== "hello_reply") throw new Error("no hello_reply: " + JSON.stringify(reply));
  const okm = await hkdf(state.pairingKey, join(nonce, unb64(reply.nonce)), LABELS.session, 64);
  state.toApp = { key: await aes(okm.slice(0, 32)), counter: 0 };
  state.fromApp = { key: await aes(okm.slice(32, 64)), counter: 0 };
  return true;
};

const aes = (raw) => crypto.subtle.importKey("raw", raw, "AES-GCM", false, ["encrypt", "decrypt"]);

async function seal(plain) {
  const data = await crypto.subtle.encrypt(
    { name: "AES-GCM", iv: frameIv(state.toApp.counter++), additionalData: LABELS.frame },
    state.toApp.key, text.encode(plain));
  return { type: "sealed", data: b64(new Uint8Array(data)) };
}

async function open(message) {
  const plain = await crypto.subtle.decrypt(
    { name: "AES-GCM", iv: frameIv(state.fromApp.counter++), additionalData: LABELS.frame },
    state.fromApp.key, unb64(message.data));
  return new TextDecoder().decode(plain);
}

// One sealed request; the answer's plaintext. Unasked messages before it are kept aside.
globalThis.request = async (plain) => {
  send(await seal(plain));
  while (true) {
    const message = await next();
    if (message.type !== "sealed") throw new Error("not sealed: " + JSON.stringify(message));
    const opened = await open(message);
    if (!opened.includes('"type":"vault_status"') && !opened.includes('"type":"items_changed"') &&
        !opened.includes('"type":"open_popup"') && !opened.includes('"type":"fill_page"')) {
      return opened;
    }
    globalThis.unsolicited.push(opened);
  }
};

// The next message, which must be sealed, opened.
globalThis.nextSealed = async () => {
  const message = await next();
  if (message.type !== "sealed") throw new Error("not sealed: " + JSON.stringify(message));
  return open(message);
};
