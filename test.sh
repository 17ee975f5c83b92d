#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite under wine.
source "$(dirname "${BASH_SOURCE[0]}")/scripts/tools.sh"
install_missing
native_build_and_test
start_wine
configure_and_build
start_wine64
status=0
(cd "$BUILD" && ctest --output-on-failure -j "${JOBS:-$(nproc)}") || status=$?
# The 64-bit fenwold.dll's tree, with its own prefix.
echo
echo "The 64-bit tree (build/x64):"
(cd "$BUILD/x64" && ctest --output-on-failure -j "${JOBS:-$(nproc)}") || status=$?
exit $status
