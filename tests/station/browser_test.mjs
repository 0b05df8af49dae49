// The station's page in a real browser (Debian's chromium, driven by Playwright) while two real
// Korvel programs fly on displays of their own: both aircraft on the map within a second of each
// state the program sends, a message sent from the page in the right cockpit's pixels, a pause
// from the page holding that program, a crash debriefed on the page, and a learner's token
// refused at the teacher's pages.
//
// node browser_test.mjs STATION_EXE PROGRAM_DIR NODE_MODULES WORK_DIR
import { spawn, spawnSync, execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";

const [stationExe, programDir, nodeModules, workRoot] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(nodeModules), "x.js"));
const { chromium } = require("playwright-core");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const work = fs.mkdtempSync(path.join(workRoot, "browser-"));
const children = [];
let failures = 0;

function check(ok, what, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? " — " + detail : ""}`);
  if (!ok) failures++;
  return ok;
}

async function waitFor(what, fn, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

function startChild(cmd, args, options) {
  const child = spawn(cmd, args, { stdio: ["ignore", "pipe", "pipe"], ...options });
  children.push(child);
  return child;
}

// A private X display; Xvfb writes its number once it is ready.
function startDisplay() {
  return new Promise((resolve, reject) => {
    const x = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "320x240x24", "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    });
    children.push(x);
    let text = "";
    x.stdio[3].on("data", (d) => {
      text += d.toString();
      if (text.includes("\n")) resolve(":" + text.trim());
    });
    x.on("exit", () => reject(new Error("Xvfb ended")));
  });
}

class Korvel {
  constructor(name, display, stationUrl) {
    this.name = name;
    this.display = display;
    this.root = path.join(work, name === "ليلى" ? "a" : "b");
    this.folder = path.join(this.root, "program");
    fs.cpSync(programDir, this.folder, { recursive: true });
    for (const d of ["home", "config/korvel", "state", "data", "runtime"])
      fs.mkdirSync(path.join(this.root, d), { recursive: true, mode: 0o700 });
    fs.writeFileSync(path.join(this.root, "config/korvel/settings.ini"),
      `learner = ${name}\nclass_code = FALCON-27\n`);
    this.report = path.join(this.root, "report.txt");
    this.stderr = "";
    this.child = startChild(path.join(this.folder, "Korvel"), ["--station", stationUrl], {
      env: {
        ...process.env, DISPLAY: display, HOME: path.join(this.root, "home"),
        XDG_CONFIG_HOME: path.join(this.root, "config"), XDG_STATE_HOME: path.join(this.root, "state"),
        XDG_DATA_HOME: path.join(this.root, "data"), XDG_RUNTIME_DIR: path.join(this.root, "runtime"),
        KORVEL_NO_MESSAGE_BOXES: "1", ALSOFT_DRIVERS: "null", QUILLON_MSAA: "0", QUILLON_VSYNC: "0",
        LP_NUM_THREADS: "1", KORVEL_TEST_REPORT: this.report,
      },
    });
    this.child.stderr.on("data", (d) => (this.stderr += d.toString()));
  }
  lastReport() {
    try {
      const lines = fs.readFileSync(this.report, "utf8").trim().split("\n");
      return lines[lines.length - 1] || "";
    } catch {
      return "";
    }
  }
  async waitForMode(mode, ms) {
    await waitFor(`${this.name} in mode ${mode}`, () => this.lastReport().includes(`mode=${mode} `), ms);
  }
  xdotool(...args) {
    execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: this.display }, timeout: 10000 });
  }
  async findWindow() {
    await waitFor(`${this.name}'s window`, () => {
      const r = spawnSync("xdotool", ["search", "--onlyvisible", "--pid", String(this.child.pid)],
        { env: { ...process.env, DISPLAY: this.display }, encoding: "utf8" });
      this.window = (r.stdout || "").trim().split("\n")[0];
      return this.window;
    }, 60000);
    this.xdotool("windowfocus", this.window);
  }
  key(name) { this.xdotool("key", name); }
  keyDown(name) { this.xdotool("keydown", name); }
  keyUp(name) { this.xdotool("keyup", name); }
  // The screen as the X server shows it, three bytes a pixel.
  pixels() {
    return execFileSync("import", ["-display", this.display, "-window", "root", "-depth", "8", "rgb:-"],
      { maxBuffer: 1 << 24 });
  }
}

// How many pixels of the top strip (where the teacher's message stands) are the panel frame's teal
// margin, and how many the black of its field: the scene has neither.
function messagePixels(rgb) {
  let teal = 0, black = 0;
  for (let y = 0; y < 50; y++)
    for (let x = 0; x < 320; x++) {
      const i = (y * 320 + x) * 3;
      const [r, g, b] = [rgb[i], rgb[i + 1], rgb[i + 2]];
      if (r < 8 && Math.abs(g - 32) < 8 && Math.abs(b - 32) < 8) teal++;
      if (r < 6 && g < 6 && b < 6) black++;
    }
  return { teal, black };
}

async function main() {
  const db = path.join(work, "station.sqlite");
  for (const [flag, secret] of [["--set-password", "a teacher's password"], ["--set-class-code", "FALCON-27"]]) {
    const r = spawnSync(stationExe, [flag, "--database", db], { input: secret + "\n", encoding: "utf8" });
    if (r.status !== 0) throw new Error(`${flag}: ${r.stderr}`);
  }
  const station = startChild(stationExe, ["--port", "0", "--database", db,
    "--land", path.join(programDir, "data/land.lemsa")]);
  let stationOut = "";
  station.stdout.on("data", (d) => (stationOut += d.toString()));
  station.stderr.on("data", (d) => process.stderr.write("station: " + d));
  const port = await waitFor("the station", () => (stationOut.match(/127\.0\.0\.1:(\d+)\//) || [])[1], 10000);
  const url = `http://127.0.0.1:${port}`;

  const [displayA, displayB] = await Promise.all([startDisplay(), startDisplay()]);
  const a = new Korvel("ليلى", displayA, url);
  const b = new Korvel("يوسف", displayB, url);

  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true,
    args: ["--no-proxy-server", "--no-sandbox", "--disable-gpu"] });
  const page = await browser.newPage({ viewport: { width: 1200, height: 900 }, locale: "ar" });
  await page.goto(url + "/");
  check(await page.getAttribute("html", "dir") === "rtl", "the sign-in page is right to left");
  await page.fill("#password", "a teacher's password");
  await page.click("button[type=submit]");
  await page.waitForSelector("#map");
  check(await page.title() === "محطة المدرب", "signed in, the class page is shown");

  await Promise.all([a.findWindow(), b.findWindow()]);
  await Promise.all([a.waitForMode(0, 60000), b.waitForMode(0, 60000)]);
  await sleep(1000);
  // ليلى flies the first lesson, يوسف free flight.
  a.key("Return"); b.key("F1");
  await sleep(800);
  a.key("Return");
  await Promise.all([a.waitForMode(2, 10000), b.waitForMode(3, 10000)]);
  await sleep(500);
  a.key("1"); b.key("1");

  // Both on the map, each under its name.
  const marker = (name) => page.locator(`#aircraft g.aircraft:has(text:text-is("${name}"))`);
  await waitFor("both aircraft on the map", async () => (await marker("ليلى").count()) === 1 &&
    (await marker("يوسف").count()) === 1, 10000);
  check(true, "both learners' aircraft are on the map with their names");
  check(await page.locator("#class tbody tr").count() === 2, "the class list holds both learners");

  await sleep(5500);
  a.key("2"); b.key("2");
  await sleep(1000);
  a.key("3"); a.key("End"); b.key("3");
  await sleep(1500);

  // For three seconds of the roll: every state the station took is on the page within a second.
  await page.evaluate(() => {
    // Each state once, when it is first drawn (the map is redrawn whole, also between states).
    window.lags = [];
    const seen = new Set();
    new MutationObserver((records) => {
      for (const r of records)
        for (const n of r.addedNodes) {
          if (!n.dataset || !n.dataset.t || seen.has(n.dataset.learner + ":" + n.dataset.t)) continue;
          seen.add(n.dataset.learner + ":" + n.dataset.t);
          // From the program's send (its seq is its clock in ms; one machine, one clock) to the map.
          window.lags.push({ learner: n.dataset.learner, lag: Date.now() - Number(n.dataset.seq),
            x: Number(n.dataset.x), z: Number(n.dataset.z) });
        }
    }).observe(document.getElementById("aircraft"), { childList: true });
  });
  await sleep(3000);
  const lags = await page.evaluate(() => window.lags);
  for (const [name, l] of [["ليلى", a], ["يوسف", b]]) {
    const id = await marker(name).getAttribute("data-learner");
    const mine = lags.filter((e) => e.learner === id);
    const worst = Math.max(...mine.map((e) => e.lag));
    const moved = mine.length > 1 ? Math.hypot(mine[mine.length - 1].x - mine[0].x, mine[mine.length - 1].z - mine[0].z) : 0;
    check(mine.length >= 8, `${name}: the page took the live states (${mine.length} in 3 s)`);
    check(worst < 1000, `${name}: each state on the map within a second of the program sending it`, `worst ${worst} ms`);
    check(moved > 2, `${name}: the aircraft moves on the map`, `${moved.toFixed(1)} units`);
  }

  // Full nose up halfway through the roll: the tail meets the runway and the flight ends in a crash.
  await sleep(1000);
  a.keyDown("Down");

  // A message to ليلى: in her cockpit's pixels, not in يوسف's.
  const before = messagePixels(a.pixels());
  await page.click(`#class tr:has(td:text-is("ليلى"))`);
  await page.fill("#message-text", "أحسنت يا ليلى، تابعي");
  await page.click("#message-form button[type=submit]");
  await page.waitForSelector("#learner-note:text-is('أُرسلت الرسالة')");
  const shown = await waitFor("the message in ليلى's cockpit", () => {
    const p = messagePixels(a.pixels());
    return p.teal > 300 && p.black > 1500 ? p : null;
  }, 5000).catch(() => messagePixels(a.pixels()));
  check(shown.teal > 300 && shown.black > 1500 && before.teal < 50, "the message shows in ليلى's cockpit",
    `frame ${before.teal}→${shown.teal} px, field ${before.black}→${shown.black} px`);
  const other = messagePixels(b.pixels());
  check(other.teal < 50, "and not in يوسف's", `frame ${other.teal} px`);

  // يوسف is paused from the page.
  await page.click(`#class tr:has(td:text-is("يوسف"))`);
  await page.click("#pause");
  await waitFor("يوسف paused", async () => (await page.textContent(`#class tr:has(td:text-is("يوسف")) td.status`)) === "متوقف مؤقتًا", 5000)
    .then(() => check(true, "the page shows يوسف paused"), () => check(false, "the page shows يوسف paused"));
  const at = async () => [await marker("يوسف").getAttribute("data-x"), await marker("يوسف").getAttribute("data-z")].join(",");
  const p1 = await at();
  await sleep(1000);
  check(p1 === await at(), "يوسف's aircraft holds still while paused", p1);

  // The crash is debriefed; the flight goes on from the runway until ليلى leaves it (Esc takes the
  // debrief away and goes to the welcome panel), and then it appears on her page with its picture.
  const flights = path.join(a.root, "data/korvel/flights");
  await waitFor("ليلى's debrief", () => fs.existsSync(flights) &&
    fs.readdirSync(flights).some((f) => f.endsWith("-debrief.png")), 30000).catch(() => false);
  a.keyUp("Down");
  await sleep(500);
  a.key("Escape");
  await page.click(`#class tr:has(td:text-is("ليلى"))`);
  const img = page.locator("#flights li img");
  const found = await waitFor("ليلى's debrief on the page", async () => (await img.count()) > 0 &&
    (await img.first().evaluate((e) => e.complete && e.naturalWidth)), 10000).catch(() => 0);
  if (!check(found > 0, "ليلى's flight appears with its debrief picture", `${found} px wide`)) {
    console.log("  her flights folder: " + (fs.existsSync(flights) ? fs.readdirSync(flights).join(" ") : "none"));
    console.log("  her program said: " + a.stderr);
  }
  if (found) {
    const text = await page.textContent("#flights li");
    check(text.includes("تحطمت"), "with the debrief's figures", text.slice(0, 80));
    const href = await page.getAttribute("#flights li a", "href");
    const res = await page.request.get(url + href);
    const body = await res.body();
    check(res.ok() && body.subarray(0, 8).toString() === "KORVELFR", "its recording downloads");
  }

  // A learner's token does not open the teacher's pages.
  const tokenDir = fs.readdirSync(path.join(a.root, "data/korvel")).find((d) => d.startsWith("station-"));
  const token = fs.readFileSync(path.join(a.root, "data/korvel", tokenDir, "token"), "utf8");
  const learnerContext = await browser.newContext({ extraHTTPHeaders: { Authorization: "Bearer " + token } });
  const learnerPage = await learnerContext.newPage();
  await learnerPage.goto(url + "/");
  check(await learnerPage.locator("#password").count() === 1, "a learner's token gets the sign-in page at /");
  for (const p of ["/app.js", "/api/class", `/api/learners/1/flights`, "/api/map.png"]) {
    const res = await learnerContext.request.get(url + p);
    check(res.status() === 403, `a learner's token is refused at ${p}`, String(res.status()));
  }
  await browser.close();
  for (const k of [a, b]) if (k.stderr.includes("Station") && k.stderr.includes("refused")) check(false, `${k.name}'s program: ${k.stderr}`);
}

let status = 0;
try {
  await main();
} catch (e) {
  console.log("FAIL " + e.message);
  failures++;
}
for (const c of children.reverse()) {
  try { c.kill("SIGTERM"); } catch {}
}
await sleep(300);
for (const c of children) {
  try { c.kill("SIGKILL"); } catch {}
}
fs.rmSync(work, { recursive: true, force: true });
if (failures) status = 1;
console.log(failures ? `${failures} check(s) failed` : "all checks passed");
process.exit(status);
