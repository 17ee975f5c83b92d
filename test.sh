#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite under wine.
source "$(dirname "${BASH_SOURCE[0]}")/scripts/tools.sh"
install_missing
start_wine
configure_and_build
cd "$BUILD"
ctest --output-on-failure -j "${JOBS:-$(nproc)}"
