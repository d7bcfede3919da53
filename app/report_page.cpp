/*
 * Builds one HTML report by joining two constant pieces of text around the caller's JSON. The
 * first piece ends inside an open script element of type application/json, which a browser keeps
 * as plain text and does not run; the second closes that element and brings the script that parses
 * the data and draws the summary, time line, plots and log table. Drawing happens in the browser
 * when the page is opened, so the C++ side never parses the JSON. The field names and array
 * positions the script reads have to match what the caller writes, and the compiler cannot check
 * that.
 */
#include "report_page.hpp"

namespace zoq::app {
namespace {

// Everything the page needs is here: no network access, no file beside it. The script draws with
// the DOM only (textContent, never markup built from run data), so any log text is shown as text.
constexpr std::string_view kHead = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>zoq run report</title>
<style>
body { font: 13px/1.4 system-ui, sans-serif; margin: 16px; color: #1d2330; background: #fafbfc; }
h1 { font-size: 18px; margin: 0 0 8px; } h2 { font-size: 15px; margin: 18px 0 6px; }
#summary { display: grid; grid-template-columns: max-content 1fr; gap: 2px 12px; }
#summary dt { color: #5a6275; } #summary dd { margin: 0; font-family: ui-monospace, monospace; }
.failed { color: #b3261e; font-weight: 600; }
svg { background: #fff; border: 1px solid #d8dce4; display: block; }
.lane-label { font-size: 11px; fill: #39404f; }
.bar { stroke: #0003; } .kind-step { fill: #6d8fd6; } .kind-scene { fill: #7bbf8e; }
.kind-playing { fill: #e0a84f; } .kind-paused { fill: #c9c2b3; } .kind-pause { fill: #d77a7a; }
.tick { stroke: #7a3fb0; stroke-width: 1.5; } .grid { stroke: #eef0f4; } .axis-label { font-size: 10px; fill: #7a8190; }
.cursor { stroke: #d32f2f; stroke-width: 1; }
.series { fill: none; stroke: #2b6cb0; stroke-width: 1.2; }
.plot-title { font-size: 11px; fill: #39404f; }
#filters { margin: 6px 0; display: flex; gap: 8px; align-items: center; }
table { border-collapse: collapse; width: 100%; font-family: ui-monospace, monospace; font-size: 12px; }
td { padding: 1px 6px; vertical-align: top; white-space: pre-wrap; }
tr.level-warning td { background: #fff6e0; } tr.level-error td { background: #fde8e6; }
tr.log-line { cursor: pointer; } tr.log-line:hover td { background: #e8eefb; }
tr.hidden { display: none; }
</style>
</head>
<body>
<h1>zoq run report</h1>
<dl id="summary"></dl>
<h2>Time line</h2>
<div id="axis-box"></div>
<h2>Values over time</h2>
<div id="plots"></div>
<h2>Log</h2>
<div id="filters">
<label>Level <select id="level-filter"><option value="all">all</option><option value="info">info and above</option>
<option value="warning">warnings and errors</option><option value="error">errors</option></select></label>
<label>Text <input id="text-filter" type="search" placeholder="filter"></label>
<span id="log-count"></span>
</div>
<table id="log"><thead><tr><th>frame</th><th>time</th><th>level</th><th>message</th></tr></thead><tbody></tbody></table>
<script id="run-data" type="application/json">)html";

// Times share one scale, whose end is the largest of the simulated time, span stops and tick
// times, or 1 when that is not above zero, so x never divides by zero. With an end of 10 s, 5 s
// lands at 230 + 960 * 0.5 = 710, and the grid step is 1 s, the power of ten at or below 10 / 4.
// In a plot the minimum sits at y 64 and the maximum at 16; when they are equal the span becomes
// 1. A null point lifts the pen and leaves a gap. data-rendered is set last, so it is absent if
// the script throws.
constexpr std::string_view kTail = R"html(</script>
<script>
"use strict";
(function () {
  document.body.dataset.errors = "0";
  const fault = () => { document.body.dataset.errors = String(Number(document.body.dataset.errors) + 1); };
  window.addEventListener("error", fault);
  const consoleError = console.error.bind(console);
  console.error = (...args) => { fault(); consoleError(...args); };

  const data = JSON.parse(document.getElementById("run-data").textContent);
  const NS = "http://www.w3.org/2000/svg";
  const el = (name, attrs, text) => {
    const node = document.createElementNS(NS, name);
    for (const [k, v] of Object.entries(attrs || {})) node.setAttribute(k, String(v));
    if (text !== undefined) node.textContent = text;
    return node;
  };
  const html = (name, attrs, text) => {
    const node = document.createElement(name);
    for (const [k, v] of Object.entries(attrs || {})) node.setAttribute(k, String(v));
    if (text !== undefined) node.textContent = text;
    return node;
  };
  const fmt = (t) => Number(t).toFixed(4);

  // Summary.
  const s = data.summary;
  const summary = document.getElementById("summary");
  const rows = [["project", s.project], ["command", s.command], ["frames", s.frames],
    ["simulated time", fmt(s.simulatedSeconds) + " s"],
    ["wall time", s.wallSeconds === null ? "not recorded (--report-wall-time)" : fmt(s.wallSeconds) + " s"],
    ["log", s.info + " info, " + s.warnings + " warnings, " + s.errors + " errors"],
    ["exit status", String(s.exitStatus)]];
  if (s.failure) rows.push(["failure", s.failure]);
  for (const [k, v] of rows) {
    summary.appendChild(html("dt", {}, k));
    const dd = html("dd", {"data-field": k}, String(v));
    if ((k === "exit status" && s.exitStatus !== 0) || k === "failure") dd.className = "failed";
    summary.appendChild(dd);
  }

  // Time axis: one lane per chapter, scene, player, and the story's pauses.
  let end = s.simulatedSeconds;
  for (const sp of data.spans) end = Math.max(end, sp[4]);
  for (const t of data.ticks) end = Math.max(end, t[2]);
  if (!(end > 0)) end = 1;
  const W = 1200, LABEL = 230, LANE = 20, PAD = 24;
  const x = (t) => LABEL + (W - LABEL - 10) * (t / end);
  const lanes = [];
  const laneOf = new Map();
  const order = (lane) => lane.startsWith("chapter ") ? 0 : lane.startsWith("scene ") ? 1 : lane.startsWith("player ") ? 2 : 3;
  for (const lane of data.spans.map((sp) => sp[0]).concat(data.ticks.map((t) => t[0]))) {
    if (!laneOf.has(lane)) { laneOf.set(lane, -1); lanes.push(lane); }
  }
  lanes.sort((a, b) => order(a) - order(b));
  lanes.forEach((lane, i) => laneOf.set(lane, i));
  const H = PAD + LANE * Math.max(lanes.length, 1) + 4;
  const axis = el("svg", {id: "axis", width: W, height: H, viewBox: "0 0 " + W + " " + H});
  const step = Math.pow(10, Math.floor(Math.log10(end / 4)));
  for (let t = 0; t <= end + 1e-9; t += step) {
    axis.appendChild(el("line", {class: "grid", x1: x(t), x2: x(t), y1: PAD - 6, y2: H}));
    axis.appendChild(el("text", {class: "axis-label", x: x(t) + 2, y: 12}, Number(t.toFixed(6)) + " s"));
  }
  lanes.forEach((lane, i) => axis.appendChild(el("text", {class: "lane-label", x: 4, y: PAD + i * LANE + 14}, lane)));
  for (const [lane, label, kind, start, stop] of data.spans) {
    const y = PAD + laneOf.get(lane) * LANE + 3;
    const bar = el("rect", {class: "bar kind-" + kind, x: x(start), y: y, height: LANE - 6,
      width: Math.max(2, x(stop) - x(start)), "data-lane": lane, "data-label": label, "data-kind": kind,
      "data-start": start, "data-end": stop});
    bar.appendChild(el("title", {}, lane + ": " + label + " " + fmt(start) + " - " + fmt(stop) + " s"));
    axis.appendChild(bar);
  }
  for (const [lane, label, time] of data.ticks) {
    const y = PAD + laneOf.get(lane) * LANE;
    const tick = el("line", {class: "tick", x1: x(time), x2: x(time), y1: y, y2: y + LANE,
      "data-lane": lane, "data-label": label, "data-time": time});
    tick.appendChild(el("title", {}, label + " at " + fmt(time) + " s"));
    axis.appendChild(tick);
  }
  const cursors = [];
  const cursor = (svg, height) => {
    const line = el("line", {class: "cursor", x1: -10, x2: -10, y1: 0, y2: height});
    svg.appendChild(line);
    cursors.push(line);
  };
  cursor(axis, H);
  document.getElementById("axis-box").appendChild(axis);

  // Plots.
  const plots = document.getElementById("plots");
  const PH = 70;
  for (const series of data.series) {
    const svg = el("svg", {class: "plot", width: W, height: PH, viewBox: "0 0 " + W + " " + PH});
    const lo = series.min === null ? 0 : series.min, hi = series.max === null ? 1 : series.max;
    const span = hi - lo || 1;
    const y = (v) => PH - 6 - (PH - 22) * ((v - lo) / span);
    let path = "";
    let pen = false;
    for (const p of series.points) {
      if (p === null || p[1] === null) { pen = false; continue; }
      path += (pen ? " L" : " M") + x(p[0]).toFixed(2) + " " + y(p[1]).toFixed(2);
      pen = true;
    }
    svg.appendChild(el("text", {class: "plot-title", x: 4, y: 12},
      series.name + "  [" + (series.min === null ? "-" : series.min) + " .. " + (series.max === null ? "-" : series.max) + "]"));
    svg.appendChild(el("path", {class: "series", d: path.trim(), "data-name": series.name,
      "data-first": series.first === null ? "" : series.first, "data-last": series.last === null ? "" : series.last,
      "data-samples": series.samples, "data-points": series.points.length}));
    cursor(svg, PH);
    plots.appendChild(svg);
  }

  // Log table with filters; a click on a line shows its time on the axis and the plots.
  const body = document.querySelector("#log tbody");
  const rank = {info: 0, warning: 1, error: 2};
  for (const [frame, time, level, message] of data.log) {
    const tr = html("tr", {class: "log-line level-" + level, "data-level": level, "data-time": time, "data-frame": frame});
    for (const v of [frame, fmt(time), level, message]) tr.appendChild(html("td", {}, String(v)));
    tr.addEventListener("click", () => {
      for (const c of cursors) { c.setAttribute("x1", x(time)); c.setAttribute("x2", x(time)); }
      document.getElementById("axis-box").scrollIntoView({block: "nearest"});
    });
    body.appendChild(tr);
  }
  const count = document.getElementById("log-count");
  const apply = () => {
    const level = document.getElementById("level-filter").value;
    const text = document.getElementById("text-filter").value.toLowerCase();
    let shown = 0;
    for (const tr of body.rows) {
      const keep = (level === "all" || rank[tr.dataset.level] >= rank[level]) &&
        (text === "" || tr.lastChild.textContent.toLowerCase().includes(text));
      tr.classList.toggle("hidden", !keep);
      if (keep) shown++;
    }
    count.textContent = shown + " of " + body.rows.length + " records shown" +
      (data.logOmitted > 0 ? "; " + data.logOmitted + " info records left out (see the run's log)" : "");
  };
  document.getElementById("level-filter").addEventListener("change", apply);
  document.getElementById("text-filter").addEventListener("input", apply);
  apply();
  document.body.dataset.rendered = "1";
})();
</script>
</body>
</html>
)html";

} // namespace

// The argument has to be valid JSON, since JSON.parse throws on anything else: the page then shows
// its headings with empty sections, and data-errors on the body counts the fault. Rows are read by
// position: a span is lane, label, kind, start, stop; a tick is lane, label, time; a log row is
// frame, time, level, message. The text filter searches the last cell of a row, so the message has
// to stay last. A level other than info, warning or error has no rank and shows only under "all".
std::string reportPage(std::string_view dataJson) {
  std::string page;
  // Each escaped "<" turns one byte into six, five more than dataJson.size() counts. The spare 64
  // bytes cover 12 of them (60 bytes); with more, the string simply grows, so this affects speed
  // and not the result.
  page.reserve(kHead.size() + dataJson.size() + kTail.size() + 64);
  // The fixed pieces are appended as they are, because their "<" are real markup; only the data
  // goes through the escaping loop.
  page += kHead;
  // Inside a script element only "</" could end it early; "<" escaped as \u003c reads the same.
  for (char c : dataJson) {
    if (c == '<') {
      page += "\\u003c";
    } else {
      // Working byte by byte does not break UTF-8, because the bytes of a multi-byte character are
      // all 0x80 or above and never equal "<".
      page += c;
    }
  }
  // This has to follow the data directly, as its first characters close the data element. The
  // drawing script comes after that element and the containers in the head piece, so it finds them
  // all when it runs.
  page += kTail;
  return page;
}

} // namespace zoq::app
