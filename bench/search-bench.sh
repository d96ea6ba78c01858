#!/usr/bin/env bash
# The search benchmark behind "scripts/bench search": a synthetic database of ENTRIES entries,
# searched by marlfind-cli and, over the same data, scanned by grep -c -F (the .dbt file) and
# plocate -c (a plocate database of the same paths). Prints medians (warm cache), the CPU time
# (user + system) and the ratios, then the peak resident memory of a search for "*".
#
# Then the same searches over the window's resident copy of the database (marl_bench_resident),
# the sorts of every entry, the copy's memory and the peak, and the targets side by side.
#
# usage: bench/search-bench.sh BUILD_DIR DATA_DIR ENTRIES RUNS [--no-plocate]
set -euo pipefail

build=$1 data=$2 entries=$3 runs=$4 noplocate=${5:-}
cli=$build/bin/marlfind-cli
dir=$data/search-$entries

need_tools() {
  local missing=()
  command -v plocate >/dev/null && command -v plocate-build >/dev/null || missing+=(plocate)
  command -v hyperfine >/dev/null || missing+=(hyperfine)
  [[ -x /usr/bin/time ]] || missing+=(time)
  [[ ${#missing[@]} -eq 0 ]] && return 0
  if [[ $(id -u) -eq 0 ]]; then
    apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "bench: please install: sudo apt-get install ${missing[*]}" >&2
    exit 2
  fi
}

# Makes the database once: a catalogue row through the companion, then the index files.
make_data() {
  if [[ -f $dir/done ]]; then return; fi
  rm -rf "$dir"
  mkdir -p "$dir/db"
  echo "bench: generating $entries entries in $dir (once)" >&2
  local real
  real=$("$cli" --databases "$dir/db" create --title Bench --include /nonexistent-bench-folder | tail -n 1)
  "$build/bin/marl_bench_gen_search" "$dir/db" "$real" "$entries" >&2
  mv "$dir/db/paths.txt" "$dir/paths.txt"
  if [[ $noplocate != --no-plocate ]]; then plocate-build -p -l no "$dir/paths.txt" "$dir/plocate.db"; fi
  rm -f "$dir/paths.txt"
  echo "$real" >"$dir/realname"
  touch "$dir/done"
}

# time_cmd COMMAND...: hyperfine median and CPU time in ms, as "median cpu" (a count of 0 makes
# grep and marlfind-cli exit with 1, which is not a failure here).
time_cmd() {
  local csv=$dir/hf.csv
  hyperfine -N -i --output=pipe --warmup 2 --runs "$runs" --export-csv "$csv" -- "$(printf '%q ' "$@")" >/dev/null 2>&1 ||
    { echo "bench: failed: $*" >&2; exit 1; }
  awk -F, 'NR == 2 { printf "%.1f %.1f\n", $4 * 1000, ($5 + $6) * 1000 }' "$csv"
}

count_of() { "$@" 2>/dev/null | tail -n 1; }

need_tools
make_data
real=$(cat "$dir/realname")
dbt=$dir/db/$real.dbt
pdb=$dir/plocate.db
search=("$cli" --databases "$dir/db" search --db "$real" --count)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "-"; else printf "%.2f", a / b }'; }
declare -A GREP FILES

# run_case NAME GREP_LITERAL MARL_ARGS... -- PLOCATE_ARGS...
run_case() {
  local name=$1 literal=$2
  shift 2
  local marl=("${search[@]}") ploc=(plocate -d "$pdb" -c)
  while [[ $1 != -- ]]; do marl+=("$1"); shift; done
  shift
  ploc+=("$@")
  local hits mMed mCpu gMed gCpu pMed pCpu
  hits=$("${marl[@]}" 2>/dev/null | tail -n 1)
  read -r mMed mCpu < <(time_cmd "${marl[@]}")
  read -r gMed gCpu < <(time_cmd grep -c -F -- "$literal" "$dbt")
  if [[ -f $pdb ]]; then read -r pMed pCpu < <(time_cmd "${ploc[@]}"); else pMed=0 pCpu=0; fi
  GREP[$name]=$gMed
  FILES[$name]=$mMed
  printf '%-27s %8s %8s %8s %8s %8s %8s %8s %7s %7s %7s\n' "$name" "$hits" "$mMed" "$mCpu" "$gMed" "$gCpu" "$pMed" \
    "$pCpu" "$(ratio "$mMed" "$gMed")" "$(ratio "$mCpu" "$gCpu")" "$(ratio "$mMed" "$pMed")"
}

echo "== search: $entries entries, $(du -m "$dbt" | cut -f1) MB .dbt, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "   times in ms: medians of $runs warm runs and CPU (user + system); ratios marlfind-cli / other."
echo "   plocate's folder case matches the whole path; plocate has no size filter."
printf '%-27s %8s %8s %8s %8s %8s %8s %8s %7s %7s %7s\n' case hits marl cpu grep cpu plocate cpu "/grep" \
  "cpu/gr" "/ploc"
run_case "Classic «*.pdf»" .pdf --mode classic '*.pdf' -- -i '*.pdf'
run_case "Full «report»" report --mode full report -- -i -b report
run_case "Fuzzy «rpgoram fioels»" "rpgoram fioels" --mode fuzzy "rpgoram fioels" -- -i -b "rpgoram fioels"
run_case "Folder «report <Projects>»" report --mode full "report <Projects>" -- -i '*projects*report*'
run_case "Size «*.jpg» >= 1 MB" .jpg --mode classic --min-size 1MB '*.jpg' -- -i '*.jpg'

peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
echo "== peak resident memory, every entry a hit"
echo "   marlfind-cli search «*» (classic, --count): $(( $(peak "${search[@]}" --mode classic '*') / 1024 )) MB"
echo "   marlfind-cli search «*» (classic, paths printed): $(( $(peak "$cli" --databases "$dir/db" search --db "$real" --mode classic '*') / 1024 )) MB"
if [[ -f $pdb ]]; then echo "   plocate -c «*»: $(( $(peak plocate -d "$pdb" -c '*') / 1024 )) MB"; fi
echo "   grep -c -F «[///]»: $(( $(peak grep -c -F '[///]' "$dbt") / 1024 )) MB"

echo "== the window's resident copy of the same database (marl_bench_resident: medians, the pool is $(nproc) threads)"
resident=$("$build/bin/marl_bench_resident" "$dir/db" "$real" "$runs" --tsv)
grep -v '^tsv' <<<"$resident"
field() { awk -F'\t' -v k="$1" -v n="$2" -v c="$3" '$1 == "tsv" && $2 == k && (n == "" || $3 == n) { print $c }' <<<"$resident"; }

echo "== targets, $entries entries (ms unless said; ratios to grep -c -F over the .dbt)"
printf '%-27s %10s %10s %10s %9s %9s  %s\n' case "files" resident grep "files/gr" "res/gr" target
for name in "Classic «*.pdf»" "Full «report»" "Fuzzy «rpgoram fioels»" "Folder «report <Projects>»" "Size «*.jpg» >= 1 MB"; do
  r=$(field case "$name" 5)
  case $name in
    Classic*|Full*) target="resident <= $(( entries / 100000 )) ms; companion <= 0.7x grep" ;;
    Fuzzy*) target="<= 3x grep" ;;
    *) target="-" ;;
  esac
  printf '%-27s %10s %10s %10s %9s %9s  %s\n' "$name" "${FILES[$name]}" "$r" "${GREP[$name]}" \
    "$(ratio "${FILES[$name]}" "${GREP[$name]}")" "$(ratio "$r" "${GREP[$name]}")" "$target"
done
for col in Name Folder Extension Size Modified Database; do
  target="<= 300 ms"; [[ $col == Name ]] && target="<= 500 ms"
  printf '%-27s %10s %10s %10s %9s %9s  %s\n' "sort $entries rows by $col" - "$(field sort "$col" 4)" - - - \
    "$target (for 1,000,000)"
done
printf '%-27s %10s %10s %10s %9s %9s  %s\n' "memory of the copy (MB)" - "$(field copy "" 3)" - - - \
  "<= 70 MB for 1,000,000; <= 1.2x the .dbt (here $(field copy "" 4)x)"
printf '%-27s %10s %10s %10s %9s %9s  %s\n' "peak, every entry a hit (MB)" - "$(field peak "" 3)" - - - \
  "<= 300 MB for 1,000,000 (copy, search and rows)"
