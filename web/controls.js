// The player's bar under the picture: play/pause (Replay at the end), the
// timeline with a mark where each step begins and a label where the pointer
// is, the time, a menu of the steps, mute and volume, whole pixels,
// fullscreen and a link to the moment shown. It shows the program's player
// state and hands what the visitor asks for to `actions`.

// 61500 -> "1:01.5"
export function clock(ms) {
  const tenths = Math.max(0, Math.round(ms / 100));
  const minutes = Math.floor(tenths / 600);
  const seconds = (tenths % 600) / 10;
  return `${minutes}:${seconds < 10 ? '0' : ''}${seconds.toFixed(1)}`;
}

// The step playing at `ms`, from the marks (in order of their times).
export function stepAt(marks, ms) {
  let found = null;
  for (const m of marks) if (m.at <= ms) found = m;
  return found;
}

export class Controls {
  constructor(actions) {
    this.actions = actions;
    const $ = (id) => document.getElementById(id);
    this.play = $('play');
    this.seek = $('seek');
    this.timeline = $('timeline');
    this.marksBox = $('marks');
    this.label = $('timeline-label');
    this.time = $('time');
    this.steps = $('steps');
    this.mute = $('mute');
    this.volume = $('volume');
    this.integer = $('integer');
    this.fullscreen = $('fullscreen');
    this.copyLink = $('copy-link');
    this.marks = [];
    this.marksKey = '';
    this.dragging = false;
    this.length = 0;

    this.play.addEventListener('click', () => actions.playButton());
    this.seek.addEventListener('input', () => {
      this.dragging = true;
      this.showLabel(Number(this.seek.value), this.fractionOf(Number(this.seek.value)));
    });
    // A drag seeks once, where it is let go; keys on the slider seek at each step.
    this.seek.addEventListener('change', () => {
      this.dragging = false;
      this.label.hidden = true;
      actions.seekMs(Number(this.seek.value));
    });
    this.timeline.addEventListener('pointermove', (e) => {
      if (this.length <= 0) return;
      const r = this.seek.getBoundingClientRect();
      const fraction = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width));
      this.showLabel(fraction * this.length, fraction);
    });
    this.timeline.addEventListener('pointerleave', () => { if (!this.dragging) this.label.hidden = true; });
    this.steps.addEventListener('change', () => actions.jumpStep(Number(this.steps.value)));
    this.mute.addEventListener('click', () => actions.setMuted(this.mute.getAttribute('aria-pressed') !== 'true'));
    this.volume.addEventListener('input', () => actions.setVolume(Number(this.volume.value) / 100));
    this.integer.addEventListener('change', () => actions.setWholeMultiples(this.integer.checked));
    this.fullscreen.addEventListener('click', () => actions.toggleFullscreen());
    this.copyLink.addEventListener('click', () => actions.copyLink());
  }

  fractionOf(ms) {
    return this.length > 0 ? ms / this.length : 0;
  }

  showLabel(ms, fraction) {
    const step = stepAt(this.marks, ms);
    this.label.textContent = `${clock(ms)}${step ? ` ${step.name}` : ''}`;
    this.label.style.left = `${(fraction * 100).toFixed(2)}%`;
    this.label.hidden = false;
  }

  // phase: 'loading', 'ready', 'running', 'ended' or 'failed'; state: the
  // program's player state (null without a player).
  update(phase, state) {
    const running = phase === 'running';
    const player = running && state !== null;
    this.play.disabled = !(phase === 'running' || phase === 'ended');
    const word = phase === 'ended' ? 'Replay' : state?.paused ? 'Play' : 'Pause';
    if (this.play.textContent !== word) {
      this.play.textContent = word;
      this.play.setAttribute('aria-label', word);
    }
    const seekable = player && state.seekable !== false;
    this.seek.disabled = !seekable;
    this.steps.disabled = !seekable;
    this.copyLink.disabled = !player;
    if (!state) return;
    this.length = state.length;
    if (Number(this.seek.max) !== Math.round(state.length)) this.seek.max = String(Math.round(state.length));
    if (!this.dragging && document.activeElement !== this.seek) this.seek.value = String(Math.round(state.now));
    const time = `${clock(state.now)} / ${clock(state.length)}`;
    if (this.time.textContent !== time) this.time.textContent = time;
    this.mute.setAttribute('aria-pressed', String(Boolean(state.muted)));
    this.mute.textContent = state.muted ? 'Unmute' : 'Mute';
    this.showMarks(state.marks || [], state.length);
    if (state.step && this.steps.value !== String(state.step) && document.activeElement !== this.steps)
      this.steps.value = String(state.step);
  }

  showMarks(marks, length) {
    const key = JSON.stringify([marks, length]);
    if (key === this.marksKey) return;
    this.marksKey = key;
    this.marks = marks;
    this.marksBox.replaceChildren(...marks.map((m) => {
      const tick = document.createElement('span');
      tick.style.left = `${length > 0 ? (m.at / length * 100).toFixed(3) : 0}%`;
      if (!m.exact) tick.className = 'guess';
      tick.title = m.name;
      return tick;
    }));
    const chosen = this.steps.value;
    this.steps.replaceChildren(...marks.map((m) => {
      const option = document.createElement('option');
      option.value = String(m.step);
      option.textContent = `${m.step}. ${m.name}`;
      option.title = `from ${clock(m.at)}${m.exact ? '' : ' (about)'}`;
      return option;
    }));
    if (chosen) this.steps.value = chosen;
  }
}
