// Quorvel client for web pages: prints documents through the print service
// running on the workstation, previews them, checks that the service runs, and
// asks for the workstation's host name. No dependencies; copy this file into
// your application and import it as an ES module:
//
//   import { createClient } from "./quorvel-client.js";
//   const quorvel = createClient();  // http://127.0.0.1:18080
//   const result = await quorvel.print("abono", { nombreCliente: "..." });
//   if (result.ok) { ... } else if (result.printers) { ... } else { show(result.error); }
//   const pdf = await quorvel.preview("pagare", data);  // a Blob, or rejects
//
// The service must list the page's origin in CORS_ALLOW_ORIGINS, and a page on
// an intranet or public host needs the browser's permission to reach the
// workstation (Chrome and Edge: local network access). When a call gets no
// reply, `reason` says which of these it was, and `error` says what to do.

export const DEFAULT_BASE_URL = "http://127.0.0.1:18080";
export const DEFAULT_TIMEOUT_MS = 30000;

// The message of the reply that asks the caller to choose a printer.
export const NO_PRINTER_MESSAGE = "no printer setup choose one of this";

// Why a call failed: the `reason` of a failed result or of a QuorvelError.
export const Reason = Object.freeze({
  // The browser keeps this page from reaching the workstation (local network
  // access denied, or never granted to a page that cannot ask for it).
  BLOCKED: "blocked",
  // Nothing answers at the service's address.
  NOT_RUNNING: "not-running",
  // The service runs but does not list this page's origin.
  ORIGIN_NOT_ALLOWED: "origin-not-allowed",
  // No reply within the client's time limit.
  TIMEOUT: "timeout",
  // The service answered and refused or failed the request: see status and reply.
  SERVICE: "service",
});

// The error a promise of this client rejects with.
export class QuorvelError extends Error {
  constructor(message, { reason, status = 0, reply = null } = {}) {
    super(message);
    this.name = "QuorvelError";
    this.reason = reason;  // one of Reason
    this.status = status;  // the HTTP status, 0 when no reply could be read
    this.reply = reply;    // the service's JSON reply, null when there is none
  }
}

// The browser's names for the permission that lets a page reach 127.0.0.1,
// newest first: Chrome and Edge split "local-network-access" into
// "loopback-network" and "local-network".
const LOOPBACK_PERMISSIONS = ["loopback-network", "local-network-access"];

// The state of the loopback permission for this page ("granted", "denied",
// "prompt"), or "unknown" in a browser without it.
async function loopbackPermission() {
  if (typeof navigator === "undefined" || !navigator.permissions?.query) return "unknown";
  for (const name of LOOPBACK_PERMISSIONS) {
    try {
      return (await navigator.permissions.query({ name })).state;
    } catch {
      // Not a permission this browser knows: try the older name.
    }
  }
  return "unknown";
}

const pageOrigin = () => globalThis.location?.origin ?? "this page's origin";

// Returns a client bound to one service address.
//   baseUrl    the service's address, scheme, host and port (DEFAULT_BASE_URL)
//   timeoutMs  how long each call waits for the service (DEFAULT_TIMEOUT_MS)
export function createClient({ baseUrl = DEFAULT_BASE_URL, timeoutMs = DEFAULT_TIMEOUT_MS } = {}) {
  const base = String(baseUrl).replace(/\/+$/, "");
  const origin = pageOrigin();
  // Set once a call over HTTP got a reply: from then on the browser has let this
  // page reach the service, and a WebSocket may be tried.
  let reached = false;

  const messages = {
    [Reason.BLOCKED]: () =>
      `the browser blocked this page (${origin}) from reaching the print service at ` +
      `${base}: allow ${origin} to access the local network (an administrator's ` +
      "browser policy, or the site's permission settings)",
    [Reason.NOT_RUNNING]: () =>
      `the print service is not running on this workstation: nothing answers at ${base}`,
    [Reason.ORIGIN_NOT_ALLOWED]: () =>
      `the print service at ${base} does not allow this page's origin (${origin}): ` +
      "add it to the service's CORS_ALLOW_ORIGINS",
    [Reason.TIMEOUT]: () => `no reply within ${timeoutMs} ms`,
  };
  const failure = (reason, detail = "") => ({ reason, error: messages[reason]() + detail });

  // fetch() with the time limit; resolves with {response} or {signalled: true}
  // when the time ran out, or {failed: true} when the browser gave no reply.
  async function attempt(path, init) {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), timeoutMs);
    try {
      return { response: await fetch(base + path, { ...init, signal: controller.signal }) };
    } catch {
      return controller.signal.aborted ? { signalled: true } : { failed: true };
    } finally {
      clearTimeout(timer);
    }
  }

  // Why a request got no reply. A browser that blocks the page says so through
  // its permission (perhaps only once it has been asked, which the probe does);
  // a reply to a request whose answer the page may not read (mode "no-cors")
  // shows that the service runs but refuses this origin.
  async function diagnose() {
    if ((await loopbackPermission()) === "denied") return failure(Reason.BLOCKED);
    const probe = await attempt("/healthz", { method: "GET", mode: "no-cors", cache: "no-store" });
    if (probe.response) return failure(Reason.ORIGIN_NOT_ALLOWED);
    const permission = await loopbackPermission();
    if (permission === "denied") return failure(Reason.BLOCKED);
    if (probe.signalled) return failure(Reason.TIMEOUT);
    const hint = permission === "prompt" && !isLoopbackPage()
      ? " (or the browser asked to let this page access the local network and was " +
        "not answered Allow: reload the page and allow it)"
      : "";
    return failure(Reason.NOT_RUNNING, hint);
  }

  // fetch() with the time limit and a diagnosis; resolves with {response} or
  // {reason, error}.
  async function send(path, init) {
    const outcome = await attempt(path, init);
    if (outcome.response) {
      reached = true;
      return outcome;
    }
    return outcome.signalled ? failure(Reason.TIMEOUT) : diagnose();
  }

  // The service's JSON reply in `response`, or null for an empty or other body
  // (a 405, a proxy's error page).
  async function readReply(response) {
    const text = await response.text().catch(() => "");
    try {
      return JSON.parse(text);
    } catch {
      return null;
    }
  }

  const postJson = (path, template, data) => send(path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ template, data }),
  });

  // Sends one print job. Never rejects; resolves with
  //   ok        true when the document was printed or saved
  //   status    the HTTP status, 0 when no reply could be read
  //   reply     the service's JSON reply ({statuscode, status, path} or
  //             {statuscode, message}), null when there is none
  //   printers  the installed printers when no printer is set up yet (the
  //             page can offer them), otherwise null
  //   reason    null when ok, otherwise one of Reason
  //   error     why the job was not done, null when ok
  async function print(template, data = {}) {
    const { response, reason, error } = await postJson("/print", template, data);
    if (!response) return { ok: false, status: 0, reply: null, printers: null, reason, error };

    const reply = await readReply(response);
    const ok = response.ok && reply !== null && reply.statuscode === 0;
    const printers =
      response.status === 400 && reply !== null && Array.isArray(reply.printers)
        ? reply.printers
        : null;
    const message = reply !== null && typeof reply.message === "string" ? reply.message : null;
    return {
      ok,
      status: response.status,
      reply,
      printers,
      reason: ok ? null : Reason.SERVICE,
      error: ok ? null : message || `HTTP status ${response.status}`,
    };
  }

  // Renders a document as print() would, without printing or saving it, and
  // resolves with the PDF as a Blob (type "application/pdf"), for instance to
  // show in an <iframe> through URL.createObjectURL. Rejects with a
  // QuorvelError: reason SERVICE with the service's reply for a request it
  // refuses ("unknown template", "invalid json", ...), another Reason when no
  // reply came.
  async function preview(template, data = {}) {
    const { response, reason, error } = await postJson("/preview", template, data);
    if (!response) throw new QuorvelError(error, { reason });
    const type = response.headers.get("Content-Type") || "";
    if (response.status === 200 && type.startsWith("application/pdf")) {
      return new Blob([await response.arrayBuffer()], { type: "application/pdf" });
    }
    const reply = await readReply(response);
    const message = reply !== null && typeof reply.message === "string"
      ? reply.message
      : response.status === 404
        ? "this print service has no preview (HTTP status 404): update it"
        : `HTTP status ${response.status}`;
    throw new QuorvelError(message, { reason: Reason.SERVICE, status: response.status, reply });
  }

  // Checks that the service answers. Never rejects; resolves with
  // {ok, status, reason, error} (status 0 when no reply could be read).
  async function health() {
    const { response, reason, error } = await send("/healthz", { method: "GET", cache: "no-store" });
    if (!response) return { ok: false, status: 0, reason, error };
    const text = await response.text().catch(() => "");
    const ok = response.status === 200 && text === "ok";
    const status = response.status;
    return {
      ok,
      status,
      reason: ok ? null : Reason.SERVICE,
      error: ok ? null : `unexpected reply: HTTP status ${status}`,
    };
  }

  // Resolves with the workstation's host name, the first message of the
  // /pcname WebSocket, and closes the socket. Until a call over HTTP has had a
  // reply it makes one (the health check) first, so that the browser has
  // settled the page's access before a socket is tried; that call's failure is
  // the rejection. Rejects with a QuorvelError when the socket cannot be
  // opened, closes before any message, or stays silent for timeoutMs.
  async function hostName() {
    if (!reached) {
      const check = await health();
      if (!check.ok) {
        throw new QuorvelError(check.error, { reason: check.reason, status: check.status });
      }
    }
    const outcome = await openHostNameSocket();
    if (outcome.name !== undefined) return outcome.name;
    if (outcome.timedOut) {
      throw new QuorvelError(`no host name within ${timeoutMs} ms`, { reason: Reason.TIMEOUT });
    }
    const { reason, error } = await diagnoseSocket();
    throw new QuorvelError(error, { reason });
  }

  // Resolves with {name}, {timedOut: true} or {} when the socket failed.
  function openHostNameSocket() {
    return new Promise((resolve) => {
      let socket;
      try {
        socket = new WebSocket(base.replace(/^http/i, "ws") + "/pcname");
      } catch {
        resolve({});
        return;
      }
      let settled = false;
      const finish = (outcome) => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        socket.close();
        resolve(outcome);
      };
      const timer = setTimeout(() => finish({ timedOut: true }), timeoutMs);
      socket.onmessage = (event) => finish({ name: String(event.data) });
      socket.onclose = () => finish({});
      socket.onerror = () => finish({});
    });
  }

  // Why the host-name socket failed. When the service still answers this page
  // over HTTP, it allows the origin (the socket checks the same list), so the
  // browser is what refused the socket.
  async function diagnoseSocket() {
    if ((await loopbackPermission()) === "denied") return failure(Reason.BLOCKED);
    const check = await attempt("/healthz", { method: "GET", cache: "no-store" });
    if (check.response?.ok) return failure(Reason.BLOCKED);
    return check.signalled ? failure(Reason.TIMEOUT) : diagnose();
  }

  return { baseUrl: base, timeoutMs, print, preview, health, hostName };
}

// True when the page itself is served from this workstation's loopback
// address, where browsers never ask for local network access.
function isLoopbackPage() {
  const host = globalThis.location?.hostname ?? "";
  return host === "localhost" || host === "[::1]" || /^127\./.test(host);
}
