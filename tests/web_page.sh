#!/usr/bin/env bash
# The page's browser tests, as ctest runs them: builds the page into the
# build folder and tries it in headless Chromium with the script given
# (web_page.mjs unless another is named). Reports "skipped" (status 77)
# where what it needs is not installed: Node.js with npm, Chromium, and clang
# with the wasm32-wasi target.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1
missing=()
for tool in node npx clang++; do command -v "$tool" >/dev/null || missing+=("$tool"); done
command -v chromium >/dev/null || command -v chromium-browser >/dev/null || missing+=(chromium)
[ -f /usr/include/wasm32-wasi/stdio.h ] || missing+=(wasi-libc)
if [ "${#missing[@]}" -gt 0 ]; then
  echo "web_page: not tried, ${missing[*]} not installed"
  exit 77
fi
cmake --build "$build" --target page >/dev/null
node "$top/tests/${2:-web_page.mjs}" --page "$build/web" --program "$build/vok_compiler" --vok "$build/vok"
