// ===================================================================
// The save's request body, kept encoded between saves
// ===================================================================
// At 20,000 rows the JSON of a sheet took the page longer to make and encode than the service
// took to read it. Rows are kept as UTF-8 JSON in runs of ROWS_PER_RUN, made while the page is
// idle after a change; a save encodes only the runs that changed since and hands the parts to
// fetch() as one Blob, the same bytes JSON.stringify would give.
const ROWS_PER_RUN = 500;
// Runs made in one go before the page takes its turn again, so a key press waits at most this long.
const WARM_SLICE_MS = 8;
// Quiet time after a change before runs are made, so that typing and scrolling come first.
const WARM_DELAY_MS = 300;
const utf8 = new TextEncoder();
const runAt = new WeakMap();    // first row of a run -> {rows, edits, key, bytes, rates}
const rowEdits = new WeakMap(); // row -> how often it was changed in place

// Edits change rows in place; a run holding a changed row is made again.
function rowEdited(row) { rowEdits.set(row, (rowEdits.get(row) || 0) + 1); }

// Columns of rates, whose rate cells go as their fractions and take the percent format.
function rateColumns(sh) {
  return (sh.pctCols || []).map((on, c) => (on && c < sh.ncols ? c : -1)).filter((c) => c >= 0);
}
function runFresh(run, rows, at, n, key) {
  if (!run || run.key !== key || run.rows.length !== n) return false;
  for (let i = 0; i < n; i++) {
    const row = rows[at + i];
    if (run.rows[i] !== row || run.edits[i] !== (rowEdits.get(row) || 0)) return false;
  }
  return true;
}
// The encoded run of the sheet's rows from `at`: reused while its rows are the same, unchanged.
function encodedRun(sh, at, rates) {
  const rows = sh.rows;
  const n = Math.min(ROWS_PER_RUN, rows.length - at);
  const key = rates.join(',');
  const had = runAt.get(rows[at]);
  if (runFresh(had, rows, at, n, key)) return had;
  const own = rows.slice(at, at + n);
  const cells = [];
  const texts = own.map((row, i) => {
    let out = row;
    for (const c of rates) {
      const f = rateFraction(sh, c, row[c]);
      if (f === null) continue;
      if (out === row) out = row.slice();
      out[c] = f;
      cells.push([i, c]);
    }
    return JSON.stringify(out);
  });
  const run = { rows: own, edits: own.map((row) => rowEdits.get(row) || 0), key, bytes: utf8.encode(texts.join(',')), rates: cells };
  runAt.set(own[0], run);
  return run;
}
// One sheet as the save route takes it: its rows (rates as fractions), then for a workbook the
// columns kept as text or dates by number and the cells of rates.
function sheetParts(sh, workbook, parts) {
  const rates = rateColumns(sh);
  const percentCells = [];
  parts.push('{"name":' + JSON.stringify(sh.name) + ',"rows":[');
  for (let at = 0; at < sh.rows.length; at += ROWS_PER_RUN) {
    const run = encodedRun(sh, at, rates);
    if (at) parts.push(',');
    parts.push(run.bytes);
    for (const [r, c] of run.rates) percentCells.push([at + r, c]);
  }
  parts.push(']');
  if (workbook) {
    const more = {};
    for (const k of MARKS) {
      const cols = (sh[k] || []).map((on, c) => (on && c < sh.ncols ? c : -1)).filter((c) => c >= 0);
      if (cols.length && k !== 'pctCols') more[COLUMN_KEYS[k]] = cols;
    }
    // Only the rates of a column of rates take the percent format.
    if (rates.length) more.percent_cells = percentCells;
    const text = JSON.stringify(more);
    if (text !== '{}') parts.push(',' + text.slice(1, -1));
  }
  parts.push('}');
}
function saveBody(format, filename, sheets) {
  const parts = ['{"format":' + JSON.stringify(format) + ',"filename":' + JSON.stringify(filename) + ',"sheets":['];
  sheets.forEach((sh, i) => {
    if (i) parts.push(',');
    sheetParts(sh, format !== 'csv', parts);
  });
  parts.push(']}');
  return new Blob(parts);
}

// Runs are made a slice at a time once the page has been quiet for a moment.
let warmTimer = 0;
function warmSaveBody() {
  clearTimeout(warmTimer);
  warmTimer = setTimeout(warmStep, WARM_DELAY_MS);
}
function warmStep() {
  warmTimer = 0;
  const t0 = performance.now();
  for (const sh of S.sheets) {
    const rates = rateColumns(sh);
    for (let at = 0; at < sh.rows.length; at += ROWS_PER_RUN) {
      encodedRun(sh, at, rates);
      if (performance.now() - t0 > WARM_SLICE_MS) { warmTimer = setTimeout(warmStep, 0); return; }
    }
  }
}
