#!/usr/bin/env bash
# Installs what is missing, builds the DLLs into dist/ and tarnwick-pbl into
# build/native, and runs the demonstration against the ORCA stand-in.
source "$(dirname "${BASH_SOURCE[0]}")/scripts/tools.sh"
install_missing
native_build --target tarnwick_pbl
start_wine
configure_and_build
echo
echo "Built into $ROOT/dist:"
ls -1 "$ROOT/dist"
echo "and natively: $NATIVE/tarnwick-pbl"

# The demonstration: the typical road of a host through both DLLs, on a
# scratch copy of the stand-in's sample libraries so the fixture stays as it is.
# Its last step reads a real library, a copy too, where the test data is.
DEMO="$BUILD/demo"
rm -rf "$DEMO"
cp -r "$BUILD/bin/sample" "$DEMO"
REAL="${PBL_TESTDATA:-$ROOT/../shared/testdata/pbl}/pb7_pfcapp.pbl"
real=()
if [ -f "$REAL" ]; then
  cp "$REAL" "$DEMO/pb7_pfcapp.pbl"
  real=(pb7_pfcapp.pbl)
fi
echo
(cd "$DEMO" && wine "$BUILD/bin/tarnwick-demo.exe" ${real[@]+"${real[@]}"} </dev/null | cat)
