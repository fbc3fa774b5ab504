// Fills both leaderboard tables from the backend's JSON API and refreshes them every 30 s.
'use strict';

const ENTRY_COUNT = 100;
const REFRESH_MS = 30000;
const CROWN_COLOURS = ['#f5c518', '#c0c7d0', '#cd7f32', '#9b59b6', '#3498db', '#2ecc71', '#95a5a6'];
const CROWN_NAMES = ['gold', 'silver', 'bronze', 'top 10', 'top 25', 'top 100', 'top 1000'];

// The crown a rank wears: 1 → 0, 2 → 1, 3 → 2, 4–10 → 3, 11–25 → 4, 26–100 → 5, 101–1000 → 6.
function crownTier(rank) {
  if (rank === 1) return 0;
  if (rank === 2) return 1;
  if (rank === 3) return 2;
  if (rank >= 4 && rank <= 10) return 3;
  if (rank >= 11 && rank <= 25) return 4;
  if (rank >= 26 && rank <= 100) return 5;
  if (rank >= 101 && rank <= 1000) return 6;
  return -1;
}

function crownIcon(tier) {
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('viewBox', '0 0 24 18');
  svg.setAttribute('class', 'crown-icon');
  svg.setAttribute('role', 'img');
  svg.setAttribute('aria-label', CROWN_NAMES[tier] + ' crown');
  svg.dataset.tier = String(tier);
  const path = document.createElementNS(ns, 'path');
  path.setAttribute('d', 'M2 16 L2 5 L7 10 L12 2 L17 10 L22 5 L22 16 Z');
  path.setAttribute('fill', CROWN_COLOURS[tier]);
  path.setAttribute('stroke', '#0006');
  path.setAttribute('stroke-width', '1');
  svg.appendChild(path);
  return svg;
}

function cell(text, cls) {
  const td = document.createElement('td');
  td.className = cls;
  td.textContent = text; // names are player input: never parsed as HTML
  return td;
}

function fillBoard(section, entries) {
  const attribute = section.dataset.attribute;
  const body = section.querySelector('tbody');
  body.replaceChildren();
  for (const entry of entries) {
    const tr = document.createElement('tr');
    tr.appendChild(cell(String(entry.rank), 'rank'));
    const crown = cell('', 'crown');
    const tier = crownTier(entry.rank);
    if (tier >= 0) crown.appendChild(crownIcon(tier));
    tr.appendChild(crown);
    tr.appendChild(cell(entry.userName, 'name'));
    tr.appendChild(cell(String(entry[attribute] ?? ''), 'score'));
    body.appendChild(tr);
  }
  section.querySelector('.empty').hidden = entries.length > 0;
}

async function loadBoard(section) {
  const url = '/v1/leaderboards/' + encodeURIComponent(section.dataset.code) + '?entryCount=' + ENTRY_COUNT;
  const response = await fetch(url, { cache: 'no-store' });
  const body = await response.json();
  if (!response.ok) throw new Error(body.error ? body.error.message : 'HTTP ' + response.status);
  fillBoard(section, body.entries);
}

async function refresh() {
  const status = document.getElementById('status');
  try {
    await Promise.all(Array.from(document.querySelectorAll('.board'), loadBoard));
    status.textContent = 'Updated ' + new Date().toLocaleTimeString();
    document.body.dataset.loaded = 'true';
  } catch (e) {
    status.textContent = 'Could not load the leaderboards: ' + e.message;
  }
}

refresh();
setInterval(refresh, REFRESH_MS);
