// The monitor-mix page: signs in with a PIN over the WebSocket, draws one fader per row of
// the view the surface sends, follows the values and meters it pushes, and sends each move.
// Names from the mixer are set as text only.
'use strict';
(function () {
  const $ = (id) => document.getElementById(id);
  const MAX_PIN = 8, SEND_MS = 30;
  // Fader law: position 0..1 against dB, the bottom is -inf.
  const LAW = [[0, -Infinity], [0.02, -80], [0.15, -50], [0.35, -30], [0.55, -15], [0.75, 0], [1, 10]];
  // The page's words; the surface sends them in its own language when the page connects.
  const T = {
    title: 'Monitor mix', mymix: 'My mix', prompt: 'Enter your PIN', wrong: 'Wrong PIN',
    wait: 'Too many wrong PINs: wait 30 s', nolink: 'No connection to the surface',
    offline: 'The mixer is offline', locked: 'The surface is locked', up: 'online',
    down: 'offline', all: 'All strips', mute: 'MUTE'
  };
  function applyTexts(v) {
    for (const k of Object.keys(T)) if (typeof v[k] === 'string') T[k] = v[k];
    $('mymix').textContent = T.mymix;
    $('pin-prompt').textContent = T.prompt;
    if (!signedIn) $('title').textContent = T.title;
    document.title = T.title;
    for (const b of document.querySelectorAll('.mute')) b.textContent = T.mute;
    updateNotice();
  }
  let ws = null, pin = '', online = false, locked = false, signedIn = false;
  const faders = new Map();  // id -> {set(db,text)}
  const mutes = new Map();   // id -> {set(muted)}
  let meterBars = [], nameEls = [], hasMaster = false;

  function posOf(db) {
    if (db === null || db === -Infinity) return 0;
    for (let i = 1; i < LAW.length; i++) {
      const [p1, d1] = LAW[i], [p0, d0] = LAW[i - 1];
      if (db <= d1) return d0 === -Infinity ? p1 : p0 + (p1 - p0) * (db - d0) / (d1 - d0);
    }
    return 1;
  }
  function dbOf(pos) {
    if (pos <= LAW[1][0] / 2) return null;
    for (let i = 1; i < LAW.length; i++) {
      const [p1, d1] = LAW[i], [p0, d0] = LAW[i - 1];
      if (pos <= p1) return d0 === -Infinity ? d1 : Math.round((d0 + (d1 - d0) * (pos - p0) / (p1 - p0)) * 10) / 10;
    }
    return LAW[LAW.length - 1][1];
  }

  function send(o) { if (ws && ws.readyState === 1) ws.send(JSON.stringify(o)); }
  function show(section) {
    for (const s of ['start', 'pin', 'mix']) $(s).hidden = s !== section;
  }
  function blocked() { return !online || locked; }
  function updateNotice() {
    const n = $('notice');
    let text = '';
    if (!ws || ws.readyState !== 1) text = T.nolink;
    else if (!online) text = T.offline;
    else if (locked) text = T.locked;
    n.textContent = text;
    n.hidden = text === '';
    const l = $('link');
    l.textContent = ws && ws.readyState === 1 && online ? T.up : T.down;
    l.className = ws && ws.readyState === 1 && online ? '' : 'down';
    document.body.classList.toggle('blocked', text !== '');
  }

  function connect() {
    ws = new WebSocket('ws://' + location.host + '/ws');
    ws.onopen = () => { updateNotice(); if (signedIn && pin) send({ t: 'auth', pin: pin }); };
    ws.onclose = () => { updateNotice(); setTimeout(connect, 1000); };
    ws.onmessage = (e) => {
      let m;
      try { m = JSON.parse(e.data); } catch (err) { return; }
      if (m.t === 'texts') applyTexts(m.v);
      else if (m.t === 'state') { online = m.online; locked = m.locked; updateNotice(); }
      else if (m.t === 'auth') {
        if (m.ok) { signedIn = true; show('mix'); }
        else {
          signedIn = false; pin = ''; drawPin();
          $('pin-error').textContent = m.why === 'wait' ? T.wait : T.wrong;
        }
      } else if (m.t === 'view') buildView(m);
      else if (m.t === 'v') {
        if (faders.has(m.id)) faders.get(m.id).set(m.db, m.text);
        if (mutes.has(m.id)) mutes.get(m.id).set(m.muted);
      } else if (m.t === 'm') {
        m.v.forEach((f, i) => { if (meterBars[i]) meterBars[i].style.width = ((1 - f) * 100) + '%'; });
      } else if (m.t === 'names') {
        m.v.forEach((n, i) => { if (nameEls[i]) nameEls[i].textContent = n; });
        if (hasMaster && m.v.length) $('title').textContent = m.v[0];
      }
    };
  }

  function drawPin() { $('pin-shown').textContent = '\u25CF'.repeat(pin.length); }
  function buildKeys() {
    const keys = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '\u2190', '0', 'OK'];
    for (const k of keys) {
      const b = document.createElement('button');
      b.textContent = k;
      if (k === 'OK') { b.className = 'ok'; b.id = 'pin-ok'; }
      b.dataset.key = k;
      b.addEventListener('click', () => {
        $('pin-error').textContent = '';
        if (k === 'OK') { if (pin.length >= 4) send({ t: 'auth', pin: pin }); }
        else if (k === '\u2190') pin = pin.slice(0, -1);
        else if (pin.length < MAX_PIN) pin += k;
        drawPin();
      });
      $('keys').appendChild(b);
    }
  }

  function makeStrip(r) {
    const el = document.createElement('div');
    el.className = 'strip';
    const head = document.createElement('div');
    head.className = 'head';
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = r.name;
    const db = document.createElement('span');
    db.className = 'db';
    head.append(name, db);
    if (r.mute) {
      const mute = document.createElement('button');
      mute.className = 'mute';
      mute.textContent = T.mute;
      let muted = false;
      mute.addEventListener('click', () => { if (!blocked()) send({ t: 'mute', id: r.mute, muted: !muted }); });
      mutes.set(r.mute, { set: (v) => { muted = v; mute.classList.toggle('on', v); } });
      head.append(mute);
    }
    const track = document.createElement('div');
    track.className = 'track';
    track.dataset.id = r.fader;
    const lit = document.createElement('div');
    lit.className = 'lit';
    const knob = document.createElement('div');
    knob.className = 'knob';
    track.append(lit, knob);
    const meter = document.createElement('div');
    meter.className = 'meter';
    const bar = document.createElement('div');
    meter.append(bar);
    el.append(head, track, meter);

    let dragging = false, lastSent = 0, pending = null, timer = null;
    function place(p) { lit.style.width = (p * 100) + '%'; knob.style.left = (p * 100) + '%'; }
    function flush() {
      timer = null;
      if (pending === null) return;
      send({ t: 'level', id: r.fader, db: pending.v });
      lastSent = Date.now();
      pending = null;
    }
    function move(e) {
      const rect = track.getBoundingClientRect();
      const p = Math.min(1, Math.max(0, (e.clientX - rect.left) / rect.width));
      const v = dbOf(p);
      place(p);
      db.textContent = v === null ? '-\u221E' : v.toFixed(1) + 'dB';
      pending = { v: v };
      const wait = SEND_MS - (Date.now() - lastSent);
      if (wait <= 0) flush(); else if (!timer) timer = setTimeout(flush, wait);
    }
    track.addEventListener('pointerdown', (e) => {
      if (blocked()) return;
      dragging = true;
      track.setPointerCapture(e.pointerId);
      move(e);
    });
    track.addEventListener('pointermove', (e) => { if (dragging) move(e); });
    // While a finger holds the fader the surface's values wait; the last one shows on release.
    let held = null;
    function showHeld() {
      if (held === null) return;
      place(posOf(held.v));
      db.textContent = held.text;
    }
    const end = () => {
      if (!dragging) return;
      dragging = false;
      flush();
      showHeld();
    };
    track.addEventListener('pointerup', end);
    track.addEventListener('pointercancel', end);
    track.addEventListener('lostpointercapture', end);
    faders.set(r.fader, {
      set: (v, text) => {
        held = { v: v, text: text };
        if (!dragging) showHeld();
      }
    });
    return { el: el, bar: bar, name: name };
  }

  function buildView(m) {
    faders.clear(); mutes.clear(); meterBars = []; nameEls = [];
    $('master').replaceChildren();
    $('rows').replaceChildren();
    m.rows.forEach((r, i) => {
      const s = makeStrip(r);
      meterBars.push(s.bar);
      nameEls.push(s.name);
      (m.master && i === 0 ? $('master') : $('rows')).appendChild(s.el);
    });
    hasMaster = m.master && m.rows.length > 0;
    $('title').textContent = hasMaster ? m.rows[0].name : T.all;
  }

  $('mymix').addEventListener('click', () => { show('pin'); });
  buildKeys();
  updateNotice();
  connect();
})();
