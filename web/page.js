// What every part of the page uses: an element by its id, a count in words
// and a file downloaded.

export const $ = (id) => document.getElementById(id);

// "1 row", "2 rows": a number and its word, the plural for all but one.
export function counted(n, word) {
  return `${n} ${word}${n === 1 ? "" : "s"}`;
}

export function download(name, bytes, type) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}
