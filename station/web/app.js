// The teacher's page: the class on the land's map, live from the station's feed; the class list;
// one learner's flights with their debriefs and tracks; messages and pauses. Plain script, no build.
"use strict";

const Land = 2048;  // the land repeats every 2048 units in x and z
const MapScale = 1024 / Land;
const TrackMs = 5 * 60 * 1000;
const Modes = { 0: "في القائمة", 1: "يقرأ التعليمات", 2: "في الدرس", 3: "طيران حر", 4: "يشاهد إعادة رحلة" };
const svgNs = "http://www.w3.org/2000/svg";

const learners = new Map();  // id -> { id, name, state, track: [[x, z, t]], best, flights, online }
let csrf = "";
let selected = null;
let drawQueued = false;

const wrap = (v) => ((v % Land) + Land) % Land;
const mapX = (x) => wrap(x) * MapScale;
const mapY = (z) => (Land - wrap(z)) * MapScale;

async function api(path, options = {}) {
  const res = await fetch(path, options);
  if (res.status === 401) {
    location.reload();
    throw new Error("signed out");
  }
  return res;
}

async function change(path, body) {
  return api(path, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-CSRF-Token": csrf },
    body: JSON.stringify(body),
  });
}

function learner(id, name) {
  let l = learners.get(id);
  if (!l) {
    l = { id, name: name || "", state: null, track: [], best: [], flights: 0, online: false };
    learners.set(id, l);
  }
  if (name) l.name = name;
  return l;
}

async function loadClass() {
  const res = await api("/api/class");
  const data = await res.json();
  for (const row of data.learners) {
    const l = learner(row.id, row.name);
    l.state = row.state;
    l.track = row.track;
    l.best = row.best;
    l.flights = row.flights;
    l.online = row.online;
  }
  queueDraw();
}

function queueDraw() {
  if (drawQueued) return;
  drawQueued = true;
  requestAnimationFrame(() => {
    drawQueued = false;
    drawMap();
    drawList();
  });
}

// A track as SVG polylines, broken where it crosses the edge of the repeating land.
function trackLines(points, className) {
  const lines = [];
  let current = [];
  let last = null;
  for (const p of points) {
    const x = mapX(p[0]), y = mapY(p[1]);
    if (last && (Math.abs(x - last[0]) > 512 || Math.abs(y - last[1]) > 512)) {
      if (current.length > 1) lines.push(current);
      current = [];
    }
    current.push(x.toFixed(1) + "," + y.toFixed(1));
    last = [x, y];
  }
  if (current.length > 1) lines.push(current);
  return lines.map((pts) => {
    const line = document.createElementNS(svgNs, "polyline");
    line.setAttribute("class", className);
    line.setAttribute("points", pts.join(" "));
    return line;
  });
}

function drawMap() {
  const now = Date.now();
  const tracks = document.getElementById("tracks");
  const aircraft = document.getElementById("aircraft");
  tracks.replaceChildren();
  aircraft.replaceChildren();
  for (const l of learners.values()) {
    if (!l.state) continue;
    l.track = l.track.filter((p) => now - p[2] < TrackMs);
    for (const line of trackLines(l.track, "track")) {
      line.dataset.learner = l.id;
      tracks.append(line);
    }
    const g = document.createElementNS(svgNs, "g");
    const offline = now - l.state.t > 3000;
    g.setAttribute("class", offline ? "aircraft offline" : "aircraft");
    g.dataset.learner = l.id;
    g.dataset.x = l.state.x;
    g.dataset.z = l.state.z;
    g.dataset.t = l.state.t;  // when the station took it
    g.dataset.seq = l.state.seq;  // the program's own count: the time it sent it, in ms
    g.setAttribute("transform", `translate(${mapX(l.state.x).toFixed(1)} ${mapY(l.state.z).toFixed(1)})`);
    const arrow = document.createElementNS(svgNs, "polygon");
    arrow.setAttribute("points", "0,-16 11,12 0,6 -11,12");
    arrow.setAttribute("transform", `rotate(${l.state.heading})`);
    const label = document.createElementNS(svgNs, "text");
    label.setAttribute("x", "16");
    label.setAttribute("y", "-14");
    label.textContent = l.name;
    g.append(arrow, label);
    aircraft.append(g);
  }
}

function statusOf(l) {
  if (!l.state || Date.now() - l.state.t > 3000) return ["غير متصل", "state-offline"];
  if (l.state.paused) return ["متوقف مؤقتًا", "state-paused"];
  return [Modes[l.state.mode] || "", ""];
}

function drawList() {
  const body = document.querySelector("#class tbody");
  body.replaceChildren();
  document.getElementById("no-learners").hidden = learners.size > 0;
  for (const l of [...learners.values()].sort((a, b) => a.name.localeCompare(b.name, "ar"))) {
    const tr = document.createElement("tr");
    tr.className = "learner" + (selected === l.id ? " selected" : "");
    tr.dataset.learner = l.id;
    const s = l.state;
    const cells = [
      l.name,
      s && (s.mode === 2 || s.mode === 1) ? s.lesson_title || `الدرس ${s.lesson + 1}` : s && s.mode === 3 ? "طيران حر" : "",
      s && s.mode === 2 && s.checkpoints > 0 ? `${s.checkpoint} من ${s.checkpoints}` : "",
      l.best.map((b) => `${b.lesson_title}: ${b.score}`).join("، "),
    ];
    for (const text of cells) {
      const td = document.createElement("td");
      td.textContent = text;
      tr.append(td);
    }
    const [status, cls] = statusOf(l);
    const td = document.createElement("td");
    td.textContent = status;
    td.className = cls + " status";
    tr.append(td);
    const open = document.createElement("td");
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = "الرحلات";
    open.append(button);
    tr.append(open);
    tr.addEventListener("click", () => select(l.id));
    body.append(tr);
  }
}

async function select(id) {
  selected = id;
  const l = learners.get(id);
  document.getElementById("learner-panel").hidden = false;
  document.getElementById("learner-title").textContent = l ? l.name : "";
  document.getElementById("learner-note").textContent = "";
  document.getElementById("flight-track").replaceChildren();
  queueDraw();
  await loadFlights();
}

async function loadFlights() {
  if (selected === null) return;
  const id = selected;
  const res = await api(`/api/learners/${id}/flights`);
  if (!res.ok || id !== selected) return;
  const data = await res.json();
  const list = document.getElementById("flights");
  list.replaceChildren();
  document.getElementById("no-flights").hidden = data.flights.length > 0;
  for (const f of data.flights) {
    const li = document.createElement("li");
    li.dataset.flight = f.id;
    const title = document.createElement("h4");
    title.textContent = (f.mode === 3 ? "طيران حر" : f.lesson_title || `الدرس ${f.lesson + 1}`) + " — " +
      new Date(f.received).toLocaleString("ar", { numberingSystem: "latn" });
    const score = document.createElement("p");
    score.className = "score";
    score.textContent = f.score >= 0 ? `درجة الهبوط: ${f.score} من 100` : "لم يهبط في هذه الرحلة";
    const outcome = document.createElement("p");
    outcome.textContent = f.outcome;
    li.append(title, score, outcome);
    if (f.has_picture) {
      const img = document.createElement("img");
      img.src = `/api/flights/${f.id}/picture.png`;
      img.alt = "تقرير الرحلة";
      li.append(img);
    }
    const figures = document.createElement("pre");
    figures.textContent = f.figures;
    const show = document.createElement("button");
    show.type = "button";
    show.textContent = "اعرض المسار على الخريطة";
    show.addEventListener("click", () => {
      const layer = document.getElementById("flight-track");
      layer.replaceChildren(...trackLines(f.track, "flight-track"));
      layer.dataset.flight = f.id;
    });
    const download = document.createElement("a");
    download.href = `/api/flights/${f.id}/recording.kfr`;
    download.download = `flight-${f.id}.kfr`;
    download.textContent = "نزّل التسجيل";
    li.append(figures, show, " ", download);
    list.append(li);
  }
}

function listen() {
  const status = document.getElementById("live-status");
  const feed = new EventSource("/api/live");
  feed.onopen = () => {
    status.textContent = "مباشر";
    status.className = "live on";
    loadClass();
  };
  feed.onerror = () => {
    status.textContent = "غير متصل";
    status.className = "live off";
  };
  feed.onmessage = (event) => {
    const e = JSON.parse(event.data);
    if (e.type === "state") {
      const l = learner(e.learner, e.name);
      l.state = e;
      l.track.push([e.x, e.z, e.t]);
      queueDraw();
    } else if (e.type === "learner") {
      learner(e.learner, e.name);
      queueDraw();
    } else if (e.type === "flight") {
      loadClass();
      if (e.learner === selected) loadFlights();
    }
  };
}

document.getElementById("message-form").addEventListener("submit", async (event) => {
  event.preventDefault();
  const input = document.getElementById("message-text");
  const note = document.getElementById("learner-note");
  const res = await change(`/api/learners/${selected}/message`, { text: input.value });
  note.textContent = res.ok ? "أُرسلت الرسالة" : "لم تُرسل الرسالة";
  if (res.ok) input.value = "";
});
for (const [id, paused] of [["pause", true], ["resume", false]]) {
  document.getElementById(id).addEventListener("click", async () => {
    const res = await change(`/api/learners/${selected}/pause`, { paused });
    document.getElementById("learner-note").textContent = res.ok
      ? paused ? "طُلب إيقاف الرحلة مؤقتًا" : "طُلب استئناف الرحلة"
      : "تعذر إرسال الطلب";
  });
}
document.getElementById("logout").addEventListener("click", async () => {
  await change("/api/logout", {});
  location.reload();
});

(async () => {
  const res = await api("/api/session");
  csrf = (await res.json()).csrf;
  await loadClass();
  listen();
  setInterval(queueDraw, 1000);  // a learner who stops sending turns grey
})();
