// Quorvel client for web pages: prints documents through the print service
// running on the workstation, checks that it runs, and asks for the
// workstation's host name. No dependencies; copy this file into your
// application and import it as an ES module:
//
//   import { createClient } from "./quorvel-client.js";
//   const quorvel = createClient();  // http://127.0.0.1:18080
//   const result = await quorvel.print("abono", { nombreCliente: "..." });
//   if (result.ok) { ... } else if (result.printers) { ... } else { ... }
//
// The service must list the page's origin in CORS_ALLOW_ORIGINS; from any
// other origin the browser keeps every reply from the page.

export const DEFAULT_BASE_URL = "http://127.0.0.1:18080";
export const DEFAULT_TIMEOUT_MS = 30000;

// The message of the reply that asks the caller to choose a printer.
export const NO_PRINTER_MESSAGE = "no printer setup choose one of this";

// Returns a client bound to one service address.
//   baseUrl    the service's address, scheme, host and port (DEFAULT_BASE_URL)
//   timeoutMs  how long each call waits for the service (DEFAULT_TIMEOUT_MS)
export function createClient({ baseUrl = DEFAULT_BASE_URL, timeoutMs = DEFAULT_TIMEOUT_MS } = {}) {
  const base = String(baseUrl).replace(/\/+$/, "");
  const unreachable = `no reply from the service at ${base} (it is not running, ` +
    "or it does not allow this page's origin)";

  // fetch() with a time limit; resolves with {response} or {error}.
  async function send(path, init) {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), timeoutMs);
    try {
      return { response: await fetch(base + path, { ...init, signal: controller.signal }) };
    } catch {
      return { error: controller.signal.aborted ? `no reply within ${timeoutMs} ms` : unreachable };
    } finally {
      clearTimeout(timer);
    }
  }

  // Sends one print job. Never rejects; resolves with
  //   ok        true when the document was printed or saved
  //   status    the HTTP status, 0 when no reply could be read
  //   reply     the service's JSON reply ({statuscode, status, path} or
  //             {statuscode, message}), null when there is none
  //   printers  the installed printers when no printer is set up yet (the
  //             page can offer them), otherwise null
  //   error     why the job was not done, null when ok
  async function print(template, data = {}) {
    const { response, error } = await send("/print", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ template, data }),
    });
    if (error) return { ok: false, status: 0, reply: null, printers: null, error };

    const text = await response.text().catch(() => "");
    let reply = null;
    try {
      reply = JSON.parse(text);
    } catch {
      // An empty or non-JSON body (405, a proxy's error page): reply stays null.
    }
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
      error: ok ? null : message || `HTTP status ${response.status}`,
    };
  }

  // Checks that the service answers. Never rejects; resolves with
  // {ok, status, error} (status 0 when no reply could be read).
  async function health() {
    const { response, error } = await send("/healthz", { method: "GET" });
    if (error) return { ok: false, status: 0, error };
    const text = await response.text().catch(() => "");
    const ok = response.status === 200 && text === "ok";
    const status = response.status;
    return { ok, status, error: ok ? null : `unexpected reply: HTTP status ${status}` };
  }

  // Resolves with the workstation's host name, the first message of the
  // /pcname WebSocket, and closes the socket. Rejects with an Error when the
  // socket cannot be opened, closes before any message, or stays silent for
  // timeoutMs.
  function hostName() {
    return new Promise((resolve, reject) => {
      let socket;
      try {
        socket = new WebSocket(base.replace(/^http/i, "ws") + "/pcname");
      } catch (err) {
        reject(new Error(`cannot open the host-name socket: ${err.message}`));
        return;
      }
      let settled = false;
      const finish = (settle) => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        socket.close();
        settle();
      };
      const timer = setTimeout(
        () => finish(() => reject(new Error(`no host name within ${timeoutMs} ms`))),
        timeoutMs,
      );
      socket.onmessage = (event) => finish(() => resolve(String(event.data)));
      socket.onclose = () => finish(() => reject(new Error(unreachable)));
      socket.onerror = () => finish(() => reject(new Error(unreachable)));
    });
  }

  return { baseUrl: base, timeoutMs, print, health, hostName };
}
