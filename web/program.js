// The page's calls into the program (amber-horizon.js and .wasm) beside the
// run: its picture, its options, the player and the keys.
//
// While the run is suspended (at every refresh) the program's exports are
// called plainly, never through ccall: ccall would take the suspended run's
// completion for its own. Text goes in through memory of the program's own
// (the key code buffer) and comes back as NUL-terminated UTF-8 (JSON).
const decoder = new TextDecoder();

export class Program {
  constructor(module) {
    this.module = module;
  }

  has(name) {
    return typeof this.module[`_${name}`] === 'function';
  }

  call(name, ...args) {
    return this.module[`_${name}`](...args);
  }

  text(pointer) {
    if (!pointer) return '';
    const heap = this.module.HEAPU8;
    let end = pointer;
    while (heap[end] !== 0) ++end;
    return decoder.decode(heap.subarray(pointer, end));
  }

  json(name, ...args) {
    if (!this.has(name)) return null;
    const text = this.text(this.call(name, ...args));
    return text ? JSON.parse(text) : null;
  }

  // The option table's verdict on an address's query, before a run: with no
  // run suspended, ccall may pass the string.
  checkOptions(query) {
    if (!this.has('amber_check_options')) return null;
    const pointer = this.module.ccall('amber_check_options', 'number', ['string'], [query]);
    return JSON.parse(this.text(pointer));
  }

  // Starts a run; resolves with its exit code once it is over.
  run(query, freeToMs) {
    return this.module.ccall('amber_run', 'number', ['string', 'number'], [query, freeToMs], { async: true });
  }

  // The player's state, or null from a program without a player.
  playerState() {
    return this.json('amber_player_state');
  }

  // A player request: null when done, else the program's refusal in words.
  player(name, ...args) {
    if (!this.has(`amber_player_${name}`)) return 'this program has no player';
    const answer = this.text(this.call(`amber_player_${name}`, ...args));
    return answer ? JSON.parse(answer) : null;
  }

  // The keys the page keeps from the browser while the picture has the focus.
  keptKeys() {
    return new Set(this.json('amber_kept_keys') || []);
  }

  // A key pressed: 0 not the program's (the browser acts on it), 1 the PC's,
  // 2 the player's.
  keyDown(code, modifiers) {
    const buffer = this.call('amber_key_code_buffer');
    const heap = this.module.HEAPU8;
    const cut = code.slice(0, 31);
    for (let i = 0; i < cut.length; ++i) heap[buffer + i] = cut.charCodeAt(i) & 0x7f;
    heap[buffer + cut.length] = 0;
    return this.call('amber_key_down', modifiers);
  }

  // The refresh on display: its pixels (a view into the program's memory, to
  // be read at once), size, count, generation and virtual time.
  shown() {
    const pointer = this.call('amber_shown_rgba');
    const width = this.call('amber_shown_width');
    const height = this.call('amber_shown_height');
    if (!pointer || !width) return null;
    return {
      width,
      height,
      rgba: new Uint8Array(this.module.HEAPU8.buffer, pointer, width * height * 4),
      picture: this.shownPicture(),
      timeMs: this.call('amber_shown_time_ms'),
    };
  }

  // What identifies the picture on display: it changes only when the
  // picture does (the refresh count, from a program that does not say).
  shownPicture() {
    return this.has('amber_shown_picture') ? this.call('amber_shown_picture') : this.call('amber_shown_count');
  }

  shownCount() {
    return this.call('amber_shown_count');
  }

  virtualMs() {
    return this.call('amber_virtual_ms');
  }
}
