#!/usr/bin/env bash
# Builds the room service's decoder fuzz target with clang's libFuzzer (plus ASan and UBSan) and
# runs it. Usage: run_fuzz.sh OUT_DIR [TOTAL_SECONDS]: building and fuzzing together take about
# TOTAL_SECONDS (the fuzzing gets what the build leaves, at least 15 s). Fails when the fuzzer
# finds a fault.
set -euo pipefail
out="$1"
total="${2:-40}"
started=$SECONDS
root="$(cd "$(dirname "$0")/../.." && pwd)"
cxx="${CXX:-clang++-14}"
mkdir -p "$out/corpus" "$out/obj"

sources=(
  "$root/src/net/messages.cpp"
  "$root/src/net/framing.cpp"
  "$root/src/net/room_filter.cpp"
  "$root/server/rooms/room_service.cpp"
  "$root/fuzz/rooms/decoder_fuzz.cpp"
)
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
       -I"$root/src" -I"$root")

# Compile in parallel, only what changed.
objs=()
pids=()
for s in "${sources[@]}"; do
  o="$out/obj/$(basename "$s" .cpp).o"
  objs+=("$o")
  if [[ ! -f "$o" || "$s" -nt "$o" || -n "$(find "$root/src/net" "$root/server/rooms" -name '*.h' -newer "$o" 2>/dev/null | head -1)" ]]; then
    "$cxx" "${flags[@]}" -c "$s" -o "$o" &
    pids+=($!)
  fi
done
for p in "${pids[@]}"; do wait "$p"; done
"$cxx" -fsanitize=fuzzer,address,undefined "${objs[@]}" -o "$out/decoder_fuzz"

cd "$out"
seconds=$(( total - (SECONDS - started) ))
(( seconds < 15 )) && seconds=15
# -rss_limit_mb guards against unbounded growth; a crash, leak or UB report exits non-zero.
./decoder_fuzz -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 -print_final_stats=1 corpus 2>&1 | tail -n 25
exit "${PIPESTATUS[0]}"
