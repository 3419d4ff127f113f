// The level designers' page: asks for the ops token once per tab (sessionStorage), reads
// api/levels and api/reports with it, and draws four plots with uPlot and a table. Every figure
// reaches the page through textContent or a canvas, never as HTML.
"use strict";
(function () {
  const KEY = "swOpsToken";
  const $ = (id) => document.getElementById(id);
  const say = (text) => { $("status").textContent = text; };
  const csvs = {};

  async function api(path, token) {
    const r = await fetch(path, { headers: { Authorization: "Bearer " + token }, cache: "no-store" });
    if (r.status === 401) throw Object.assign(new Error("the token was refused"), { unauthorized: true });
    if (!r.ok) throw new Error(path + ": HTTP " + r.status);
    return r.json();
  }

  function askToken(message) {
    $("login").hidden = false;
    $("plots").hidden = true;
    $("loginError").textContent = message || "";
    say("The figures need the ops token.");
    $("token").focus();
  }

  $("login").addEventListener("submit", (e) => {
    e.preventDefault();
    const token = $("token").value.trim();
    if (!token) return;
    sessionStorage.setItem(KEY, token);
    $("token").value = "";
    load();
  });

  // The content's difficulty against the crowd's median ink: a least-squares line, and the levels
  // more than two standard deviations off it (at least five levels needed).
  function outliers(levels) {
    const pts = levels.filter((l) => l.difficulty !== null && l.medianInk !== null);
    const marked = new Set();
    const fit = { a: NaN, b: NaN };
    if (pts.length < 5) return { marked, fit };
    const n = pts.length;
    const mx = pts.reduce((s, l) => s + l.difficulty, 0) / n;
    const my = pts.reduce((s, l) => s + l.medianInk, 0) / n;
    let sxx = 0, sxy = 0;
    for (const l of pts) { sxx += (l.difficulty - mx) ** 2; sxy += (l.difficulty - mx) * (l.medianInk - my); }
    fit.b = sxx > 0 ? sxy / sxx : 0;
    fit.a = my - fit.b * mx;
    const res = pts.map((l) => l.medianInk - (fit.a + fit.b * l.difficulty));
    const sd = Math.sqrt(res.reduce((s, r) => s + r * r, 0) / n);
    pts.forEach((l, i) => { if (sd > 0 && Math.abs(res[i]) > 2 * sd) marked.add(l); });
    return { marked, fit };
  }

  function csvOf(header, rows) {
    const cell = (v) => (v === null || v === undefined ? "" : '"' + String(v).replace(/"/g, '""') + '"');
    return [header, ...rows].map((r) => r.map(cell).join(",")).join("\r\n") + "\r\n";
  }

  function download(name) {
    const blob = new Blob([csvs[name]], { type: "text/csv" });
    const a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = name + ".csv";
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }
  for (const id of ["perMinute", "byLevel", "funnel", "planned"])
    $(id).querySelector(".csv").addEventListener("click", () => download(id));

  const colour = (i, n) => "hsl(" + Math.round((360 * i) / Math.max(1, n)) + ", 65%, 45%)";

  function plot(id, opts, data) {
    const holder = $(id).querySelector(".plot");
    holder.replaceChildren();
    if (typeof uPlot === "undefined") {
      holder.textContent = "uPlot is not built into this server (bash tools/web-install.sh, then rebuild).";
      return;
    }
    opts.width = Math.max(320, holder.clientWidth || 1000);
    opts.height = 300;
    new uPlot(opts, data, holder);
  }

  function draw(levels, reports) {
    // Reports per minute.
    const times = reports.reports.map((_, i) => reports.from + i * reports.step);
    plot("perMinute", { series: [{}, { label: "reports", stroke: "#5b3fd9", width: 2 }] }, [times, reports.reports]);
    csvs.perMinute = csvOf(["minute (unix seconds)", "reports"], times.map((t, i) => [t, reports.reports[i]]));

    // Median ink and reports per level, pack by pack.
    const index = levels.map((_, i) => i);
    const label = levels.map((l) => l.pack + "-" + l.level);
    plot("byLevel", {
      scales: { x: { time: false }, n: {} },
      axes: [{ values: (u, splits) => splits.map((s) => label[Math.round(s)] || "") },
        { label: "median ink left %" }, { scale: "n", side: 1, label: "reports", grid: { show: false } }],
      series: [{ label: "level" }, { label: "median ink left %", stroke: "#c58a0d", width: 2, spanGaps: false },
        { label: "reports", scale: "n", stroke: "#5b3fd9", width: 1 }],
    }, [index, levels.map((l) => l.medianInk), levels.map((l) => l.reports)]);
    csvs.byLevel = csvOf(["pack", "level", "reports", "median ink %"], levels.map((l) => [l.pack, l.level, l.reports, l.medianInk]));

    // The funnel: reports per level, one line a pack.
    const packs = [...new Set(levels.map((l) => l.pack))];
    const most = Math.max(1, ...levels.map((l) => l.level));
    const steps = Array.from({ length: most }, (_, i) => i + 1);
    const per = packs.map((p) => steps.map((s) => { const l = levels.find((x) => x.pack === p && x.level === s); return l ? l.reports : null; }));
    plot("funnel", {
      scales: { x: { time: false } },
      axes: [{ label: "level" }, { label: "players" }],
      series: [{ label: "level" }, ...packs.map((p, i) => ({ label: "pack " + p, stroke: colour(i, packs.length), width: 1.5 }))],
    }, [steps, ...per]);
    csvs.funnel = csvOf(["pack", ...steps.map((s) => "level " + s)], packs.map((p, i) => [p, ...per[i]]));

    // Planned difficulty against measured ink, outliers marked.
    const { marked, fit } = outliers(levels);
    const pts = levels.filter((l) => l.difficulty !== null && l.medianInk !== null)
      .sort((a, b) => a.difficulty - b.difficulty);
    const xs = pts.map((l, i) => l.difficulty + i * 1e-6); // uPlot wants x ascending
    const none = () => null;
    plot("planned", {
      scales: { x: { time: false } },
      axes: [{ label: "content difficulty (letters + rarity)" }, { label: "median ink left %" }],
      series: [{ label: "difficulty" },
        { label: "levels", stroke: "#5b3fd9", paths: none, points: { show: true, size: 6, fill: "#5b3fd9" } },
        { label: "outliers", stroke: "#b3161f", paths: none, points: { show: true, size: 10, fill: "#b3161f" } },
        { label: "fit", stroke: "#888", width: 1, dash: [4, 4], points: { show: false } }],
    }, [xs, pts.map((l) => (marked.has(l) ? null : l.medianInk)), pts.map((l) => (marked.has(l) ? l.medianInk : null)),
      pts.map((l) => (isNaN(fit.a) ? null : fit.a + fit.b * l.difficulty))]);
    csvs.planned = csvOf(["pack", "level", "difficulty", "median ink %", "outlier"],
      pts.map((l) => [l.pack, l.level, l.difficulty, l.medianInk, marked.has(l) ? "yes" : "no"]));

    // The table, cell by cell as text.
    const body = $("levels").querySelector("tbody");
    body.replaceChildren();
    for (const l of levels) {
      const tr = document.createElement("tr");
      const cells = [l.pack, l.level, l.reports, l.medianInk, l.meanInk, l.difficulty, marked.has(l) ? "yes" : "", l.bands.join(" ")];
      cells.forEach((v, i) => {
        const td = document.createElement("td");
        td.textContent = v === null ? "" : String(v);
        if (i === 6 && marked.has(l)) td.className = "outlier";
        tr.appendChild(td);
      });
      body.appendChild(tr);
    }
  }

  async function load() {
    const token = sessionStorage.getItem(KEY);
    if (!token) return askToken();
    say("Loading…");
    try {
      const [levels, reports] = await Promise.all([api("api/levels", token), api("api/reports", token)]);
      $("login").hidden = true;
      $("plots").hidden = false;
      draw(levels.levels, reports);
      say(levels.levels.length + " levels; figures as of " + new Date().toLocaleTimeString());
    } catch (e) {
      if (e.unauthorized) {
        sessionStorage.removeItem(KEY);
        askToken("That token was refused.");
      } else {
        say("Could not load the figures: " + e.message);
      }
    }
  }
  load();
})();
