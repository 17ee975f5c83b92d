#!/usr/bin/env bash
# Installs what is missing, checks the C++ files' format, builds, and runs the
# whole test suite under wine; it fails if the format or any test fails.
source "$(dirname "${BASH_SOURCE[0]}")/scripts/tools.sh"
install_missing
status=0
"$ROOT/scripts/format.sh" --check || status=$?
native_build_and_test
start_wine
configure_and_build
start_wine64
(cd "$BUILD" && ctest --output-on-failure -j "${JOBS:-$(nproc)}") || status=$?
# The 64-bit fenwold.dll's tree, with its own prefix.
echo
echo "The 64-bit tree (build/x64):"
(cd "$BUILD/x64" && ctest --output-on-failure -j "${JOBS:-$(nproc)}") || status=$?
exit $status
