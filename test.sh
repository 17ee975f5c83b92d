#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite under wine.
source "$(dirname "${BASH_SOURCE[0]}")/scripts/tools.sh"
install_missing
native_build_and_test
start_wine
configure_and_build
cd "$BUILD"
ctest --output-on-failure -j "${JOBS:-$(nproc)}"
