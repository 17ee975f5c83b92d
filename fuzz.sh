#!/usr/bin/env bash
# Builds everything and runs the bridge fuzzer under wine for as long as asked:
#   ./fuzz.sh [--seed N] [--sequences N] [--steps N] [--replay K]
# (./test.sh runs it with --seed 1 --sequences 400.)
source "$(dirname "${BASH_SOURCE[0]}")/scripts/tools.sh"
install_missing
start_wine
configure_and_build >/dev/null
cd "$BUILD/bin"
wine bridge_fuzz.exe "$@"
