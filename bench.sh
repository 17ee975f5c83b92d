#!/usr/bin/env bash
# Builds everything and runs the benchmark under wine: the collecting
# operations and the scans, timed against the C library; then, natively,
# tarnwick-pbl's find against grep -r and its tree and diff of a whole
# application. Prints tables and writes the same figures to build/bench.json
# (and to FILE with --json FILE).
#   ./bench.sh [--json FILE] [--quick] [--only collecting|scans|queries]
# The local zone is TZ (Europe/Berlin when unset, a zone with daylight-saving time).
source "$(dirname "${BASH_SOURCE[0]}")/scripts/tools.sh"

json_copy=""
bench_args=()
only=""
query_runs=21
while [ $# -gt 0 ]; do
  case "$1" in
    --json) json_copy="$(realpath -m "$2")"; shift 2 ;;
    --quick) bench_args+=(--quick); query_runs=9; shift ;;
    --only) only="$2"; shift 2 ;;
    *) echo "usage: $0 [--json FILE] [--quick] [--only collecting|scans|queries]" >&2; exit 2 ;;
  esac
done
case "$only" in
  ""|queries) ;;
  collecting|scans) bench_args+=(--only "$only") ;;
  *) echo "usage: $0 [--json FILE] [--quick] [--only collecting|scans|queries]" >&2; exit 2 ;;
esac

export TZ="${TZ:-Europe/Berlin}"
install_missing
rm -f "$BUILD/bench.json"
if [ "$only" != queries ]; then
  start_wine
  configure_and_build
  cmake --build "$BUILD" --target tarnwick_bench -j "${JOBS:-$(nproc)}" >/dev/null

  cpu="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)"
  (
    cd "$BUILD/bin"
    rm -f bench.json
    wine tarnwick_bench.exe --cpu "${cpu:-unknown}" --nproc "$(nproc)" --zone "$TZ" --wine "$(wine --version)" \
      --json bench.json "${bench_args[@]}"
    mv bench.json "$BUILD/bench.json"
  )
fi
if [ -z "$only" ] || [ "$only" = queries ]; then
  mkdir -p "$BUILD"
  native_build --target tarnwick_pbl pbl_query_bench >/dev/null
  "$NATIVE/pbl_query_bench" --runs "$query_runs" --json "$BUILD/bench.json"
fi
echo "figures written to $BUILD/bench.json"
if [ -n "$json_copy" ]; then
  cp "$BUILD/bench.json" "$json_copy"
  echo "and copied to $json_copy"
fi
