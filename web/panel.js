// The panel over the picture before a run: on a first visit the title, what
// this is, how long it runs and the keys, with the one Start button (which
// says that it starts the sound); a visitor who chose "Don't show this again"
// gets the Start button alone. The address's option problems, as the program
// reads them, are listed here before anything runs.
import { clock } from './controls.js';

const kDismissed = 'amberHorizon.panelDismissed';

function remembered() {
  try {
    return localStorage.getItem(kDismissed) === '1';
  } catch {
    return false;  // storage refused (private modes, cookies off)
  }
}

function remember(dismissed) {
  try {
    if (dismissed) localStorage.setItem(kDismissed, '1');
    else localStorage.removeItem(kDismissed);
  } catch {
    // nothing kept: the panel comes again next time
  }
}

export class Panel {
  constructor({ onStart }) {
    const $ = (id) => document.getElementById(id);
    this.box = $('panel');
    this.start = $('start');
    this.dismiss = $('dismiss');
    this.problems = $('panel-problems');
    this.notes = $('panel-notes');
    this.length = $('panel-length');
    if (remembered()) this.box.classList.add('returning');
    this.dismiss.checked = remembered();
    this.dismiss.addEventListener('change', () => remember(this.dismiss.checked));
    this.start.addEventListener('click', () => onStart());
    this.close = $('panel-close');
    this.close.addEventListener('click', () => this.hide());
  }

  setLength(ms) {
    const minutes = Math.floor(ms / 60000);
    const seconds = Math.round((ms % 60000) / 1000);
    this.length.textContent = `${minutes} min ${seconds} s (${clock(ms)})`;
  }

  ready({ problems, notes, sound }) {
    this.problems.replaceChildren(...problems.map((p) => {
      const item = document.createElement('li');
      item.textContent = p;
      return item;
    }));
    if (problems.length > 0) {
      const fix = document.createElement('li');
      const plain = document.createElement('a');
      plain.href = location.pathname;
      plain.textContent = 'the demo without options';
      fix.append('Change the address, or open ', plain, '.');
      this.problems.append(fix);
    }
    this.problems.hidden = problems.length === 0;
    this.notes.textContent = notes.length > 0 ? `Not used here: ${notes.join('; ')}` : '';
    this.notes.hidden = notes.length === 0;
    // Problems shown: the run would be refused, so there is nothing to start.
    this.start.disabled = problems.length > 0;
    this.start.textContent = problems.length > 0 ? 'Cannot start' : sound ? 'Start (with sound)' : 'Start (silent)';
    if (problems.length > 0) this.box.classList.remove('returning');
    this.box.hidden = false;
  }

  hide() {
    this.box.hidden = true;
    this.box.classList.remove('keys');
  }

  // The keys, over the picture (F1), or away again.
  toggleKeys() {
    const showing = !this.box.hidden && this.box.classList.contains('keys');
    this.box.classList.toggle('keys', !showing);
    this.box.hidden = showing;
  }

  cannotStart() {
    this.start.disabled = true;
    this.start.textContent = 'Cannot start';
  }
}
