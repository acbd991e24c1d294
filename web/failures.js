// What went wrong, said on the page in words, each with what to do; each
// text once, however often it comes.
export class Failures {
  constructor(box) {
    this.box = box;
    this.texts = [];
  }

  say(text) {
    if (this.texts.includes(text)) return;
    this.texts.push(text);
    // The page's first script may have said something here already.
    if (this.box.hidden) this.box.replaceChildren();
    else if (this.box.firstChild?.nodeType === Node.TEXT_NODE) {
      const first = document.createElement('p');
      first.textContent = this.box.textContent;
      this.box.replaceChildren(first);
    }
    const line = document.createElement('p');
    line.textContent = text;
    this.box.append(line);
    this.box.hidden = false;
  }
}
